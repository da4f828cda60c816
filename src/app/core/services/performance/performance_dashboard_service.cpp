/*
 * The first call to `instance()` constructs the three services in turn; because each is complete
 * before the dashboard itself is, each is also destroyed after it at exit.
 */
#include "core/services/performance/performance_dashboard_service.h"

#include "core/services/performance/database_query_optimizer.h"
#include "core/services/performance/performance_monitoring_service.h"
#include "core/services/performance/realtime_memory_monitor.h"

PerformanceDashboardService& PerformanceDashboardService::instance() {
    static PerformanceDashboardService dashboard;
    return dashboard;
}

PerformanceDashboardService::PerformanceDashboardService() {
    PerformanceMonitoringService::instance();
    RealtimeMemoryMonitor::instance();
    DatabaseQueryOptimizer::instance();
}
