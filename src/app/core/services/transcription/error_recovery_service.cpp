/*
 * Decides whether and when a failed operation is tried again, and turns failures into recovery
 * steps or user-facing text. For a retry, the attempt is logged, a failure goes through a
 * classifier and then a backoff calculation, and the resulting wait is handed back to the caller,
 * since nothing here sleeps or runs the operation itself. Attempt numbers start at zero
 * throughout. Database recovery is the one path that touches files: it copies the box's files
 * first and then asks the store to set the box aside. The hardware, storage and permission paths
 * only log and build advice for the caller to show.
 */
#include "core/services/transcription/error_recovery_service.h"

#include "core/exceptions/transcription_exceptions.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/services/transcription/private_files.h"

#include "platform/boxstore/box_store.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <random>
#include <typeinfo>

namespace {

const QString kRecoveryPrefix = QStringLiteral("ErrorRecoveryService: ");

// The generator sits behind a shared pointer because std::function needs a copyable callable;
// copies of the returned function therefore continue one random sequence instead of each repeating
// the same numbers. Draws are not synchronised between threads.
std::function<double()> seededAtRandom() {
    auto generator = std::make_shared<std::mt19937_64>(std::random_device{}());
    return [generator] { return std::uniform_real_distribution<double>(0.0, 1.0)(*generator); };
}

QString lowerText(const std::exception_ptr& failure) {
    return exceptionText(failure).toLower();
}

// The search is case-sensitive and callers pass text from lowerText, so every word listed must be
// in lower case or it can never match.
bool containsAny(const QString& text, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(),
                       [&text](const char* word) { return text.contains(QLatin1String(word)); });
}

}  // namespace

// isRetryableException compares these with the exact dynamic type of a failure, so a subclass of a
// listed type does not match through the list. A failure derived from TranscriptionException
// answers for itself before the list is read.
std::vector<std::type_index> ErrorRecoveryService::RetryConfig::defaultRetryableExceptions() {
    return {typeid(transcription::FileSystemException), typeid(transcription::TranscriptionNetworkException),
            typeid(transcription::TimeoutException), typeid(transcription::HardwareException)};
}

// Without a config the RetryConfig defaults apply. An empty `random` is replaced by a generator
// with its own seed; passing a function makes the jitter in calculateDelay predictable.
ErrorRecoveryService::ErrorRecoveryService(BoxStore& store, Clock& clock, std::optional<RetryConfig> config,
                                           std::function<double()> random)
    : m_store(store),
      m_clock(clock),
      m_config(config.value_or(RetryConfig{})),
      m_random(random ? std::move(random) : seededAtRandom()) {}

// Shows the zero-based attempt as one-based and counts the first try in the total: with maxRetries
// 3, attempt 0 is logged as "attempt 1/4".
void ErrorRecoveryService::logAttempt(const QString& operationName, int attempt,
                                      const RetryConfig& config) const {
    logInfo(kRecoveryPrefix + QStringLiteral("Executing %1 (attempt %2/%3)")
                                  .arg(operationName)
                                  .arg(attempt + 1)
                                  .arg(config.maxRetries + 1));
}

// Silent when the first try succeeds, so a line appears only where a retry made the difference;
// success at attempt 2 reads "after 3 attempts".
void ErrorRecoveryService::logSuccess(const QString& operationName, int attempt) const {
    if (attempt > 0) {
        logInfo(kRecoveryPrefix +
                QStringLiteral("%1 succeeded after %2 attempts").arg(operationName).arg(attempt + 1));
    }
}

