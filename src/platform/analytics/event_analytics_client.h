#pragma once

#include "platform/analytics/analytics_transport.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

/// Named events with parameters and user properties, sent to the event-analytics endpoint while
/// collection is on.
class EventAnalyticsClient final : public QObject {
    Q_OBJECT

public:
    explicit EventAnalyticsClient(AnalyticsEndpoint endpoint, QObject* parent = nullptr);

    AnalyticsTransport& transport() { return *m_transport; }
    void setCollectionEnabled(bool enabled) { m_collectionEnabled = enabled; }
    bool isCollectionEnabled() const { return m_collectionEnabled; }

    /// Sends the event; false when nothing was sent (collection off or no endpoint).
    bool logEvent(const QString& name, const QVariantMap& parameters);
    /// Sends one user property; false when nothing was sent.
    bool setUserProperty(const QString& name, const QString& value);

private:
    AnalyticsTransport* m_transport;
    bool m_collectionEnabled = true;
};
