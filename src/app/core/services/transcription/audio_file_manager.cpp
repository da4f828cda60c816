/*
 * Reads the two recording folders afresh on each request and derives from the listing a storage
 * report, a clean-up or a message; no listing is kept between calls. The listing helper feeds both
 * the report and the deletions, so they agree on what an audio file is. performAutoCleanup joins
 * the parts: it deletes by age first, measures again, and deletes by size only when the remaining
 * files are still near the limit. Deletion failures are logged and end the pass in question
 * instead of being thrown.
 */
#include "core/services/transcription/audio_file_manager.h"

#include "core/helpers/log_helper.h"

#include "platform/time/clock.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

const QString kManagerPrefix = QStringLiteral("AudioFileManager: ");
// A smaller file is rejected by validateAudioFile before its contents are looked at.
constexpr qint64 kMinimumAudioBytes = 1024;
constexpr double kBytesPerMB = 1024.0 * 1024.0;
constexpr int kOldestListed = 5;

// Judges by the last suffix in any case, so "A.WAV" counts; the contents are not read.
bool isAudioFile(const QFileInfo& file) {
    static const QStringList extensions{QStringLiteral("wav"), QStringLiteral("m4a"), QStringLiteral("mp3"),
                                        QStringLiteral("aac")};
    return extensions.contains(file.suffix().toLower());
}

// One audio file as the reports and clean-ups look at it; its time is read once.
struct AudioEntry {
    QString path;
    QString name;
    qint64 size = 0;
    // Milliseconds since the epoch, the same unit as the cutoff in deleteOldFiles.
    qint64 modifiedMs = 0;
};

// The audio files of `folder`, with those of its subfolders when `recursive`.
QList<AudioEntry> audioFilesIn(const QString& folder, bool recursive) {
    QList<AudioEntry> files;
    // A folder that does not exist yields no entries, so callers get an empty list and need not
    // check for it. Hidden files are included.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        it.next();
        const QFileInfo file = it.fileInfo();
        if (isAudioFile(file)) {
            files.append(
                {file.filePath(), file.fileName(), file.size(), file.lastModified().toMSecsSinceEpoch()});
        }
    }
    return files;
}

// Files with equal times keep the order in which they were listed.
void sortOldestFirst(QList<AudioEntry>& files) {
    std::stable_sort(files.begin(), files.end(),
                     [](const AudioEntry& a, const AudioEntry& b) { return a.modifiedMs < b.modifiedMs; });
}

// Checks bytes 0 to 3 for "RIFF" and 8 to 11 for "WAVE"; bytes 4 to 7 hold a length and are
// skipped. A file that cannot be opened counts as having no header.
bool hasWavHeader(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        logError(kManagerPrefix + QStringLiteral("Error validating WAV file: ") + file.errorString());
        return false;
    }
    const QByteArray header = file.read(12);
    return header.size() == 12 && header.startsWith("RIFF") && header.mid(8, 4) == "WAVE";
}

}  // namespace

AudioFileManager::AudioFileManager(QString documentsFolder, Clock& clock, AudioFileManagerConfig config)
    : m_documentsFolder(std::move(documentsFolder)), m_clock(clock), m_config(config) {}

QString AudioFileManager::recordingsFolder() const {
    return QDir(m_documentsFolder).filePath(QStringLiteral("recordings"));
}

QString AudioFileManager::tempRecordingsFolder() const {
    return QDir(m_documentsFolder).filePath(QStringLiteral("temp_recordings"));
}

// Works in whole megabytes, rounded before the ratio is formed. With a limit of 500 and a
// threshold of 0.8, files of 399.6 MB count as 400, which gives a ratio of 0.8, 100 MB available
// and a near-limit report. The configured maximum must not be 0, as it is the divisor.
StorageInfo AudioFileManager::getStorageInfo() const {
    QList<AudioEntry> files =
        audioFilesIn(recordingsFolder(), true) + audioFilesIn(tempRecordingsFolder(), true);
    qint64 totalBytes = 0;
    for (const AudioEntry& file : std::as_const(files)) {
        totalBytes += file.size;
    }
    StorageInfo info;
    info.totalFiles = int(files.size());
    info.totalSizeMB = int(std::lround(double(totalBytes) / kBytesPerMB));
    // Stays at 0 when the recordings already exceed the limit.
    info.availableSpaceMB = std::max(m_config.maxStorageMB - info.totalSizeMB, 0);
    info.usageRatio = double(info.totalSizeMB) / m_config.maxStorageMB;
    info.isNearLimit = info.usageRatio >= m_config.warningThreshold;
    sortOldestFirst(files);
    // Taking the first five of a shorter list just gives the whole list.
    for (const AudioEntry& file : files.mid(0, kOldestListed)) {
        info.oldestFiles.append(file.name);
    }
    return info;
}