// Has three outcomes: it throws when the failure is not worth retrying, returns nothing when the
// attempts are used up, and otherwise returns how long to wait before the next try. The caller
// does the waiting and raises `attempt` by one each time, starting from zero. `failure` must hold
// an exception, because rethrowing a null pointer is undefined.
std::optional<std::chrono::milliseconds> ErrorRecoveryService::afterFailure(const QString& operationName,
                                                                            int attempt,
                                                                            const RetryConfig& config,
                                                                            const std::exception_ptr& failure,
                                                                            std::exception_ptr& lastFailure) {
    // Set before any of the exits, so the caller still has the failure to pass on when the empty
    // result ends the loop.
    lastFailure = transcription::asException(failure);
    const QString text = exceptionText(failure);
    if (!isRetryableException(failure, config)) {
        logError(kRecoveryPrefix + operationName + QStringLiteral(" failed with non-retryable exception: ") +
                 text);
        // Throws the failure as it arrived, not the form stored in lastFailure.
        std::rethrow_exception(failure);
    }
    // `attempt` counts from zero, so maxRetries 3 allows four tries, 0 to 3. The test is for
    // equality, so a caller that skipped a number could step past the limit.
    if (attempt == config.maxRetries) {
        logError(kRecoveryPrefix +
                 QStringLiteral("%1 failed after %2 attempts: ").arg(operationName).arg(attempt + 1) + text);
        return std::nullopt;
    }
    const std::chrono::milliseconds wait = calculateDelay(attempt, config);
    logWarning(kRecoveryPrefix +
               QStringLiteral("%1 failed (attempt %2), retrying in %3ms: ")
                   .arg(operationName)
                   .arg(attempt + 1)
                   .arg(wait.count()) +
               text);
    return wait;
}

// Exponential backoff with jitter, kept between initialDelay and maxDelay. initialDelay must not
// be greater than maxDelay, because std::clamp has no defined result for reversed bounds.
std::chrono::milliseconds ErrorRecoveryService::calculateDelay(int attempt, const RetryConfig& config) {
    const qint64 initial = config.initialDelay.count();
    const double base = double(initial) * std::pow(config.backoffMultiplier, attempt);
    // The random value lies in [0, 1), so the jitter is at most an eighth of the base either way.
    // With an initial delay of 1000 ms and a multiplier of 2, attempt 2 has a base of 4000 ms and
    // lands between 3500 and 4500 ms.
    const double value = base + base * 0.25 * (m_random() - 0.5);
    const qint64 rounded = qint64(std::round(value));
    // The lower bound cancels downward jitter on the first retry: a base of 1000 ms with a random
    // value of 0 gives 875 ms, which is raised back to 1000 ms.
    return std::chrono::milliseconds(std::clamp(rounded, initial, qint64(config.maxDelay.count())));
}

// Asks in order of reliability: the exception's own answer, then its type in the config, then
// words in its text. Rethrowing is how the type inside an exception_ptr is reached.
bool ErrorRecoveryService::isRetryableException(const std::exception_ptr& failure,
                                                const RetryConfig& config) {
    try {
        std::rethrow_exception(failure);
    } catch (const transcription::TranscriptionException& exception) {
        // Final either way: a transcription exception that says no is not given a second chance by
        // the config's list or by its wording.
        return exception.isRetryable();
    } catch (const std::exception& exception) {
        // Taken through a reference to a polymorphic type, typeid yields the thrown type and not
        // std::exception itself.
        const std::type_index kind = typeid(exception);
        if (std::find(config.retryableExceptions.begin(), config.retryableExceptions.end(), kind) !=
            config.retryableExceptions.end()) {
            return true;
        }
    } catch (...) {
    }
    // Reached by standard exceptions that are not in the list and by thrown values of any other
    // type. A text containing "Database is Locked" counts as retryable through "locked".
    return containsAny(lowerText(failure),
                       {"timeout", "connection", "network", "temporary", "busy", "locked"});
}

