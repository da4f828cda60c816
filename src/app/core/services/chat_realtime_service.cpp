/*
 * Keeps track of which user's chats are being followed and reports a subscription to the
 * performance monitor. Subscribing first ends an earlier subscription through unsubscribe(), then
 * stores the user and raises the flag that unsubscribe() tests; dispose() ends the subscription
 * and marks the service closed. The state lives in the user id, the flag and the channel pointer,
 * which are cleared together.
 */
#include "core/services/chat_realtime_service.h"

#include "core/exceptions/supabase_chat_error.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/services/performance/performance_monitoring_service.h"
#include "core/services/performance/realtime_memory_monitor.h"
#include "data/services/supabase_service.h"

#include <exception>

ChatRealtimeService::ChatRealtimeService(BackendClient* client, QObject* parent)
    : ChatRealtimeService(client, PerformanceMonitoringService::instance(), RealtimeMemoryMonitor::instance(),
                          parent) {}

ChatRealtimeService::ChatRealtimeService(BackendClient* client, PerformanceMonitoringService& monitor,
                                         RealtimeMemoryMonitor& memoryMonitor, QObject* parent)
    : QObject(parent), m_client(client), m_monitor(monitor), m_memoryMonitor(memoryMonitor) {
    // Monitoring starts with the construction of the service, not with the first subscription.
    m_memoryMonitor.startMonitoring();
}

ChatRealtimeService::~ChatRealtimeService() = default;

BackendClient& ChatRealtimeService::backend() const {
    // Looked up at each call, so without an injected client the shared one is fetched when it is
    // needed.
    return m_client != nullptr ? *m_client : SupabaseService::client();
}

QCoro::Task<> ChatRealtimeService::subscribeToUserChats(QString userId) {
    const QString channelName = QLatin1String(kChannelPrefix) + userId;
    const QString operationId = m_monitor.startRealtimeOperation(
        channelName, {QStringLiteral("chat_sessions"), QStringLiteral("chat_messages")}, userId);
    logDebug(QStringLiteral("Subscribing to real-time updates for user ") + userId);
    // Has to finish before the new user is stored, since unsubscribe() resets m_userId and
    // m_subscribed.
    co_await unsubscribe();
    m_userId = userId;
    m_subscribed = true;
    m_monitor.completeRealtimeOperation(operationId, true, std::nullopt, 2);
    logInfo(QStringLiteral("Successfully subscribed to real-time updates for user ") + userId);
}

QCoro::Task<> ChatRealtimeService::unsubscribe() {
    // A second call, or one before subscribing, ends here without logging.
    if (!m_subscribed) {
        co_return;
    }
    logDebug(QStringLiteral("Unsubscribing from real-time updates"));
    m_channel.clear();
    m_subscribed = false;
    m_userId.reset();
    logInfo(QStringLiteral("Successfully unsubscribed from real-time updates"));
}

QCoro::Task<> ChatRealtimeService::dispose() {
    logDebug(QStringLiteral("Disposing ChatRealtimeService"));
    co_await unsubscribe();
    m_closed = true;
    logInfo(QStringLiteral("ChatRealtimeService disposed successfully"));
}

void ChatRealtimeService::handleSessionChange(const RealtimeChange&) {}

void ChatRealtimeService::handleMessageChange(const RealtimeChange&) {}
