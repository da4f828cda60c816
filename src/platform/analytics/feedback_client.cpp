/*
 * Posts a user's message together with its context, leaving out context entries that have no
 * value.
 */
#include "platform/analytics/feedback_client.h"

#include "platform/analytics/analytics_json.h"

FeedbackClient::FeedbackClient(AnalyticsEndpoint endpoint, QObject* parent)
    : QObject(parent), m_transport(new AnalyticsTransport(std::move(endpoint), this)) {}

bool FeedbackClient::submit(const QString& message, const QVariantMap& context) {
    // The trimmed text serves this test only; a message that passes goes out with its outer spaces
    // intact.
    if (message.trimmed().isEmpty()) {
        return false;
    }
    return m_transport->post(QStringLiteral("/feedback"),
                             {{QStringLiteral("message"), message},
                              {QStringLiteral("context"), AnalyticsJson::fromParameters(context, true)}});
}
