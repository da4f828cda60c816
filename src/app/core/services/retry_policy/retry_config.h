#pragma once

#include <QString>

#include <chrono>

/// How often and how patiently RetryPolicy tries an operation again.
struct RetryConfig {
    /// Attempts in all, the first one included.
    int maxAttempts = 1;
    /// The wait after the first failed attempt, before jitter; also the least wait.
    std::chrono::milliseconds baseDelay{0};
    /// Applied once per further attempt.
    double backoffMultiplier = 1.0;
    /// The longest wait before jitter.
    std::chrono::milliseconds maxDelay{0};
    /// Relative half-width of the random jitter (0.1 = ±10 %).
    double jitterFactor = 0.0;
    bool enableJitter = true;

    bool operator==(const RetryConfig&) const = default;

    QString toString() const {
        return QStringLiteral(
                   "RetryConfig(maxAttempts: %1, baseDelay: %2ms, backoffMultiplier: %3, maxDelay: %4ms, "
                   "jitterFactor: %5, enableJitter: %6)")
            .arg(maxAttempts)
            .arg(baseDelay.count())
            .arg(backoffMultiplier)
            .arg(maxDelay.count())
            .arg(jitterFactor)
            .arg(enableJitter ? QStringLiteral("true") : QStringLiteral("false"));
    }
};
