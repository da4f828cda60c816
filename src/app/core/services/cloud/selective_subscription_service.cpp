/*
 * Keeps two parallel records of single-chat subscriptions, a hash of channels and a set of session
 * ids, and takes entries out of both together. Control runs downwards: dispose awaits
 * unsubscribeFromAll, which awaits unsubscribeFromSession for one id after another. The three
 * leaving operations log their failures instead of passing them on, while initialize logs and then
 * throws.
 */
#include "core/services/cloud/selective_subscription_service.h"

#include "core/errors/detached_task.h"
#include "core/exceptions/supabase_chat_error.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "platform/backend/realtime_channel.h"

#include <exception>

SelectiveSubscriptionService::SelectiveSubscriptionService(QObject* parent) : QObject(parent) {}

SelectiveSubscriptionService::~SelectiveSubscriptionService() = default;

QCoro::Task<> SelectiveSubscriptionService::initialize(QString userId) {
    try {
        logDebug(QStringLiteral("Initializing SelectiveSubscriptionService for user ") + userId);
        logInfo(QStringLiteral("SelectiveSubscriptionService initialized for user ") + userId);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        logError(QStringLiteral("Failed to initialize SelectiveSubscriptionService: ") +
                 exceptionText(failure));
        // Thrown inside a coroutine, so the error is stored in the task and reaches whoever awaits
        // it.
        throw NetworkError(QStringLiteral("Failed to initialize selective subscription service"),
                           QStringLiteral("INITIALIZATION_FAILED"), failure);
    }
    co_return;
}

QCoro::Task<> SelectiveSubscriptionService::unsubscribeFromSession(QString sessionId) {
    try {
        const auto found = m_sessionChannels.constFind(sessionId);
        if (found == m_sessionChannels.constEnd()) {
            logDebug(QStringLiteral("Not subscribed to session ") + sessionId);
            co_return;
        }
        logDebug(QStringLiteral("Unsubscribing from session ") + sessionId);
        // The QPointer is null once the channel object has been destroyed; the entry is still
        // dropped below. The leave request is detached, so both records are cleared without
        // waiting for its result.
        if (RealtimeChannel* channel = found->data()) {
            detach(channel->unsubscribe());
        }
        m_sessionChannels.remove(sessionId);
        m_subscribedSessions.remove(sessionId);
        logInfo(QStringLiteral("Successfully unsubscribed from session ") + sessionId);
    } catch (...) {
        logError(QStringLiteral("Failed to unsubscribe from session ") + sessionId + QStringLiteral(": ") +
                 exceptionText(std::current_exception()));
    }
}

QCoro::Task<> SelectiveSubscriptionService::unsubscribeFromAll() {
    QPointer<SelectiveSubscriptionService> self(this);
    try {
        logDebug(QStringLiteral("Unsubscribing from all sessions"));
        // Iterates over a copy, because unsubscribeFromSession removes ids from
        // m_subscribedSessions while the loop runs.
        const QSet<QString> sessions = m_subscribedSessions;
        for (const QString& sessionId : sessions) {
            QCoro::Task<> leaving = unsubscribeFromSession(sessionId);
            co_await std::move(leaving);
            // The service may be destroyed during the await, so the loop must stop before it calls
            // a member again.
            if (!self) {
                co_return;
            }
        }
        logInfo(QStringLiteral("Unsubscribed from all sessions"));
    } catch (...) {
        logError(QStringLiteral("Failed to unsubscribe from all sessions: ") +
                 exceptionText(std::current_exception()));
    }
}

QCoro::Task<> SelectiveSubscriptionService::dispose() {
    QPointer<SelectiveSubscriptionService> self(this);
    try {
        logDebug(QStringLiteral("Disposing SelectiveSubscriptionService"));
        QCoro::Task<> leavingAll = unsubscribeFromAll();
        co_await std::move(leavingAll);
        // The QPointer lives in the coroutine frame and can be tested even when the service itself
        // is gone.
        if (!self) {
            co_return;
        }
        logInfo(QStringLiteral("SelectiveSubscriptionService disposed successfully"));
    } catch (...) {
        logError(QStringLiteral("Failed to dispose SelectiveSubscriptionService: ") +
                 exceptionText(std::current_exception()));
    }
}
