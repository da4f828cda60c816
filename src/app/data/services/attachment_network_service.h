#pragma once

#include "core/exceptions/attachment_exception.h"
#include "core/exceptions/attachment_processing_result.h"
#include "platform/time/clock.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>

/// Runs one step of attachment preparation up to three times, waiting on the clock between attempts,
/// and turns its failure into an AttachmentException. Failures of the local file (missing, unreadable)
/// keep their own kind and are not tried again. Keeps no state.
class AttachmentNetworkService {
public:
    template <typename T>
    using Operation = std::function<QCoro::Task<T>()>;

    static constexpr int kMaxAttempts = 3;

    explicit AttachmentNetworkService(Clock& clock = Clock::system()) : m_clock(&clock) {}

    /// The operation's result, or the classified error of its last attempt. Only networkError and
    /// processingTimeout are tried again. Never throws.
    template <typename T>
    QCoro::Task<AttachmentProcessingResult<T>> executeWithRetry(Operation<T> operation, QString fileName);

    /// The wait after failed attempt `attempt`: attempt² seconds, within 1–30 s.
    static std::chrono::milliseconds retryDelay(int attempt);
    /// `failure` as an attachment error: an AttachmentException as it is, a backend time-out or any
    /// failure speaking of a timeout as processingTimeout, anything else as networkError.
    static AttachmentException classifyFailure(const std::exception_ptr& failure, const QString& fileName);

private:
    Clock* m_clock;
};

template <typename T>
QCoro::Task<AttachmentProcessingResult<T>> AttachmentNetworkService::executeWithRetry(Operation<T> operation,
                                                                                      QString fileName) {
    for (int attempt = 1;; ++attempt) {
        std::exception_ptr failure;
        try {
            T value = co_await operation();
            AttachmentProcessingResult<T> done = AttachmentProcessingResult<T>::success(std::move(value));
            co_return done;
        } catch (...) {
            failure = std::current_exception();
        }
        AttachmentException error = classifyFailure(failure, fileName);
        if (attempt == kMaxAttempts || !isRetryable(error.type())) {
            AttachmentProcessingResult<T> failed = AttachmentProcessingResult<T>::failure(std::move(error));
            co_return failed;
        }
        co_await m_clock->sleep(retryDelay(attempt));
    }
}
