#pragma once

#include "platform/analytics/analytics_transport.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

/// In-app feedback: a user's message with optional context, sent to the feedback endpoint.
class FeedbackClient final : public QObject {
    Q_OBJECT

public:
    explicit FeedbackClient(AnalyticsEndpoint endpoint, QObject* parent = nullptr);

    AnalyticsTransport& transport() { return *m_transport; }
    bool isConfigured() const { return m_transport->isConfigured(); }
    /// Sends the feedback; false when nothing was sent (no endpoint, or an empty message).
    bool submit(const QString& message, const QVariantMap& context = {});

private:
    AnalyticsTransport* m_transport;
};
