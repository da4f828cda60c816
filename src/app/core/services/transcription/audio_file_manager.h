#pragma once

#include "core/services/transcription/audio_file_manager_config.h"
#include "core/services/transcription/file_validation_result.h"
#include "core/services/transcription/storage_info.h"

#include <QString>

#include <chrono>

class Clock;

/// Keeps the recording folders "recordings" and "temp_recordings" in check: reports their size, checks a
/// recorded file before it is transcribed, and deletes recordings past their age or, near the storage
/// limit, the oldest ones. Looks at audio files (.wav, .m4a, .mp3, .aac) only and never makes the folders.
/// No operation throws. UI thread only.
class AudioFileManager {
public:
    /// The folders lie in `documentsFolder`; ages are measured against `clock`.
    AudioFileManager(QString documentsFolder, Clock& clock, AudioFileManagerConfig config = {});

    const AudioFileManagerConfig& config() const { return m_config; }
    QString recordingsFolder() const;
    QString tempRecordingsFolder() const;

    /// Counts the audio files of both folders, subfolders included.
    StorageInfo getStorageInfo() const;
    FileValidationResult validateAudioFile(const QString& path) const;
    /// One sentence about `info` for the screen.
    QString getStorageFeedbackMessage(const StorageInfo& info) const;
    /// Deletes recordings past their age and, near the limit, the oldest ones; the number deleted.
    int performAutoCleanup();
    void dispose();

private:
    int deleteOldFiles(const QString& folder, std::chrono::seconds maxAge);
    int cleanupByStorageLimit();

    QString m_documentsFolder;
    Clock& m_clock;
    AudioFileManagerConfig m_config;
};
