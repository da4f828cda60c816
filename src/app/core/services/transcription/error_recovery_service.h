#pragma once

#include "core/services/transcription/recovery_results.h"

#include "platform/time/clock.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <typeindex>
#include <vector>

class BoxStore;

/// Retries and recovery advice for the transcription stack: runs an operation again with exponential
/// back-off and jitter while its failure is retryable, sets a damaged box aside after copying it, and
/// words advice for hardware, storage and permission failures. UI thread only.
class ErrorRecoveryService {
public:
    struct RetryConfig {
        /// Retries after the first attempt.
        int maxRetries = 3;
        /// The wait before the first retry, and the least wait.
        std::chrono::milliseconds initialDelay{1000};
        double backoffMultiplier = 2.0;
        std::chrono::milliseconds maxDelay{30000};
        /// Failures retryable by their exact type.
        std::vector<std::type_index> retryableExceptions = defaultRetryableExceptions();

        static std::vector<std::type_index> defaultRetryableExceptions();
    };

    /// `random` gives the jitter's uniform draws in [0, 1); none draws from a generator seeded at random.
    ErrorRecoveryService(BoxStore& store, Clock& clock, std::optional<RetryConfig> config = std::nullopt,
                         std::function<double()> random = {});

    const RetryConfig& config() const { return m_config; }

    /// The operation's result. A failure that is not retryable passes on at once, unchanged; after the
    /// last attempt the last failure does, a programming error as a plain exception with its text.
    /// Waits between attempts on the clock.
    template <typename T>
    QCoro::Task<T> executeWithRetry(QString operationName, std::function<QCoro::Task<T>()> operation,
                                    std::optional<RetryConfig> customConfig = std::nullopt);

    /// Copies the files of box `boxName` into `backupDirectory` and sets the box aside, so that it opens
    /// empty. False when the box could not be set aside; nothing is deleted either way. Never throws.
    QCoro::Task<bool> recoverFromDatabaseCorruption(QString boxName, QString backupDirectory);
    QCoro::Task<HardwareRecoveryResult> recoverFromHardwareError(
        QString hardwareType, std::optional<QString> deviceInfo = std::nullopt);
    QCoro::Task<StorageRecoveryResult> recoverFromStorageFull(int currentUsageMB, int limitMB,
                                                              QStringList oldestFiles,
                                                              bool performAutoCleanup = false);
    QCoro::Task<PermissionRecoveryResult> recoverFromPermissionError(QString permissionType,
                                                                     bool isPermanentlyDenied);
    /// One text for the user about `failure`.
    static QString getErrorMessageWithGuidance(const std::exception_ptr& failure);

private:
    void logAttempt(const QString& operationName, int attempt, const RetryConfig& config) const;
    void logSuccess(const QString& operationName, int attempt) const;
    /// The wait before the next attempt, or nothing when the attempts are spent. Remembers the failure in
    /// `lastFailure`; rethrows `failure` when it is not retryable.
    std::optional<std::chrono::milliseconds> afterFailure(const QString& operationName, int attempt,
                                                          const RetryConfig& config,
                                                          const std::exception_ptr& failure,
                                                          std::exception_ptr& lastFailure);
    std::chrono::milliseconds calculateDelay(int attempt, const RetryConfig& config);
    static bool isRetryableException(const std::exception_ptr& failure, const RetryConfig& config);
    bool createDatabaseBackup(const QString& boxName, const QString& backupDirectory) const;

    BoxStore& m_store;
    Clock& m_clock;
    RetryConfig m_config;
    std::function<double()> m_random;
};

template <typename T>
QCoro::Task<T> ErrorRecoveryService::executeWithRetry(QString operationName,
                                                      std::function<QCoro::Task<T>()> operation,
                                                      std::optional<RetryConfig> customConfig) {
    const RetryConfig config = customConfig.value_or(m_config);
    std::exception_ptr lastFailure;
    for (int attempt = 0; attempt <= config.maxRetries; ++attempt) {
        logAttempt(operationName, attempt, config);
        std::exception_ptr failure;
        try {
            QCoro::Task<T> running = operation();
            if constexpr (std::is_void_v<T>) {
                co_await running;
                logSuccess(operationName, attempt);
                co_return;
            } else {
                T result = co_await running;
                logSuccess(operationName, attempt);
                co_return result;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        const std::optional<std::chrono::milliseconds> wait =
            afterFailure(operationName, attempt, config, failure, lastFailure);
        if (!wait) {
            break;
        }
        co_await m_clock.sleep(*wait);
    }
    std::rethrow_exception(lastFailure);
}
