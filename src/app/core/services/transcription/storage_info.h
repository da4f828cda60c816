#pragma once

#include <QStringList>

/// How much room the recordings take.
struct StorageInfo {
    int totalFiles = 0;
    int totalSizeMB = 0;
    int availableSpaceMB = 0;
    double usageRatio = 0.0;
    bool isNearLimit = false;
    /// File names of the five oldest recordings, oldest first.
    QStringList oldestFiles;

    bool operator==(const StorageInfo&) const = default;
};