// The checks run from cheap to costly and the first one that fails gives the error. Size and time
// are filled in whenever the file exists, even for an invalid one.
FileValidationResult AudioFileManager::validateAudioFile(const QString& path) const {
    const QFileInfo file(path);
    if (!file.exists()) {
        return {false, QStringLiteral("File does not exist"), std::nullopt, std::nullopt};
    }
    FileValidationResult result{false, std::nullopt, file.size(), file.lastModified()};
    if (file.size() < kMinimumAudioBytes) {
        result.error = QStringLiteral("File too small (%1 bytes)").arg(file.size());
    } else if (!isAudioFile(file)) {
        // For the accepted types other than WAV, size and extension are the whole check.
        result.error = QStringLiteral("Invalid audio file extension");
    } else if (path.toLower().endsWith(QLatin1String(".wav")) && !hasWavHeader(path)) {
        result.error = QStringLiteral("Corrupted WAV file header");
    } else {
        result.isValid = true;
    }
    return result;
}

// The levels are tested from the highest down, so the first match is the most urgent one. With a
// limit of 500 and the default threshold, 480 MB is almost full, 410 MB is getting full, and 250
// MB gives the line with 50%.
QString AudioFileManager::getStorageFeedbackMessage(const StorageInfo& info) const {
    const int used = info.totalSizeMB;
    const int limit = m_config.maxStorageMB;
    if (info.usageRatio >= 0.95) {
        return QStringLiteral("Storage is almost full (%1MB/%2MB). Please delete old recordings.")
            .arg(used)
            .arg(limit);
    }
    if (info.isNearLimit) {
        return QStringLiteral("Storage is getting full (%1MB/%2MB). Consider cleaning up old files.")
            .arg(used)
            .arg(limit);
    }
    if (info.usageRatio >= 0.5) {
        return QStringLiteral("Using %1MB of %2MB storage (%3%).")
            .arg(used)
            .arg(limit)
            .arg(std::lround(info.usageRatio * 100));
    }
    return QStringLiteral("Storage usage: %1MB of %2MB available.").arg(used).arg(limit);
}

int AudioFileManager::performAutoCleanup() {
    // Age comes first, so that recordings are deleted for space only if the expired ones did not
    // free enough.
    int deleted = deleteOldFiles(recordingsFolder(), std::chrono::days(m_config.maxAgeDays));
    deleted += deleteOldFiles(tempRecordingsFolder(), std::chrono::hours(m_config.tempFileMaxAgeHours));
    if (getStorageInfo().isNearLimit) {
        deleted += cleanupByStorageLimit();
    }
    logInfo(kManagerPrefix + QStringLiteral("Auto cleanup completed, deleted %1 files").arg(deleted));
    return deleted;
}

// Deletes files last modified before now minus `maxAge`; with one hour at 12:00 the cutoff is
// 11:00, and a file from exactly 11:00 stays. Files in subfolders are not touched.
int AudioFileManager::deleteOldFiles(const QString& folder, std::chrono::seconds maxAge) {
    const qint64 cutoffMs =
        (m_clock.now() + std::chrono::microseconds(-maxAge)).microsecondsSinceEpoch() / 1000;
    int deleted = 0;
    for (const AudioEntry& file : audioFilesIn(folder, false)) {
        if (file.modifiedMs >= cutoffMs) {
            continue;
        }
        if (!QFile::remove(file.path)) {
            logError(kManagerPrefix + QStringLiteral("Error deleting old files in %1: %2 cannot be deleted")
                                          .arg(folder, file.name));
            // One file that cannot be deleted ends the pass for this folder; the deletions so far
            // still count.
            break;
        }
        ++deleted;
        logInfo(kManagerPrefix + QStringLiteral("Deleted old file: ") + file.name);
    }
    return deleted;
}

// Deletes from the oldest on until the final recordings take at most 70% of the limit, about 350
// MB of 500. From 420 MB with the two oldest at 40 MB each, it goes to 380 and then 340 and stops.
// Ending below the default warning threshold of 80% leaves room before the next clean-up.
int AudioFileManager::cleanupByStorageLimit() {
    QList<AudioEntry> files = audioFilesIn(recordingsFolder(), false);
    sortOldestFirst(files);
    qint64 total = 0;
    for (const AudioEntry& file : std::as_const(files)) {
        total += file.size;
    }
    const auto target = qint64(m_config.maxStorageMB * kBytesPerMB * 0.7);
    int deleted = 0;
    for (const AudioEntry& file : std::as_const(files)) {
        if (total <= target) {
            break;
        }
        if (!QFile::remove(file.path)) {
            logError(
                kManagerPrefix +
                QStringLiteral("Error cleaning up by storage limit: %1 cannot be deleted").arg(file.name));
            return 0;
        }
        logInfo(kManagerPrefix + QStringLiteral("Deleted file for storage limit: ") + file.name);
        total -= file.size;
        ++deleted;
    }
    return deleted;
}

// Nothing is held open between calls, so there is nothing to release.
void AudioFileManager::dispose() {
    logInfo(kManagerPrefix + QStringLiteral("Disposed successfully"));
}
