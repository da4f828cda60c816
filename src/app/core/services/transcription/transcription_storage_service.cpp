/*
 * Keeps the transcription history as one list under a single key of an encrypted box, so each
 * change rewrites the whole list. initialize() must open the box before the history is read or
 * changed. Loading, saving and initializing run through the error recovery service's retry, with
 * one attempt in loadHistory, saveOnce or initializeOnce. Loads decode and sort the list and fill
 * a timed cache, which saving and clearing drop and deleting edits in place. Low-level failures
 * are logged and rethrown as storage, full-store or corruption exceptions.
 */
#include "core/services/transcription/transcription_storage_service.h"

#include "core/di/service_locator.h"
#include "core/exceptions/state_error.h"
#include "core/exceptions/transcription_exceptions.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/services/transcription/error_recovery_service.h"
#include "data/local/stored_value.h"

#include "platform/boxstore/box.h"
#include "platform/boxstore/box_error.h"
#include "platform/boxstore/box_store.h"
#include "platform/time/clock.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

using namespace transcription;

const QString kStoragePrefix = QStringLiteral("TranscriptionStorageService: ");
// Ten minutes, measured on the clock's now(): a cache 599 s old is used, one of 600 s is read
// again from the box.
constexpr std::chrono::seconds kCacheLifetime{600};
constexpr qint64 kLoadTargetMs = 100;
constexpr qint64 kSaveTargetMs = 50;
// Shares of kStorageLimitMB: from 0.95 a save is refused, from 0.8 up to that it goes ahead with a
// warning.
constexpr double kFullRatio = 0.95;
constexpr double kHighRatio = 0.8;
constexpr int kOldestCount = 5;

QString historyKey() {
    return QLatin1String(TranscriptionStorageService::kHistoryKey);
}

QString boxName() {
    return QLatin1String(TranscriptionStorageService::kBoxName);
}

// Rethrows the stored exception to look at its type; a failure that is not a BoxError gives
// nullopt, which matches none of the kinds compared below.
std::optional<BoxError::Kind> boxErrorKind(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const BoxError& error) {
        return error.kind();
    } catch (...) {
    }
    return std::nullopt;
}

// A box whose file is no box, is damaged or is sealed otherwise than the common box.
bool isDamagedBox(const std::exception_ptr& failure) {
    const std::optional<BoxError::Kind> kind = boxErrorKind(failure);
    return kind == BoxError::Kind::corrupt || kind == BoxError::Kind::wrongKey ||
           kind == BoxError::Kind::cipherMismatch;
}

// A stored history that cannot be read as one.
bool isDamagedHistory(const std::exception_ptr& failure) {
    const std::optional<BoxError::Kind> kind = boxErrorKind(failure);
    return kind == BoxError::Kind::corrupt || kind == BoxError::Kind::unreadableValue ||
           kind == BoxError::Kind::format;
}

// A full store shows up in two ways: checkStorageSpace refuses ahead of the write, or the box
// itself reports it with a BoxError.
bool isFullStore(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const StorageFullException&) {
        return true;
    } catch (const BoxError& error) {
        return error.kind() == BoxError::Kind::full;
    } catch (...) {
    }
    return false;
}

}  // namespace

TranscriptionStorageService::TranscriptionStorageService(std::shared_ptr<ErrorRecoveryService> errorRecovery,
                                                         BoxStore& store, ServiceLocator& locator,
                                                         Clock& clock)
    : m_errorRecovery(std::move(errorRecovery)), m_store(store), m_locator(locator), m_clock(clock) {}

TranscriptionStorageService::~TranscriptionStorageService() = default;

// Stricter than requireBox: an open box does not count as ready while m_recovering is set, so
// initializeOnce opens it again instead of returning early.
bool TranscriptionStorageService::isReady() const {
    return m_box && m_box->isOpen() && !m_recovering;
}

// The reference is only good while m_box holds the box; dispose() releases it.
Box& TranscriptionStorageService::requireBox() const {
    if (!m_box || !m_box->isOpen()) {
        throw StateError(
            QStringLiteral("TranscriptionStorageService is not initialized. Call initialize() first."));
    }
    return *m_box;
}

