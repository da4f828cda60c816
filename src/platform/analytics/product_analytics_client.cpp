/*
 * Posts captured events under a random anonymous id that lives as long as the client object or
 * until reset(). Screens and lifecycle events are all turned into capture() calls, which need the
 * transport that setup() creates.
 */
#include "platform/analytics/product_analytics_client.h"

#include "platform/analytics/analytics_json.h"

#include <QGuiApplication>
#include <QUuid>

namespace {

QString newDistinctId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

}  // namespace

ProductAnalyticsClient::ProductAnalyticsClient(QObject* parent)
    : QObject(parent), m_distinctId(newDistinctId()) {}

void ProductAnalyticsClient::setup(const ProductAnalyticsConfig& config) {
    // Requests still under way on the old transport no longer report an end, and pointers taken
    // earlier from transport() become invalid.
    delete m_transport;
    m_config = config;
    m_transport = new AnalyticsTransport(config.endpoint, this);
    if (config.captureApplicationLifecycleEvents) {
        // Needs both the new config and the new transport in place, because recordLifecycleEvent()
        // reads the first and capture() posts through the second.
        recordLifecycleEvent(QStringLiteral("Application Opened"));
        watchApplicationState();
    }
}

bool ProductAnalyticsClient::capture(const QString& event, const QVariantMap& properties) {
    if (m_transport == nullptr) {
        return false;
    }
    return m_transport->post(QStringLiteral("/capture"), {{QStringLiteral("event"), event},
                                                          {QStringLiteral("distinct_id"), m_distinctId},
                                                          {QStringLiteral("properties"),
                                                           AnalyticsJson::fromParameters(properties, true)}});
}

bool ProductAnalyticsClient::screen(const QString& screenName) {
    return capture(QStringLiteral("$screen"), {{QStringLiteral("$screen_name"), screenName}});
}

void ProductAnalyticsClient::reset() {
    m_distinctId = newDistinctId();
}

bool ProductAnalyticsClient::recordLifecycleEvent(const QString& event) {
    // Checked for each event, since the state connection outlives a second setup() that turns
    // lifecycle capture off.
    if (!m_config.captureApplicationLifecycleEvents) {
        return false;
    }
    return capture(event);
}

void ProductAnalyticsClient::watchApplicationState() {
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // The flag keeps a repeated setup() from connecting twice, which would record each change
    // twice. Without a GUI application it stays unset, so a later setup() can try again.
    if (m_watchingState || application == nullptr) {
        return;
    }
    m_watchingState = true;
    connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            recordLifecycleEvent(QStringLiteral("Application Became Active"));
        } else if (state == Qt::ApplicationInactive || state == Qt::ApplicationHidden) {
            recordLifecycleEvent(QStringLiteral("Application Backgrounded"));
        }
    });
}
