#include "core/services/retry_policy/retry_policy.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>

namespace {

bool containsAny(const QString& text, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(),
                       [&text](const char* word) { return text.contains(QLatin1String(word)); });
}

}  // namespace

std::chrono::milliseconds RetryPolicy::calculateDelay(int attemptNumber, const RetryConfig& config) {
    const double base = static_cast<double>(config.baseDelay.count());
    // A maximum below the base would make the clamp's range empty; the base wins.
    const double max = std::max(base, static_cast<double>(config.maxDelay.count()));
    double delay = std::clamp(base * std::pow(config.backoffMultiplier, attemptNumber - 1), base, max);
    if (config.enableJitter && config.jitterFactor > 0) {
        const double random = QRandomGenerator::global()->generateDouble();
        delay += (random - 0.5) * 2 * config.jitterFactor * delay;
    }
    // std::max also turns a NaN from a nonsensical multiplier into no wait.
    return std::chrono::milliseconds(std::llround(std::max(0.0, delay)));
}

bool RetryPolicy::defaultShouldRetry(const std::exception_ptr& error, int attemptNumber) {
    const QString text = exceptionText(error).toLower();
    if (containsAny(text,
                    {"timeout", "connection", "network", "socket", "server error", "internal server error",
                     "service unavailable", "bad gateway", "rate limit", "too many requests"})) {
        return true;
    }
    if (containsAny(text, {"bad request", "unauthorized", "forbidden", "not found"})) {
        return false;
    }
    return attemptNumber < 3;
}

bool RetryPolicy::networkShouldRetry(const std::exception_ptr& error, int attemptNumber) {
    const QString text = exceptionText(error).toLower();
    if (containsAny(text,
                    {"no internet", "connection refused", "connection timeout", "server unavailable"})) {
        return true;
    }
    if (text.contains(QLatin1String("rate limit"))) {
        return attemptNumber <= 2;
    }
    return defaultShouldRetry(error, attemptNumber);
}

bool RetryPolicy::storageShouldRetry(const std::exception_ptr& error, int attemptNumber) {
    const QString text = exceptionText(error).toLower();
    if (containsAny(text, {"upload failed", "download failed"})) {
        return true;
    }
    if (containsAny(text, {"file not found", "permission denied", "file too large", "invalid file type"})) {
        return false;
    }
    return defaultShouldRetry(error, attemptNumber);
}
