#pragma once

#include "core/enums/permission_status.h"

#include <QCoroTask>
#include <QString>

/// File access on the desktop goes through the system's file dialogs, so it is always available.
class PermissionService {
public:
    /// Always true.
    QCoro::Task<bool> hasStoragePermission() const;
    /// Always true; asks nobody.
    QCoro::Task<bool> requestStoragePermission() const;
    /// Always granted.
    QCoro::Task<PermissionStatus> getStoragePermissionStatus() const;
    /// Always false.
    QCoro::Task<bool> isStoragePermissionPermanentlyDenied() const;
    /// The same explanation whatever the status.
    QString getStoragePermissionMessage(PermissionStatus status) const;
};
