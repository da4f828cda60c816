#pragma once

#include <QString>
#include <QStringList>

#include <optional>

/// Advice for a device that cannot be used.
struct HardwareRecoveryResult {
    bool success = false;
    QStringList troubleshootingSteps;
    /// The device description the caller passed in.
    std::optional<QString> deviceInfo;

    bool operator==(const HardwareRecoveryResult&) const = default;
};

/// Advice for a recordings store at its limit. Nothing is ever deleted by the advice itself.
struct StorageRecoveryResult {
    bool success = false;
    int freedSpaceMB = 0;
    QStringList suggestions;
    /// Megabytes above the target usage; absent when nothing needs freeing.
    std::optional<int> spaceToFreeMB;

    bool operator==(const StorageRecoveryResult&) const = default;
};

/// Advice for a permission the user refused.
struct PermissionRecoveryResult {
    bool success = false;
    /// The permission can only be given in the system settings.
    bool requiresSettings = false;
    bool canRetry = false;
    QStringList steps;

    bool operator==(const PermissionRecoveryResult&) const = default;
};