// Returns true once the store has set the box aside, whether or not the backup worked. Failures
// are logged and reported as false instead of being thrown.
QCoro::Task<bool> ErrorRecoveryService::recoverFromDatabaseCorruption(QString boxName,
                                                                      QString backupDirectory) {
    try {
        logInfo(kRecoveryPrefix + QStringLiteral("Attempting database recovery for box: ") + boxName);
        // Runs before the box is set aside, while the data file can still be found under the box's
        // own path. A failed backup only warns, so it does not block the recovery.
        if (createDatabaseBackup(boxName, backupDirectory)) {
            logInfo(kRecoveryPrefix + QStringLiteral("Database backup created successfully"));
        } else {
            logWarning(kRecoveryPrefix + QStringLiteral("Failed to create database backup"));
        }
        try {
            const QString asideName = m_store.setBoxAside(boxName);
            logInfo(kRecoveryPrefix + QStringLiteral("Set the database files aside as box: ") + asideName);
        } catch (...) {
            logError(kRecoveryPrefix + QStringLiteral("Failed to set the database files aside: ") +
                     exceptionText(std::current_exception()));
            co_return false;
        }
        logInfo(kRecoveryPrefix + QStringLiteral("Database recovery completed"));
        co_return true;
    } catch (...) {
        logError(kRecoveryPrefix + QStringLiteral("Database recovery failed: ") +
                 exceptionText(std::current_exception()));
    }
    co_return false;
}

// The data file and its write-ahead log beside it hold everything the box committed.
bool ErrorRecoveryService::createDatabaseBackup(const QString& boxName,
                                                const QString& backupDirectory) const {
    try {
        const QString dataFile = m_store.boxPath(boxName);
        if (!QFileInfo::exists(dataFile)) {
            return false;
        }
        // The time in milliseconds keeps backups made at different moments apart, and the data
        // file's own suffix is kept.
        const QString backupPath = QDir(backupDirectory)
                                       .filePath(QStringLiteral("%1_backup_%2.%3")
                                                     .arg(boxName)
                                                     .arg(m_clock.now().microsecondsSinceEpoch() / 1000)
                                                     .arg(QFileInfo(dataFile).suffix()));
        PrivateFiles::makeFolder(backupDirectory);
        PrivateFiles::copy(dataFile, backupPath);
        // The log is optional, but when present its copy takes the backup's full name plus the
        // same "-wal" ending, so the two copies still belong together by name.
        const QString wal = dataFile + QStringLiteral("-wal");
        if (QFileInfo::exists(wal)) {
            PrivateFiles::copy(wal, backupPath + QStringLiteral("-wal"));
        }
        return true;
    } catch (...) {
        logError(kRecoveryPrefix + QStringLiteral("Failed to create database backup: ") +
                 exceptionText(std::current_exception()));
    }
    return false;
}

// Only composes advice; no device is probed or reset, and deviceInfo is passed through unchanged.
QCoro::Task<HardwareRecoveryResult> ErrorRecoveryService::recoverFromHardwareError(
    QString hardwareType, std::optional<QString> deviceInfo) {
    logInfo(kRecoveryPrefix + QStringLiteral("Attempting hardware recovery for ") + hardwareType);
    QStringList steps;
    // Lower-cased for the comparison only, so "Microphone" matches too, while the general steps
    // below show the type as the caller spelled it.
    const QString kind = hardwareType.toLower();
    if (kind == QLatin1String("microphone")) {
        steps = {QStringLiteral("Check if another app is using the microphone"),
                 QStringLiteral("Close other apps that might be using audio"),
                 QStringLiteral("Restart the app"),
                 QStringLiteral("Check device volume and microphone settings"),
                 QStringLiteral("Try using headphones with a microphone"),
                 QStringLiteral("Restart your device if the problem persists")};
    } else if (kind == QLatin1String("storage")) {
        steps = {QStringLiteral("Check available storage space"),
                 QStringLiteral("Close other apps to free memory"),
                 QStringLiteral("Clear app cache if needed"), QStringLiteral("Restart the app"),
                 QStringLiteral("Restart your device if the problem persists")};
    } else {
        steps = {QStringLiteral("Close other apps that might be using ") + hardwareType,
                 QStringLiteral("Restart the app"),
                 QStringLiteral("Check device settings for ") + hardwareType,
                 QStringLiteral("Restart your device if the problem persists")};
    }
    co_return HardwareRecoveryResult{true, steps, deviceInfo};
}

