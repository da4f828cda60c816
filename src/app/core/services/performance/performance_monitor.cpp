/*
 * Times a coroutine without a result, which the header's template cannot do because it stores the
 * awaited value.
 */
#include "core/services/performance/performance_monitor.h"

QCoro::Task<> PerformanceMonitor::recordTimedOperation(QString operationName,
                                                       std::function<QCoro::Task<>()> action,
                                                       QVariantMap metadata) {
    const std::chrono::microseconds started = monotonic();
    try {
        co_await action();
    } catch (...) {
        recordMetric(operationName, monotonic() - started, metadata, false);
        throw;
    }
    // Outside the `try`, so one run cannot be recorded twice.
    recordMetric(operationName, monotonic() - started, metadata, true);
}