// Transcripts are sealed under the key of the common box, never kept in the clear.
void TranscriptionStorageService::openBox() {
    const std::shared_ptr<Box> common = m_locator.get<Box>();
    // Checked before the box is opened, so a missing cipher stops the opening and leaves m_box as
    // it was.
    if (!common->cipher()) {
        throw StorageException(QStringLiteral("the common box is not encrypted"));
    }
    m_box = m_store.openBox(boxName(), common->cipher());
}

// Uses the monotonic clock, so setting the system time does not distort it. Part milliseconds are
// dropped: 1999 microseconds count as 1.
qint64 TranscriptionStorageService::elapsedMs(std::chrono::microseconds startedAt) const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(m_clock.monotonic() - startedAt).count();
}

void TranscriptionStorageService::dropCache() {
    m_historyCache.reset();
    m_historyTime.reset();
}

QCoro::Task<> TranscriptionStorageService::initialize() {
    QCoro::Task<> opening = m_errorRecovery->executeWithRetry<void>(
        QStringLiteral("TranscriptionStorageService.initialize"), [this] { return initializeOnce(); });
    co_await opening;
}

// One attempt at opening. Only a damaged box leads to recovery and a second opening; other
// failures are thrown at once. If the second opening fails too, its exception leaves unwrapped and
// m_recovering stays set, so isReady() remains false until an opening succeeds.
QCoro::Task<> TranscriptionStorageService::initializeOnce() {
    if (isReady()) {
        logInfo(kStoragePrefix + QStringLiteral("Already initialized"));
        co_return;
    }
    // Carries the exception out of the handler, because C++ does not allow co_await inside a catch
    // block and the recovery below has to be awaited.
    std::exception_ptr failure;
    try {
        openBox();
        m_recovering = false;
        logInfo(kStoragePrefix + QStringLiteral("Initialized successfully"));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    logError(kStoragePrefix + QStringLiteral("Error during initialization: ") + exceptionText(failure));
    if (!isDamagedBox(failure)) {
        throw DatabaseCorruptionException(false, failure);
    }
    QCoro::Task<> recovering = handleDatabaseCorruption();
    co_await recovering;
    openBox();
    m_recovering = false;
    logInfo(kStoragePrefix + QStringLiteral("Initialized successfully after recovery"));
}

// Neither a refused nor a throwing recovery is passed on: both are logged, and the opening that
// follows in initializeOnce decides whether the box can be used.
QCoro::Task<> TranscriptionStorageService::handleDatabaseCorruption() {
    m_recovering = true;
    logInfo(kStoragePrefix + QStringLiteral("Handling database corruption"));
    try {
        const QString backups = QDir(m_store.homePath()).filePath(QStringLiteral("backups"));
        QCoro::Task<bool> resetting = m_errorRecovery->recoverFromDatabaseCorruption(boxName(), backups);
        if (co_await resetting) {
            logInfo(kStoragePrefix + QStringLiteral("Database recovery completed"));
        } else {
            logWarning(kStoragePrefix +
                       QStringLiteral("Database recovery failed; the damaged box stays where it is"));
        }
    } catch (...) {
        logError(kStoragePrefix + QStringLiteral("Database recovery failed: ") +
                 exceptionText(std::current_exception()));
    }
}

QCoro::Task<QList<TranscriptionModel>> TranscriptionStorageService::getTranscriptionHistory() {
    // Taken outside the retried call, so the logged times include earlier attempts and the waits
    // between them.
    const std::chrono::microseconds startedAt = m_clock.monotonic();
    QCoro::Task<QList<TranscriptionModel>> loading =
        m_errorRecovery->executeWithRetry<QList<TranscriptionModel>>(
            QStringLiteral("TranscriptionStorageService.getTranscriptionHistory"),
            [this, startedAt] { return loadHistory(startedAt); });
    QList<TranscriptionModel> history = co_await loading;
    co_return history;
}

QCoro::Task<QList<TranscriptionModel>> TranscriptionStorageService::loadHistory(
    std::chrono::microseconds startedAt) {
    std::exception_ptr failure;
    try {
        // Comes before the cache check, so a closed box is an error even while cached history
        // exists.
        Box& box = requireBox();
        if (m_historyCache && m_historyTime && m_clock.now() - *m_historyTime < kCacheLifetime) {
            logInfo(kStoragePrefix +
                    QStringLiteral("Returned cached history in %1ms").arg(elapsedMs(startedAt)));
            // A copy: QCoro moves from an lvalue handed to co_return.
            co_return QList<TranscriptionModel>(*m_historyCache);
        }
        const BoxValue stored = box.get(historyKey());
        const BoxValue::List elements = stored.isNull() ? BoxValue::List() : stored.toList();
        QList<TranscriptionModel> history;
        history.reserve(elements.size());
        for (qsizetype index = 0; index < elements.size(); ++index) {
            // Each element has its own handler, so one unreadable record costs only itself. It is
            // left out of the result but stays in the box, and the index logged is its place in
            // the stored list, before sorting.
            try {
                history.append(readHistoryElement(elements.at(index)));
            } catch (...) {
                logWarning(kStoragePrefix +
                           QStringLiteral("Skipping corrupted transcription at index %1: ").arg(index) +
                           exceptionText(std::current_exception()));
            }
        }
        // Newest first. Records with equal times keep their stored order, in which saveOnce puts
        // new ones at the front.
        std::stable_sort(history.begin(), history.end(),
                         [](const TranscriptionModel& a, const TranscriptionModel& b) {
                             return a.createdAt > b.createdAt;
                         });
        // Set only after the whole list was read and sorted, so a failed load never fills the
        // cache. An empty history is cached as well.
        m_historyCache = history;
        m_historyTime = m_clock.now();
        const qint64 elapsed = elapsedMs(startedAt);
        if (history.isEmpty()) {
            logInfo(kStoragePrefix +
                    QStringLiteral("No transcriptions found in storage (%1ms)").arg(elapsed));
        } else {
            logInfo(kStoragePrefix +
                    QStringLiteral("Loaded %1 transcriptions in %2ms").arg(history.size()).arg(elapsed));
        }
        if (elapsed > kLoadTargetMs) {
            logWarning(kStoragePrefix +
                       QStringLiteral("Load operation took %1ms, exceeding 100ms target").arg(elapsed));
        }
        co_return history;
    } catch (...) {
        failure = std::current_exception();
    }
    logError(kStoragePrefix + QStringLiteral("Error loading transcription history: %1 (%2ms)")
                                  .arg(exceptionText(failure))
                                  .arg(elapsedMs(startedAt)));
    // Reached for failures of the history as a whole, since those of single elements were handled
    // in the loop.
    if (isDamagedHistory(failure)) {
        throw DatabaseCorruptionException(true, failure);
    }
    throw StorageException(QStringLiteral("Failed to load transcription history: ") + exceptionText(failure));
}

QCoro::Task<> TranscriptionStorageService::saveTranscription(TranscriptionModel transcription) {
    const std::chrono::microseconds startedAt = m_clock.monotonic();
    // The lambda holds its own copy of the record, so each attempt starts from the same data.
    QCoro::Task<> saving = m_errorRecovery->executeWithRetry<void>(
        QStringLiteral("TranscriptionStorageService.saveTranscription"),
        [this, transcription, startedAt] { return saveOnce(transcription, startedAt); });
    co_await saving;
}

// One attempt at saving: checks the space, reads the stored list, replaces the record with the
// same id or adds it at the front, and writes the list back. Saving the same record twice
// therefore leaves one entry.
QCoro::Task<> TranscriptionStorageService::saveOnce(TranscriptionModel transcription,
                                                    std::chrono::microseconds startedAt) {
    std::exception_ptr failure;
    try {
        Box& box = requireBox();
        QCoro::Task<> checking = checkStorageSpace();
        co_await checking;
        // Read after the space check, which can suspend. From here to the put there is no
        // co_await, so no other coroutine on this thread can change the list in between.
        BoxValue::List elements = storedListForWrite(box);
        const auto match = std::find_if(
            elements.cbegin(), elements.cend(),
            [&transcription](const BoxValue& element) { return storedIdOf(element) == transcription.id; });
        // An update always writes the compact bytes, so a record stored as a map changes form when
        // it is saved again; the other elements are written back in the form they had.
        const BoxValue record = BoxValue::fromBytes(transcriptionToOptimizedBinary(transcription));
        if (match == elements.cend()) {
            elements.prepend(record);
            logInfo(kStoragePrefix + QStringLiteral("Added new transcription: ") + transcription.id);
        } else {
            // Replaced in place, so an update does not move the record within the stored list.
            elements.replace(match - elements.cbegin(), record);
            logInfo(kStoragePrefix + QStringLiteral("Updated existing transcription: ") + transcription.id);
        }
        box.put(historyKey(), BoxValue::fromList(elements));
        // Dropped only after the put: if the write throws, the cache still matches what the box
        // holds.
        dropCache();
        const qint64 elapsed = elapsedMs(startedAt);
        logInfo(kStoragePrefix + QStringLiteral("Successfully saved transcription in %1ms. Total count: %2")
                                     .arg(elapsed)
                                     .arg(elements.size()));
        if (elapsed > kSaveTargetMs) {
            logWarning(kStoragePrefix +
                       QStringLiteral("Save operation took %1ms, exceeding 50ms target").arg(elapsed));
        }
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    logError(kStoragePrefix + QStringLiteral("Error saving transcription %1: %2 (%3ms)")
                                  .arg(transcription.id, exceptionText(failure))
                                  .arg(elapsedMs(startedAt)));
    // Both kinds of full store end here and leave as one exception with the usage, the limit, the
    // oldest entries and the cause. The listing is awaited, so it has to stand outside the
    // handler.
    if (isFullStore(failure)) {
        const int usage = getCurrentStorageUsageMB();
        QCoro::Task<QStringList> listing = getOldestTranscriptionFiles();
        const QStringList oldest = co_await listing;
        throw StorageFullException(usage, kStorageLimitMB, oldest, failure);
    }
    if (isDamagedHistory(failure)) {
        throw DatabaseCorruptionException(true, failure);
    }
    throw StorageException(QStringLiteral("Failed to save transcription: ") + exceptionText(failure));
}

// Works on the raw elements instead of decoded models, so records that loadHistory skips are
// carried through a save. prepareWrite runs before the list is returned and so ahead of the put in
// saveOnce.
BoxValue::List TranscriptionStorageService::storedListForWrite(Box& box) const {
    const auto stored = StoredValue<BoxValue::List>::read(
        box, historyKey(), [](const BoxValue& raw) { return std::optional<BoxValue::List>(raw.toList()); });
    stored.prepareWrite(box, historyKey(), QStringLiteral("TranscriptionStorageService"));
    return stored.value;
}

// Only a full store stops the save. If the check itself fails, that is logged and the save goes
// on.
QCoro::Task<> TranscriptionStorageService::checkStorageSpace() {
    std::exception_ptr failure;
    try {
        const int usage = getCurrentStorageUsageMB();
        const double ratio = double(usage) / kStorageLimitMB;
        if (ratio >= kFullRatio) {
            QCoro::Task<QStringList> listing = getOldestTranscriptionFiles();
            const QStringList oldest = co_await listing;
            throw StorageFullException(usage, kStorageLimitMB, oldest);
        }
        if (ratio >= kHighRatio) {
            // Rounded to whole per cent for the log: a ratio of 0.847 shows as 85%.
            logWarning(kStoragePrefix +
                       QStringLiteral("Storage usage is high: %1%").arg(std::lround(ratio * 100)));
        }
        // The handler below must come before the catch-all, which would otherwise swallow the
        // refusal and let the save continue.
        co_return;
    } catch (const StorageFullException&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    logWarning(kStoragePrefix + QStringLiteral("Could not check storage space: ") + exceptionText(failure));
}

// The data file and its write-ahead log: what the box takes on the disk between checkpoints.
int TranscriptionStorageService::getCurrentStorageUsageMB() const {
    try {
        const QString path = m_store.boxPath(boxName());
        // QFileInfo gives size 0 for a file that does not exist, so a missing log adds nothing.
        const qint64 bytes = QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size();
        // Rounded to the nearest megabyte: 1.4 MB of data with a 0.2 MB log count as 2, and a
        // total below half a megabyte counts as 0.
        return int(std::lround(double(bytes) / (1024.0 * 1024.0)));
    } catch (...) {
        logWarning(kStoragePrefix + QStringLiteral("Could not get storage usage: ") +
                   exceptionText(std::current_exception()));
    }
    // An unknown usage counts as empty, so checkStorageSpace lets the save pass.
    return 0;
}

// Returns labels with the local calendar day of up to five oldest records, not file names.
// Failures give an empty list, because the callers use it only to fill a StorageFullException; a
// throw here would reach the catch-all in checkStorageSpace and hide that the store is full.
QCoro::Task<QStringList> TranscriptionStorageService::getOldestTranscriptionFiles() {
    std::exception_ptr failure;
    try {
        QCoro::Task<QList<TranscriptionModel>> loading = getTranscriptionHistory();
        QList<TranscriptionModel> oldest = co_await loading;
        // The history arrives newest first, so it is sorted again the other way; this is a
        // separate list and the cache keeps its order.
        std::stable_sort(oldest.begin(), oldest.end(),
                         [](const TranscriptionModel& a, const TranscriptionModel& b) {
                             return a.createdAt < b.createdAt;
                         });
        QStringList texts;
        for (const TranscriptionModel& transcription : oldest.mid(0, kOldestCount)) {
            texts.append(
                QStringLiteral("Transcription from ") +
                transcription.createdAt.toDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd")));
        }
        co_return texts;
    } catch (...) {
        failure = std::current_exception();
    }
    logWarning(kStoragePrefix + QStringLiteral("Could not get oldest files: ") + exceptionText(failure));
    co_return QStringList();
}

// Removes every stored element with this id and returns true, or returns false without writing
// when there is none.
QCoro::Task<bool> TranscriptionStorageService::deleteTranscription(QString id) {
    std::exception_ptr failure;
    try {
        Box& box = requireBox();
        QCoro::Task<QList<TranscriptionModel>> loading = getTranscriptionHistory();
        // The result is not used, but a history that cannot be loaded ends the deletion here,
        // before anything is written.
        co_await loading;
        // Filters the raw elements, not the loaded models, so unreadable records survive the
        // rewrite. Reading after the wait leaves no suspension between this and the put.
        const BoxValue stored = box.get(historyKey());
        const BoxValue::List elements = stored.isNull() ? BoxValue::List() : stored.toList();
        BoxValue::List kept;
        kept.reserve(elements.size());
        std::copy_if(elements.cbegin(), elements.cend(), std::back_inserter(kept),
                     [&id](const BoxValue& element) { return storedIdOf(element) != id; });
        if (kept.size() == elements.size()) {
            logInfo(kStoragePrefix + QStringLiteral("Transcription not found for deletion: ") + id);
            co_return false;
        }
        box.put(historyKey(), BoxValue::fromList(kept));
        if (m_historyCache) {
            // Edits the cache instead of dropping it. m_historyTime is unchanged, so the cache
            // still expires ten minutes after its load.
            m_historyCache->removeIf(
                [&id](const TranscriptionModel& transcription) { return transcription.id == id; });
        }
        logInfo(kStoragePrefix + QStringLiteral("Successfully deleted transcription: ") + id);
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    logError(kStoragePrefix +
             QStringLiteral("Error deleting transcription %1: %2").arg(id, exceptionText(failure)));
    throw StorageException(QStringLiteral("Failed to delete transcription: ") + exceptionText(failure));
}

QCoro::Task<> TranscriptionStorageService::clearHistory() {
    try {
        // Removes the key, not the box, which stays open; a later load finds no value and returns
        // an empty history.
        requireBox().remove(historyKey());
        dropCache();
        logInfo(kStoragePrefix + QStringLiteral("Successfully cleared all transcriptions"));
    } catch (...) {
        const QString text = exceptionText(std::current_exception());
        logError(kStoragePrefix + QStringLiteral("Error clearing transcription history: ") + text);
        throw StorageException(QStringLiteral("Failed to clear transcription history: ") + text);
    }
    // The body has no co_await, so this statement is what makes the function a coroutine; without
    // it no task would be returned.
    co_return;
}

// Gives up this object's hold on the box before asking the store to close it. Failures are only
// logged. Afterwards requireBox throws until initialize() opens the box again.
QCoro::Task<> TranscriptionStorageService::dispose() {
    try {
        dropCache();
        m_box.reset();
        m_store.closeBox(boxName());
        logInfo(kStoragePrefix + QStringLiteral("Disposed successfully with full cleanup"));
    } catch (...) {
        logError(kStoragePrefix + QStringLiteral("Error during disposal: ") +
                 exceptionText(std::current_exception()));
    }
    co_return;
}
