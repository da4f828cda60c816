#pragma once

#include "core/helpers/exception_text.h"
#include "core/services/retry_policy/retry_attempt.h"
#include "core/services/retry_policy/retry_config.h"
#include "core/services/retry_policy/retry_result.h"
#include "platform/time/clock.h"

#include <QCoroTask>
#include <QList>

#include <chrono>
#include <exception>
#include <functional>

/// Runs an asynchronous operation again after a failure, with exponential back-off and jitter.
class RetryPolicy {
public:
    template <typename T>
    using Operation = std::function<QCoro::Task<T>()>;
    /// Takes the error and the number of the attempt that failed, from 1.
    using ShouldRetry = std::function<bool(const std::exception_ptr&, int)>;
    using OnRetry = std::function<void(const RetryAttempt&)>;

    static constexpr RetryConfig networkConfig() {
        return {.maxAttempts = 3,
                .baseDelay = std::chrono::seconds(1),
                .backoffMultiplier = 2.0,
                .maxDelay = std::chrono::seconds(10),
                .jitterFactor = 0.1,
                .enableJitter = true};
    }
    static constexpr RetryConfig storageConfig() {
        return {.maxAttempts = 3,
                .baseDelay = std::chrono::seconds(2),
                .backoffMultiplier = 1.5,
                .maxDelay = std::chrono::seconds(15),
                .jitterFactor = 0.2,
                .enableJitter = true};
    }

    /// Never throws for a failure of `operation`: every error ends up in the failure. A thrown value that is
    /// no std::exception becomes a std::runtime_error with its text. Throws what `shouldRetry` or `onRetry`
    /// throw.
    template <typename T>
    static QCoro::Task<RetryResult<T>> execute(RetryConfig config, Operation<T> operation,
                                               ShouldRetry shouldRetry, OnRetry onRetry,
                                               Clock& clock = Clock::system());

    /// The data of the success; throws the last error of a failure.
    template <typename T>
    static QCoro::Task<T> executeOrThrow(RetryConfig config, Operation<T> operation, ShouldRetry shouldRetry,
                                         OnRetry onRetry, Clock& clock = Clock::system()) {
        const RetryResult<T> result = co_await execute<T>(config, std::move(operation),
                                                          std::move(shouldRetry), std::move(onRetry), clock);
        if (!result.isSuccess()) {
            std::rethrow_exception(result.failure().lastError);
        }
        co_return result.success().data;
    }

    /// executeOrThrow with the network preset, for backend writes and queued operations.
    template <typename T>
    static QCoro::Task<T> executeNetwork(Operation<T> operation, OnRetry onRetry,
                                         Clock& clock = Clock::system()) {
        return executeOrThrow<T>(networkConfig(), std::move(operation), &networkShouldRetry,
                                 std::move(onRetry), clock);
    }

    /// executeOrThrow with the storage preset, for file transfers.
    template <typename T>
    static QCoro::Task<T> executeStorage(Operation<T> operation, OnRetry onRetry,
                                         Clock& clock = Clock::system()) {
        return executeOrThrow<T>(storageConfig(), std::move(operation), &storageShouldRetry,
                                 std::move(onRetry), clock);
    }

private:
    static std::chrono::milliseconds calculateDelay(int attemptNumber, const RetryConfig& config);
    static bool defaultShouldRetry(const std::exception_ptr& error, int attemptNumber);
    static bool networkShouldRetry(const std::exception_ptr& error, int attemptNumber);
    static bool storageShouldRetry(const std::exception_ptr& error, int attemptNumber);
};

template <typename T>
QCoro::Task<RetryResult<T>> RetryPolicy::execute(RetryConfig config, Operation<T> operation,
                                                 ShouldRetry shouldRetry, OnRetry onRetry, Clock& clock) {
    const std::chrono::microseconds start = clock.monotonic();
    QList<std::exception_ptr> errors;
    for (int attempt = 1;; ++attempt) {
        std::exception_ptr error;
        try {
            T data = co_await operation();
            co_return typename RetryResult<T>::Success{std::move(data), attempt, clock.monotonic() - start};
        } catch (...) {
            error = asStdException(std::current_exception());
        }
        errors.append(error);
        if (!shouldRetry(error, attempt) || attempt >= config.maxAttempts) {
            co_return typename RetryResult<T>::Failure{error, attempt, clock.monotonic() - start, errors};
        }
        const std::chrono::milliseconds delay = calculateDelay(attempt, config);
        onRetry(RetryAttempt{attempt, config.maxAttempts, delay, error});
        co_await clock.sleep(delay);
    }
}
