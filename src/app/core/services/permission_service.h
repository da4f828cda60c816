#pragma once

#include "core/enums/permission_status.h"

#include <QCoroTask>
#include <QString>

/// File access on the desktop goes through the system's file dialogs, so it is always available; the
/// desktop lets every local program use the microphone.
class PermissionService {
public:
    virtual ~PermissionService() = default;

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

    /// Always granted.
    virtual QCoro::Task<PermissionStatus> getMicrophonePermissionStatus() const;
    /// Always true; asks nobody.
    virtual QCoro::Task<bool> requestMicrophonePermission() const;
    /// Opens the desktop's sound settings; false when they are not installed or do not start.
    virtual bool openSettings() const;
};