QCoro::Task<StorageRecoveryResult> ErrorRecoveryService::recoverFromStorageFull(int currentUsageMB,
                                                                                int limitMB,
                                                                                QStringList oldestFiles,
                                                                                bool performAutoCleanup) {
    logInfo(kRecoveryPrefix + QStringLiteral("Attempting storage recovery"));
    // Aims at 70 percent of the limit, not the limit itself, to leave headroom. With a limit of
    // 500 MB the target is 350 MB, so a usage of 420 MB leaves 70 MB to free, and 350 MB or less
    // returns early.
    const int target = int(std::round(limitMB * 0.7));
    const int spaceToFree = currentUsageMB - target;
    if (spaceToFree <= 0) {
        co_return StorageRecoveryResult{
            true, 0, {QStringLiteral("Storage is already within acceptable limits")}, std::nullopt};
    }
    // Names at most the first three entries, so the caller must pass oldestFiles sorted with the
    // oldest first.
    const QStringList suggestions{QStringLiteral("Delete ") +
                                      oldestFiles.mid(0, 3).join(QStringLiteral(", ")) +
                                      QStringLiteral(" (oldest recordings)"),
                                  QStringLiteral("Use automatic cleanup to remove files older than 30 days"),
                                  QStringLiteral("Manually review and delete unnecessary recordings"),
                                  QStringLiteral("Export important recordings to external storage"),
                                  QStringLiteral("Increase storage limit if possible")};
    if (performAutoCleanup) {
        logInfo(kRecoveryPrefix + QStringLiteral("Performing automatic cleanup"));
    }
    co_return StorageRecoveryResult{!performAutoCleanup, 0, suggestions, spaceToFree};
}

QCoro::Task<PermissionRecoveryResult> ErrorRecoveryService::recoverFromPermissionError(
    QString permissionType, bool isPermanentlyDenied) {
    logInfo(kRecoveryPrefix + QStringLiteral("Attempting permission recovery for ") + permissionType);
    // After a permanent denial the steps lead through the app settings; otherwise they start from
    // the system prompt.
    const QStringList steps =
        isPermanentlyDenied
            ? QStringList{QStringLiteral("Open app settings"),
                          QStringLiteral("Find \"Permissions\" or \"App Permissions\""),
                          QStringLiteral("Enable ") + permissionType + QStringLiteral(" permission"),
                          QStringLiteral("Return to the app and try again")}
            : QStringList{
                  QStringLiteral("Grant ") + permissionType + QStringLiteral(" permission when prompted"),
                  QStringLiteral("If no prompt appears, check app settings"),
                  QStringLiteral("Ensure ") + permissionType + QStringLiteral(" is enabled for this app")};
    co_return PermissionRecoveryResult{true, isPermanentlyDenied, true, steps};
}

// Transcription exceptions supply their own message and suggestion; anything else is matched by
// words in its text. `failure` must hold an exception.
QString ErrorRecoveryService::getErrorMessageWithGuidance(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const transcription::TranscriptionException& exception) {
        return exception.userMessage() + QStringLiteral("\n\nWhat you can do: ") +
               exception.recoverySuggestion();
    } catch (...) {
    }
    const QString text = lowerText(failure);
    // The order of these checks decides texts that match several: "microphone permission denied"
    // gets the permission advice, not the hardware one, and "network timeout" gets the network
    // advice.
    if (containsAny(text, {"permission"})) {
        return QStringLiteral(
            "Permission required. Please grant the necessary permissions in your device settings.");
    }
    if (containsAny(text, {"storage", "space"})) {
        return QStringLiteral("Storage issue detected. Please free up space or clean up old files.");
    }
    if (containsAny(text, {"network", "connection"})) {
        return QStringLiteral("Network error. Please check your internet connection and try again.");
    }
    if (containsAny(text, {"timeout"})) {
        return QStringLiteral("Operation timed out. Please try again with a shorter recording.");
    }
    if (containsAny(text, {"hardware", "microphone"})) {
        return QStringLiteral("Hardware issue detected. Please check your device and try again.");
    }
    if (containsAny(text, {"streaming", "realtime"})) {
        return QStringLiteral(
            "Real-time transcription failed. Recording continues, will transcribe after recording.");
    }
    return QStringLiteral("An unexpected error occurred. Please try again.");
}
