#include "core/services/permission_service.h"

QCoro::Task<bool> PermissionService::hasStoragePermission() const {
    co_return true;
}

QCoro::Task<bool> PermissionService::requestStoragePermission() const {
    co_return true;
}

QCoro::Task<PermissionStatus> PermissionService::getStoragePermissionStatus() const {
    co_return PermissionStatus::granted;
}

QCoro::Task<bool> PermissionService::isStoragePermissionPermanentlyDenied() const {
    co_return false;
}

QString PermissionService::getStoragePermissionMessage(PermissionStatus) const {
    return QStringLiteral("File access is available through system file dialogs");
}
