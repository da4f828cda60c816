#pragma once

#include "platform/analytics/analytics_transport.h"
#include "platform/analytics/crash_report.h"

#include <QObject>

/// Error records sent to the crash-reporting endpoint while collection is on.
class CrashReportingClient final : public QObject {
    Q_OBJECT

public:
    explicit CrashReportingClient(AnalyticsEndpoint endpoint, QObject* parent = nullptr);

    AnalyticsTransport& transport() { return *m_transport; }
    void setCollectionEnabled(bool enabled) { m_collectionEnabled = enabled; }
    bool isCollectionEnabled() const { return m_collectionEnabled; }

    /// Sends the record; false when nothing was sent (collection off or no endpoint).
    bool recordError(const CrashReport& report);

private:
    AnalyticsTransport* m_transport;
    bool m_collectionEnabled = true;
};
