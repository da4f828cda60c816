#pragma once

#include "core/services/performance/performance_metric.h"
#include "core/time/clock.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

/// Times operations wrapped in one call, keeps the recent measurements per name and compares them with
/// per-operation targets. An hourly sweep drops measurements older than a day. UI thread only.
class PerformanceMonitorService {
public:
    static constexpr int kMaxMetricsPerName = 100;
    static constexpr std::chrono::hours kCleanupInterval{1};
    static constexpr std::chrono::hours kMaxMetricAge{24};

    explicit PerformanceMonitorService(Clock& clock = Clock::system());

    /// Sets the default targets and starts the hourly sweep.
    void initialize();
    void dispose();

    void recordMetric(const QString& operationName, std::chrono::microseconds duration,
                      const QVariantMap& metadata = {}, bool success = true);

    /// Awaits `operation`, records its time and returns its result; a failure is recorded unsuccessful and
    /// rethrown unchanged.
    template <typename T>
    QCoro::Task<T> recordTimedOperation(QString operationName, std::function<QCoro::Task<T>()> operation,
                                        QVariantMap metadata = {});
    template <typename T>
    T recordTimedSync(const QString& operationName, const std::function<T()>& action,
                      const QVariantMap& metadata = {});

    const QHash<QString, QList<PerformanceMetric>>& metrics() const { return m_metrics; }
    const QHash<QString, std::chrono::milliseconds>& targets() const { return m_targets; }
    /// Drops the measurements older than a day; the hourly sweep runs it.
    void cleanupOldMetrics();

private:
    void scheduleCleanup();

    Clock& m_clock;
    QHash<QString, QList<PerformanceMetric>> m_metrics;
    QHash<QString, std::chrono::milliseconds> m_targets;
    std::unique_ptr<ScheduledCall> m_cleanupTimer;
};

template <typename T>
QCoro::Task<T> PerformanceMonitorService::recordTimedOperation(QString operationName,
                                                               std::function<QCoro::Task<T>()> operation,
                                                               QVariantMap metadata) {
    const std::chrono::microseconds start = m_clock.monotonic();
    try {
        if constexpr (std::is_void_v<T>) {
            co_await operation();
            recordMetric(operationName, m_clock.monotonic() - start, metadata, true);
            co_return;
        } else {
            T result = co_await operation();
            recordMetric(operationName, m_clock.monotonic() - start, metadata, true);
            co_return result;
        }
    } catch (...) {
        recordMetric(operationName, m_clock.monotonic() - start, metadata, false);
        throw;
    }
}

template <typename T>
T PerformanceMonitorService::recordTimedSync(const QString& operationName, const std::function<T()>& action,
                                             const QVariantMap& metadata) {
    const std::chrono::microseconds start = m_clock.monotonic();
    try {
        if constexpr (std::is_void_v<T>) {
            action();
            recordMetric(operationName, m_clock.monotonic() - start, metadata, true);
        } else {
            T result = action();
            recordMetric(operationName, m_clock.monotonic() - start, metadata, true);
            return result;
        }
    } catch (...) {
        recordMetric(operationName, m_clock.monotonic() - start, metadata, false);
        throw;
    }
}
