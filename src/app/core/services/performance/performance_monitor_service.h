#pragma once

#include "core/services/performance/performance_metric.h"
#include "core/services/performance/performance_monitor.h"
#include "platform/time/clock.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

/// Times operations wrapped in one call, keeps the recent measurements per name and compares them with
/// per-operation targets. An hourly sweep drops measurements older than a day. UI thread only.
class PerformanceMonitorService : public PerformanceMonitor {
public:
    static constexpr int kMaxMetricsPerName = 100;
    static constexpr std::chrono::hours kCleanupInterval{1};
    static constexpr std::chrono::hours kMaxMetricAge{24};

    explicit PerformanceMonitorService(Clock& clock = Clock::system());

    /// Sets the default targets and starts the hourly sweep.
    void initialize();
    void dispose();

    void recordMetric(const QString& operationName, std::chrono::microseconds duration,
                      const QVariantMap& metadata = {}, bool success = true) override;

    const QHash<QString, QList<PerformanceMetric>>& metrics() const { return m_metrics; }
    const QHash<QString, std::chrono::milliseconds>& targets() const { return m_targets; }
    /// Drops the measurements older than a day; the hourly sweep runs it.
    void cleanupOldMetrics();

protected:
    std::chrono::microseconds monotonic() const override { return m_clock.monotonic(); }

private:
    void scheduleCleanup();

    Clock& m_clock;
    QHash<QString, QList<PerformanceMetric>> m_metrics;
    QHash<QString, std::chrono::milliseconds> m_targets;
    std::unique_ptr<ScheduledCall> m_cleanupTimer;
};
