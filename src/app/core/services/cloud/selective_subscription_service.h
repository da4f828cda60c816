#pragma once

#include "data/models/chat_session_model.h"
#include "data/models/unified_chat_message_model.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoroTask>

class RealtimeChannel;

/// A registry of channels that would follow single chat sessions. Nothing registers a session, so the
/// registry stays empty and the signals never fire; the operations only tidy up what it holds.
/// UI thread only.
class SelectiveSubscriptionService final : public QObject {
    Q_OBJECT

public:
    explicit SelectiveSubscriptionService(QObject* parent = nullptr);
    ~SelectiveSubscriptionService() override;

    /// Prepares the registry for `userId`; only logs. Would throw NetworkError INITIALIZATION_FAILED.
    QCoro::Task<> initialize(QString userId);
    /// Leaves the channel of `sessionId` and forgets it; an unknown id is only logged.
    QCoro::Task<> unsubscribeFromSession(QString sessionId);
    /// Leaves every registered session's channel; failures are logged.
    QCoro::Task<> unsubscribeFromAll();
    /// Leaves every channel; failures are logged.
    QCoro::Task<> dispose();

    int subscribedSessionCount() const { return static_cast<int>(m_subscribedSessions.size()); }

Q_SIGNALS:
    void sessionUpdates(const ChatSessionModel& session);
    void messageUpdates(const UnifiedChatMessageModel& message);
    void sessionDeleted(const QString& sessionId);
    void messageDeleted(const QString& messageId);

private:
    QHash<QString, QPointer<RealtimeChannel>> m_sessionChannels;
    QSet<QString> m_subscribedSessions;
};
