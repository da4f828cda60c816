#pragma once

#include "platform/analytics/analytics_transport.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

/// Named app events sent to the app-events endpoint, with the advertiser-tracking choice on each event.
class AppEventsClient final : public QObject {
    Q_OBJECT

public:
    explicit AppEventsClient(AnalyticsEndpoint endpoint, QObject* parent = nullptr);

    AnalyticsTransport& transport() { return *m_transport; }
    void setAdvertiserTracking(bool trackingEnabled, bool identifierCollectionEnabled);
    bool isAdvertiserTrackingEnabled() const { return m_trackingEnabled; }

    /// Sends the event, empty values included; false when nothing was sent (no endpoint).
    bool logEvent(const QString& name, const QVariantMap& parameters);
    /// Events go out as they are logged, so nothing is held back; true when the endpoint is configured.
    bool flush();
    /// Forgets the user data the client keeps (the anonymous id sent with each event).
    void clearUserData();

private:
    AnalyticsTransport* m_transport;
    bool m_trackingEnabled = false;
    bool m_identifierCollectionEnabled = false;
    QString m_anonymousId;
};
