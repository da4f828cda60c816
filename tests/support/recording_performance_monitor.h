/*
 * Stores each reported metric, successful or not, in call order and hands the metrics back whole
 * or filtered by name. The list grows until clear() is called.
 */
#pragma once

#include "core/services/performance/performance_monitor.h"

#include <QList>
#include <QString>
#include <QVariantMap>

/// Keeps every metric it is given, in order, so tests can read what a service reported.
class RecordingPerformanceMonitor final : public PerformanceMonitor {
public:
    struct Metric {
        QString name;
        std::chrono::microseconds duration;
        QVariantMap metadata;
        bool success;
    };

    void recordMetric(const QString& operationName, std::chrono::microseconds duration,
                      const QVariantMap& metadata, bool success) override {
        m_metrics.append({operationName, duration, metadata, success});
    }

    // The reference follows later recordings and clear(), while named() returns copies that stay
    // as they were, or an empty list when nothing matches.
    const QList<Metric>& metrics() const { return m_metrics; }
    QList<Metric> named(const QString& name) const {
        QList<Metric> found;
        for (const Metric& metric : m_metrics) {
            if (metric.name == name) {
                found.append(metric);
            }
        }
        return found;
    }
    void clear() { m_metrics.clear(); }

private:
    QList<Metric> m_metrics;
};
