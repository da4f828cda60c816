#pragma once

#include "data/models/chat_session_model.h"
#include "data/models/unified_chat_message_model.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <optional>

class BackendClient;
class PerformanceMonitoringService;
class RealtimeChannel;
class RealtimeMemoryMonitor;
struct RealtimeChange;

/// Follows the signed-in user's rows of `chat_sessions` and `chat_messages` through the backend's change
/// feed and publishes each change as a record or a deleted id. Nothing listens to the signals yet, so the
/// changes are only logged. UI thread only.
class ChatRealtimeService final : public QObject {
    Q_OBJECT

public:
    static constexpr char kChannelPrefix[] = "user_chats_";

    /// Without `client` the feed uses SupabaseService::client() at the moment it subscribes.
    explicit ChatRealtimeService(BackendClient* client = nullptr, QObject* parent = nullptr);
    ChatRealtimeService(BackendClient* client, PerformanceMonitoringService& monitor,
                        RealtimeMemoryMonitor& memoryMonitor, QObject* parent = nullptr);
    ~ChatRealtimeService() override;

    /// Opens the channel "user_chats_<userId>" with one listener per table, closing an earlier channel
    /// first, and returns once the server accepted the join. Throws NetworkError
    /// REALTIME_SUBSCRIPTION_FAILED when the channel cannot be set up or the server refuses or leaves
    /// the join unanswered; the channel then keeps trying to join. Later failures are logged.
    QCoro::Task<> subscribeToUserChats(QString userId);
    /// Leaves the current channel, if any; failures are logged and swallowed.
    QCoro::Task<> unsubscribe();
    /// Leaves the channel and stops publishing; failures are logged.
    QCoro::Task<> dispose();

    bool isSubscribed() const { return m_subscribed; }
    /// The user whose rows are followed, from the moment the join is sent (the channel joins again on its
    /// own after a refusal); nothing once the channel is left.
    const std::optional<QString>& subscribedUserId() const { return m_userId; }

Q_SIGNALS:
    void sessionUpdates(const ChatSessionModel& session);
    void messageUpdates(const UnifiedChatMessageModel& message);
    void sessionDeleted(const QString& sessionId);
    void messageDeleted(const QString& messageId);

private:
    BackendClient& backend() const;
    void handleSessionChange(const RealtimeChange& change);
    void handleMessageChange(const RealtimeChange& change);

    BackendClient* m_client = nullptr;
    PerformanceMonitoringService& m_monitor;
    QPointer<RealtimeChannel> m_channel;
    std::optional<QString> m_userId;
    bool m_subscribed = false;
    bool m_closed = false;
    QSet<QString> m_unreadableSessionIds;
    QSet<QString> m_unreadableMessageIds;
};
