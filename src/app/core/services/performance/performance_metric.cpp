/*
 * Turns one metric into a flat JSON object, with the duration cut to whole milliseconds, so 1,900
 * µs is written as 1.
 */
#include "core/services/performance/performance_metric.h"

QJsonObject PerformanceMetric::toJson() const {
    return {{QStringLiteral("operationName"), operationName},
            {QStringLiteral("durationMs"), durationMs()},
            {QStringLiteral("timestamp"), timestamp.toIso8601()},
            {QStringLiteral("metadata"), QJsonObject::fromVariantMap(metadata)},
            {QStringLiteral("success"), success}};
}
