#pragma once

#include "core/helpers/exception_text.h"

#include <QString>

#include <chrono>
#include <exception>

/// What the retry callback learns before each wait.
struct RetryAttempt {
    /// The attempt that just failed, from 1.
    int attemptNumber = 0;
    int maxAttempts = 0;
    /// The wait before the next attempt.
    std::chrono::milliseconds delay{0};
    std::exception_ptr previousError;

    bool operator==(const RetryAttempt&) const = default;

    QString toString() const {
        return QStringLiteral(
                   "RetryAttempt(attemptNumber: %1, maxAttempts: %2, delay: %3ms, previousError: %4)")
            .arg(attemptNumber)
            .arg(maxAttempts)
            .arg(delay.count())
            .arg(exceptionText(previousError));
    }
};
