#pragma once

#include "data/models/chat_history.h"
#include "data/models/cloud/cloud_chat_message.h"
#include "data/models/cloud/cloud_chat_session.h"
#include "data/models/community_post.h"
#include "data/models/unified_chat_message_model.h"
#include "shared/widgets/zuno_widget.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class BackendClient;
class Clock;
class QVBoxLayout;

/// One past chat read from the cloud history, read-only, with the ways on: "Proceed from here" loads it
/// into the chat engine and opens the chat screen; publishing builds a community post from it. The load
/// starts when the view is made and ends in the chat, an error text or the not-found text.
class ChatDetailView : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kMessageLimit = 1000;

    ChatDetailView(QString chatId, Clock& clock, QWidget* parent = nullptr);
    ~ChatDetailView() override;

    const QString& chatId() const { return m_chatId; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<CloudChatSession>& session() const { return m_session; }
    const std::optional<QList<CloudChatMessage>>& messages() const { return m_messages; }

    /// The loaded rows as chat messages, oldest first; empty before the load or without messages.
    QList<UnifiedChatMessageModel> displayMessages() const;

    /// A cloud row as a chat message: roles in any case, unknown ones as the assistant's; its error,
    /// model name and metadata; its completed attachment rows as cloud attachments at their public
    /// address on `client` (none without a client).
    static UnifiedChatMessageModel convertCloudMessageToUnified(const CloudChatMessage& message,
                                                                const BackendClient* client);
    /// The chat handed to the chat engine: public, the session's times (`now` without a session) and
    /// title ("Chat History" without one), the messages as given, no metadata.
    static ChatHistory historyToContinue(const QString& chatId,
                                         const std::optional<CloudChatSession>& session,
                                         const QList<UnifiedChatMessageModel>& messages, Timestamp now);
    /// The community post made from the messages; none without messages.
    static std::optional<CommunityPost> postFromMessages(const QList<UnifiedChatMessageModel>& messages);

    /// Loads the chat into the chat engine behind a progress dialog, then goes to the chat screen; a
    /// refusal shows an error toast and the view stays.
    QCoro::Task<> proceedFromHistory();
    /// Warns when there is nothing to publish; otherwise builds the post for the post-creation page.
    std::optional<CommunityPost> navigateToCreatePost();

protected:
    void applyTheme() override;

private:
    QCoro::Task<> loadChatHistory();
    QCoro::Task<> loadFromCloud();
    void buildContent();

    QString m_chatId;
    Clock& m_clock;
    std::optional<CloudChatSession> m_session;
    std::optional<QList<CloudChatMessage>> m_messages;
    bool m_loading = true;
    std::optional<QString> m_error;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
};
