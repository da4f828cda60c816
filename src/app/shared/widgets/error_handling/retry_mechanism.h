#pragma once

#include "core/helpers/exception_text.h"
#include "platform/time/clock.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

/// Runs a cloud operation with a short automatic retry, then retries under the user's eyes, and ends in
/// a dialog. The wait before each further run grows with the number of runs so far.
class RetryMechanism {
public:
    template <typename T>
    using Operation = std::function<QCoro::Task<T>()>;

    static constexpr char kOperationName[] = "send message with attachments";
    static constexpr int kMaxAutomaticAttempts = 2;
    /// Runs the user can ask for from the retry dialog, the first one included.
    static constexpr int kMaxUserAttempts = 3;
    static constexpr std::chrono::seconds kRetryDelayStep{2};

    /// The operation's result; nothing when it finally failed, after a dialog. Never throws for a failure
    /// of the operation.
    template <typename T>
    static QCoro::Task<std::optional<T>> executeWithSmartRetry(QWidget* context, Operation<T> operation,
                                                               Clock& clock = Clock::system());
    /// At most two runs, the second only after a recoverable failure; throws the last error.
    template <typename T>
    static QCoro::Task<T> executeWithRetry(QWidget* context, Operation<T> operation,
                                           Clock& clock = Clock::system());
    /// Runs the operation again, and after each failure asks whether to try once more while attempts
    /// remain; nothing when the user stops or the attempts run out.
    template <typename T>
    static QCoro::Task<std::optional<T>> executeWithUserRetry(QWidget* context, Operation<T> operation,
                                                              Clock& clock = Clock::system(),
                                                              int runsSoFar = kMaxAutomaticAttempts);

    /// Shows "<operation> Failed" with attempt `attemptNumber` of `maxAttempts`; true when the user chose
    /// "Retry" (offered only while attempts remain).
    static QCoro::Task<bool> showRetryDialog(QWidget* context, int attemptNumber, int maxAttempts,
                                             std::exception_ptr error);
    /// The wait after run `runNumber` before the next: 2 s, 4 s, 6 s, …
    static std::chrono::milliseconds retryDelay(int runNumber) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(kRetryDelayStep * runNumber);
    }

private:
    static bool isRecoverable(const std::exception_ptr& error);
    static QCoro::Task<> reportFailure(QWidget* context, std::exception_ptr error);
};

template <typename T>
QCoro::Task<std::optional<T>> RetryMechanism::executeWithSmartRetry(QWidget* context, Operation<T> operation,
                                                                    Clock& clock) {
    QPointer<QWidget> guard(context);
    std::exception_ptr failure;
    try {
        T result = co_await executeWithRetry<T>(context, operation, clock);
        co_return result;
    } catch (...) {
        failure = asStdException(std::current_exception());
    }
    if (isRecoverable(failure)) {
        std::optional<T> result = co_await executeWithUserRetry<T>(guard, operation, clock);
        co_return result;
    }
    co_await reportFailure(guard, failure);
    co_return std::nullopt;
}

template <typename T>
QCoro::Task<T> RetryMechanism::executeWithRetry(QWidget* context, Operation<T> operation, Clock& clock) {
    Q_UNUSED(context);
    std::exception_ptr lastError;
    for (int attempt = 1; attempt <= kMaxAutomaticAttempts; ++attempt) {
        try {
            T result = co_await operation();
            co_return result;
        } catch (...) {
            lastError = asStdException(std::current_exception());
        }
        if (attempt == kMaxAutomaticAttempts || !isRecoverable(lastError)) {
            break;
        }
        co_await clock.sleep(retryDelay(attempt));
    }
    std::rethrow_exception(lastError);
}

template <typename T>
QCoro::Task<std::optional<T>> RetryMechanism::executeWithUserRetry(QWidget* context, Operation<T> operation,
                                                                   Clock& clock, int runsSoFar) {
    QPointer<QWidget> guard(context);
    for (int attempt = 1; attempt <= kMaxUserAttempts; ++attempt) {
        co_await clock.sleep(retryDelay(runsSoFar));
        ++runsSoFar;
        std::exception_ptr failure;
        try {
            T result = co_await operation();
            co_return result;
        } catch (...) {
            failure = asStdException(std::current_exception());
        }
        const bool again = co_await showRetryDialog(guard, attempt, kMaxUserAttempts, failure);
        if (!again) {
            break;
        }
    }
    co_return std::nullopt;
}
