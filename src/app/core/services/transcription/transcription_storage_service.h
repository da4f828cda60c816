#pragma once

#include "data/models/transcription_model.h"

#include "platform/boxstore/box_value.h"
#include "platform/time/timestamp.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>

class Box;
class BoxStore;
class Clock;
class ErrorRecoveryService;
class ServiceLocator;

/// The transcription history on the device: one list under one key of the box "transcriptions_key",
/// sealed with the common box's cipher. Loads newest first with a ten-minute cache, saves and deletes
/// records, refuses saves near the box's size limit and reports failures as transcription exceptions
/// (StorageFullException, DatabaseCorruptionException, StorageException). A box that does not open is
/// copied to "backups" and set aside, never deleted. UI thread only.
class TranscriptionStorageService {
public:
    static constexpr char kBoxName[] = "transcriptions_key";
    static constexpr char kHistoryKey[] = "transcription_history";
    static constexpr int kStorageLimitMB = 100;

    /// `store` holds the box and its folder, where "backups" lies too; the box is sealed like the Box of
    /// `locator`.
    TranscriptionStorageService(std::shared_ptr<ErrorRecoveryService> errorRecovery, BoxStore& store,
                                ServiceLocator& locator, Clock& clock);
    ~TranscriptionStorageService();

    /// The box is open and no recovery is under way.
    bool isReady() const;

    /// Opens the box, recovering a damaged one. Throws DatabaseCorruptionException (not recoverable) for
    /// a failure that is no damage, or the reopening's failure after a recovery.
    QCoro::Task<> initialize();
    /// Every readable record, newest first; unreadable elements are skipped. Throws
    /// DatabaseCorruptionException or StorageException.
    QCoro::Task<QList<TranscriptionModel>> getTranscriptionHistory();
    /// Stores `transcription` at the front, or in place of the record with its id. Throws
    /// StorageFullException, DatabaseCorruptionException or StorageException.
    QCoro::Task<> saveTranscription(TranscriptionModel transcription);
    /// True when a record with `id` was removed. Throws StorageException.
    QCoro::Task<bool> deleteTranscription(QString id);
    /// Throws StorageException.
    QCoro::Task<> clearHistory();
    /// Closes the box; never throws.
    QCoro::Task<> dispose();

    /// The compact record: lengths and values little-endian, texts as UTF-16 code units.
    static QByteArray transcriptionToOptimizedBinary(const TranscriptionModel& transcription);
    /// Throws BoxRangeError when the bytes end before what they declare or declare a negative length.
    static TranscriptionModel optimizedBinaryToTranscription(QByteArrayView bytes);
    /// Throws BoxError (format) for a missing or mistyped key other than audioFilePath.
    static TranscriptionModel optimizedMapToTranscription(const BoxValue::Map& map);
    /// One element of the stored list in whichever form it has; throws what its form's reader throws.
    static TranscriptionModel readHistoryElement(const BoxValue& element);
    /// The id an element stands for: the first text of a compact record, the "id" of a map (empty when it
    /// has none); nothing for an element whose id cannot be read.
    static std::optional<QString> storedIdOf(const BoxValue& element);

private:
    Box& requireBox() const;
    void openBox();
    QCoro::Task<> initializeOnce();
    QCoro::Task<> handleDatabaseCorruption();
    QCoro::Task<QList<TranscriptionModel>> loadHistory(std::chrono::microseconds startedAt);
    QCoro::Task<> saveOnce(TranscriptionModel transcription, std::chrono::microseconds startedAt);
    QCoro::Task<> checkStorageSpace();
    int getCurrentStorageUsageMB() const;
    QCoro::Task<QStringList> getOldestTranscriptionFiles();
    /// The stored list for a write: an unreadable value is set aside in the box first.
    BoxValue::List storedListForWrite(Box& box) const;
    qint64 elapsedMs(std::chrono::microseconds startedAt) const;
    void dropCache();

    std::shared_ptr<ErrorRecoveryService> m_errorRecovery;
    BoxStore& m_store;
    ServiceLocator& m_locator;
    Clock& m_clock;
    std::shared_ptr<Box> m_box;
    bool m_recovering = false;
    std::optional<QList<TranscriptionModel>> m_historyCache;
    std::optional<Timestamp> m_historyTime;
};
