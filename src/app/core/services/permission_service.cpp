/*
 * Answers the permission questions with fixed values and never consults the system; only opening
 * the settings reaches outside the process. The answers are coroutines, so callers await them in
 * the same way as an override that really has to wait.
 */
#include "core/services/permission_service.h"

#include <QProcess>
#include <QStandardPaths>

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

QCoro::Task<PermissionStatus> PermissionService::getMicrophonePermissionStatus() const {
    co_return PermissionStatus::granted;
}

QCoro::Task<bool> PermissionService::requestMicrophonePermission() const {
    co_return true;
}

// The search covers PATH, and an empty result skips the launch. True means the program started,
// not that the panel was shown.
bool PermissionService::openSettings() const {
    const QString settings = QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
    return !settings.isEmpty() && QProcess::startDetached(settings, {QStringLiteral("sound")});
}
