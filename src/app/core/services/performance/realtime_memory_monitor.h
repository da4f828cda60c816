#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>

class PerformanceMonitoringService;

/// Would watch realtime subscriptions; memory monitoring runs only in debug builds of the app, which
/// this one never is, so it only says so.
class RealtimeMemoryMonitor {
public:
    static RealtimeMemoryMonitor& instance();
    explicit RealtimeMemoryMonitor(PerformanceMonitoringService& timing);

    void startMonitoring();

private:
    PerformanceMonitoringService& m_timing;
    QHash<QString, QVariantMap> m_subscriptionTrackers;
};
