/*
 * Hands out one process-wide object, built on first use, whose constructor only makes the timing
 * service exist first.
 */
#include "core/services/performance/database_query_optimizer.h"

#include "core/services/performance/performance_monitoring_service.h"

DatabaseQueryOptimizer& DatabaseQueryOptimizer::instance() {
    static DatabaseQueryOptimizer optimizer;
    return optimizer;
}

DatabaseQueryOptimizer::DatabaseQueryOptimizer() {
    PerformanceMonitoringService::instance();
}
