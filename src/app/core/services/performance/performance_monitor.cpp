#include "core/services/performance/performance_monitor.h"

QCoro::Task<> PerformanceMonitor::recordTimedOperation(QString operationName,
                                                       std::function<QCoro::Task<>()> action,
                                                       QVariantMap metadata) {
    const auto started = std::chrono::steady_clock::now();
    try {
        co_await action();
    } catch (...) {
        recordMetric(operationName, elapsedSince(started), metadata, false);
        throw;
    }
    recordMetric(operationName, elapsedSince(started), metadata, true);
}
