#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <exception>
#include <functional>
#include <utility>

/// Where services report the timings and counts of their operations, by operation name. Implementations
/// keep or forward the metrics; none of the operations ever fails by itself.
class PerformanceMonitor {
public:
    virtual ~PerformanceMonitor() = default;

    /// Stores one metric of `operationName`; never throws.
    virtual void recordMetric(const QString& operationName, std::chrono::microseconds duration,
                              const QVariantMap& metadata = {}, bool success = true) = 0;

    /// Times `action`, records it (success false when it throws, the failure passing on) and gives its
    /// result.
    template <typename T>
    QCoro::Task<T> recordTimedOperation(QString operationName, std::function<QCoro::Task<T>()> action,
                                        QVariantMap metadata = {}) {
        const std::chrono::microseconds started = monotonic();
        try {
            T result = co_await action();
            recordMetric(operationName, monotonic() - started, metadata, true);
            co_return result;
        } catch (...) {
            recordMetric(operationName, monotonic() - started, metadata, false);
            throw;
        }
    }

    QCoro::Task<> recordTimedOperation(QString operationName, std::function<QCoro::Task<>()> action,
                                       QVariantMap metadata = {});

    /// Runs `action` timed and records it as recordTimedOperation does.
    template <typename F>
    auto recordTimedSync(const QString& operationName, F&& action, const QVariantMap& metadata = {})
        -> decltype(action()) {
        const std::chrono::microseconds started = monotonic();
        try {
            if constexpr (std::is_void_v<decltype(action())>) {
                std::forward<F>(action)();
                recordMetric(operationName, monotonic() - started, metadata, true);
            } else {
                auto result = std::forward<F>(action)();
                recordMetric(operationName, monotonic() - started, metadata, true);
                return result;
            }
        } catch (...) {
            recordMetric(operationName, monotonic() - started, metadata, false);
            throw;
        }
    }

protected:
    /// The reading that operations are timed against; the steady clock unless an implementation has its own.
    virtual std::chrono::microseconds monotonic() const {
        return std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
};
