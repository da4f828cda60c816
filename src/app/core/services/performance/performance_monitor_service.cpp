/*
 * Files each reported duration under its operation name, and compares successful ones with that
 * name's target. `initialize()` has to run first for targets and the repeating sweep to exist;
 * without it, measurements are stored but nothing is compared. Timestamps come from the clock's
 * `now()`, and the sweep judges age by them, not by the durations.
 */
#include "core/services/performance/performance_monitor_service.h"

#include "core/helpers/log_helper.h"

namespace {

using std::chrono::milliseconds;

// Truncates for the log texts only; comparisons use the full microsecond value.
qint64 wholeMs(std::chrono::microseconds duration) {
    return std::chrono::duration_cast<milliseconds>(duration).count();
}

}  // namespace

PerformanceMonitorService::PerformanceMonitorService(Clock& clock) : m_clock(clock) {}

void PerformanceMonitorService::initialize() {
    m_targets.insert(QStringLiteral("transcription_save"), milliseconds(50));
    m_targets.insert(QStringLiteral("transcription_load"), milliseconds(75));
    m_targets.insert(QStringLiteral("transcription_search"), milliseconds(200));
    m_targets.insert(QStringLiteral("transcription_get_by_id"), milliseconds(25));
    m_targets.insert(QStringLiteral("transcription_batch_load"), milliseconds(100));
    m_targets.insert(QStringLiteral("audio_compression"), milliseconds(5000));
    m_targets.insert(QStringLiteral("audio_recording_start"), milliseconds(500));
    m_targets.insert(QStringLiteral("audio_recording_stop"), milliseconds(2000));
    m_targets.insert(QStringLiteral("cache_access"), milliseconds(5));
    m_targets.insert(QStringLiteral("binary_serialization"), milliseconds(30));
    m_targets.insert(QStringLiteral("binary_deserialization"), milliseconds(15));
    scheduleCleanup();
    logInfo(QStringLiteral("PerformanceMonitorService: Initialized with performance monitoring"));
}

// Each sweep books the next one, so the chain goes on until the held call is given up.
void PerformanceMonitorService::scheduleCleanup() {
    m_cleanupTimer = m_clock.schedule(kCleanupInterval, [this] {
        cleanupOldMetrics();
        scheduleCleanup();
    });
}

void PerformanceMonitorService::dispose() {
    m_cleanupTimer.reset();
    m_metrics.clear();
    m_targets.clear();
    logInfo(QStringLiteral("PerformanceMonitorService: Disposed successfully"));
}

void PerformanceMonitorService::recordMetric(const QString& operationName, std::chrono::microseconds duration,
                                             const QVariantMap& metadata, bool success) {
    // `operator[]` creates an empty list the first time a name is seen.
    QList<PerformanceMetric>& queue = m_metrics[operationName];
    queue.append({operationName, duration, m_clock.now(), metadata, success});
    // The newest is at the end, so the 101st measurement of a name pushes out its oldest.
    while (queue.size() > kMaxMetricsPerName) {
        queue.removeFirst();
    }
    const auto target = m_targets.constFind(operationName);
    // Failed runs are kept above but not judged: their duration says nothing about how fast the
    // operation is.
    if (target == m_targets.constEnd() || !success) {
        return;
    }
    // The units are converted before comparing, so 50,400 µs is over a 50 ms target although both
    // print as 50ms; exactly 50,000 µs is within it.
    if (duration > *target) {
        logWarning(
            QStringLiteral("PerformanceMonitorService: Operation \"%1\" took %2ms, exceeding target of %3ms")
                .arg(operationName)
                .arg(wholeMs(duration))
                .arg(target->count()));
    } else {
        logInfo(QStringLiteral("PerformanceMonitorService: Operation \"%1\" completed in %2ms (target: %3ms)")
                    .arg(operationName)
                    .arg(wholeMs(duration))
                    .arg(target->count()));
    }
}

void PerformanceMonitorService::cleanupOldMetrics() {
    const Timestamp cutoff =
        m_clock.now() + (-std::chrono::duration_cast<std::chrono::microseconds>(kMaxMetricAge));
    int removed = 0;
    // Only list entries go; a name whose measurements have all expired stays in the hash with an
    // empty list. An entry exactly as old as the limit is kept.
    for (auto it = m_metrics.begin(); it != m_metrics.end(); ++it) {
        removed += static_cast<int>(
            it->removeIf([&](const PerformanceMetric& metric) { return metric.timestamp < cutoff; }));
    }
    if (removed > 0) {
        logInfo(
            QStringLiteral("PerformanceMonitorService: Cleaned up %1 old performance metrics").arg(removed));
    }
}
