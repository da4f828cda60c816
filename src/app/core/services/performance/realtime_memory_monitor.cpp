/*
 * Ties the shared monitor to the shared timing service, which is constructed first and so outlives
 * the reference kept here; starting the monitor writes a debug line and nothing else.
 */
#include "core/services/performance/realtime_memory_monitor.h"

#include "core/helpers/log_helper.h"
#include "core/services/performance/performance_monitoring_service.h"

RealtimeMemoryMonitor& RealtimeMemoryMonitor::instance() {
    static RealtimeMemoryMonitor monitor(PerformanceMonitoringService::instance());
    return monitor;
}

RealtimeMemoryMonitor::RealtimeMemoryMonitor(PerformanceMonitoringService& timing) : m_timing(timing) {}

void RealtimeMemoryMonitor::startMonitoring() {
    logDebug(QStringLiteral("Memory monitoring is only available in debug mode"));
}
