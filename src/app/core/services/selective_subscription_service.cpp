#include "core/services/selective_subscription_service.h"

#include "core/helpers/log_helper.h"

SelectiveSubscriptionService::SelectiveSubscriptionService(QObject* parent) : QObject(parent) {}

SelectiveSubscriptionService::~SelectiveSubscriptionService() = default;

QCoro::Task<> SelectiveSubscriptionService::initialize(QString userId) {
    logDebug(QStringLiteral("Initializing SelectiveSubscriptionService for user ") + userId);
    logInfo(QStringLiteral("SelectiveSubscriptionService initialized for user ") + userId);
    co_return;
}

QCoro::Task<> SelectiveSubscriptionService::unsubscribeFromSession(QString sessionId) {
    if (!m_sessionChannels.contains(sessionId)) {
        logDebug(QStringLiteral("Not subscribed to session ") + sessionId);
        co_return;
    }
    logDebug(QStringLiteral("Unsubscribing from session ") + sessionId);
    m_sessionChannels.remove(sessionId);
    m_subscribedSessions.remove(sessionId);
    logInfo(QStringLiteral("Successfully unsubscribed from session ") + sessionId);
}

QCoro::Task<> SelectiveSubscriptionService::unsubscribeFromAll() {
    logDebug(QStringLiteral("Unsubscribing from all sessions"));
    const QSet<QString> sessions = m_subscribedSessions;
    for (const QString& sessionId : sessions) {
        co_await unsubscribeFromSession(sessionId);
    }
    logInfo(QStringLiteral("Unsubscribed from all sessions"));
}

QCoro::Task<> SelectiveSubscriptionService::dispose() {
    logDebug(QStringLiteral("Disposing SelectiveSubscriptionService"));
    co_await unsubscribeFromAll();
    m_closed = true;
    logInfo(QStringLiteral("SelectiveSubscriptionService disposed successfully"));
}
