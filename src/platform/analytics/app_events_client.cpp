/*
 * Builds one JSON body per app event and posts it at once, keeping only the tracking choices and
 * an anonymous id in memory between events.
 */
#include "platform/analytics/app_events_client.h"

#include "platform/analytics/analytics_json.h"

#include <QUuid>

AppEventsClient::AppEventsClient(AnalyticsEndpoint endpoint, QObject* parent)
    : QObject(parent), m_transport(new AnalyticsTransport(std::move(endpoint), this)) {}

void AppEventsClient::setAdvertiserTracking(bool trackingEnabled, bool identifierCollectionEnabled) {
    m_trackingEnabled = trackingEnabled;
    m_identifierCollectionEnabled = identifierCollectionEnabled;
}

bool AppEventsClient::logEvent(const QString& name, const QVariantMap& parameters) {
    // The id is made by the first event logged with identifier collection on and reused until
    // clearUserData(); the next such event then gets a new one.
    if (m_identifierCollectionEnabled && m_anonymousId.isEmpty()) {
        m_anonymousId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    QJsonObject body{{QStringLiteral("event"), name},
                     {QStringLiteral("params"), AnalyticsJson::fromParameters(parameters, false)},
                     {QStringLiteral("advertiser_tracking"), m_trackingEnabled}};
    if (m_identifierCollectionEnabled) {
        body.insert(QStringLiteral("anonymous_id"), m_anonymousId);
    }
    return m_transport->post(QStringLiteral("/events"), body);
}

bool AppEventsClient::flush() {
    return m_transport->isConfigured();
}

void AppEventsClient::clearUserData() {
    m_anonymousId.clear();
}
