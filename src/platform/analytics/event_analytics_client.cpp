/*
 * Posts events and user properties to separate paths of one endpoint, both behind a collection
 * switch that is read anew on each call.
 */
#include "platform/analytics/event_analytics_client.h"

#include "platform/analytics/analytics_json.h"

EventAnalyticsClient::EventAnalyticsClient(AnalyticsEndpoint endpoint, QObject* parent)
    : QObject(parent), m_transport(new AnalyticsTransport(std::move(endpoint), this)) {}

bool EventAnalyticsClient::logEvent(const QString& name, const QVariantMap& parameters) {
    if (!m_collectionEnabled) {
        return false;
    }
    // Parameters without a value are left out, so a map holding only null values still sends the
    // event, with an empty params object.
    return m_transport->post(QStringLiteral("/events"),
                             {{QStringLiteral("name"), name},
                              {QStringLiteral("params"), AnalyticsJson::fromParameters(parameters, true)}});
}

bool EventAnalyticsClient::setUserProperty(const QString& name, const QString& value) {
    if (!m_collectionEnabled) {
        return false;
    }
    return m_transport->post(QStringLiteral("/user_properties"),
                             {{QStringLiteral("name"), name}, {QStringLiteral("value"), value}});
}
