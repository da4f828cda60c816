#pragma once

/// The limits AudioFileManager keeps the recordings within.
struct AudioFileManagerConfig {
    /// Age limit of final recordings.
    int maxAgeDays = 30;
    int maxStorageMB = 500;
    /// Age limit of recordings left in the temporary folder.
    int tempFileMaxAgeHours = 1;
    /// The share of maxStorageMB from which storage counts as near its limit.
    double warningThreshold = 0.8;
};
