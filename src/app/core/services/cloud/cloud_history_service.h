#pragma once

#include "data/models/cloud/cloud_chat_message.h"
#include "data/models/cloud/cloud_chat_session.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <memory>
#include <optional>

class BackendClient;
class CloudAttachmentManager;
class Clock;

/// One message of a chat as the chat engine hands it over for the cloud history.
struct CloudMessageToSave {
    /// "user" or "assistant".
    QString role;
    QString content;
    /// The chat engine's chat id, which is the id of the chat's `chat_sessions` row.
    QString sessionId;
    std::optional<QString> systemPrompt;
    std::optional<QString> modelId;
    std::optional<QString> modelName;
    std::optional<QString> modelProvider;
    QJsonObject metadata;
    /// Paths of local files to upload in the background with the message.
    QStringList files;
};

/// The live writer and reader of the signed-in user's cloud chat history: `chat_sessions`,
/// `chat_messages` and, through the background uploader, `chat_attachments`. Every request is filtered
/// by the signed-in user; without one nothing is sent.
class CloudHistoryService {
public:
    CloudHistoryService(BackendClient& client, std::shared_ptr<CloudAttachmentManager> uploader,
                        const Clock& clock);

    /// Stores the message, creating the chat's session row first when it has none (an existing row keeps
    /// its title), and queues its files for upload. Returns the stored row without attachments. Logs
    /// and throws every failure: GeneralException when signed out, BackendException when the backend
    /// refuses (also for a chat of another user), JsonReadError for an unreadable answer.
    QCoro::Task<CloudChatMessage> saveMessage(CloudMessageToSave message);
    /// The user's 100 most recently active sessions, latest first; a row that cannot be read is left
    /// out. Logs and throws GeneralException when signed out, BackendException when the read fails.
    QCoro::Task<QList<CloudChatSession>> getSessions();
    /// The newest `limit` messages of the session with their attachment rows, newest first. Logs and
    /// throws GeneralException when signed out, BackendException or JsonReadError when the read fails.
    QCoro::Task<QList<CloudChatMessage>> getMessages(QString sessionId, int limit);
    /// The user's session `sessionId`; nothing when it is unknown, another user's, or the read fails
    /// (also when signed out).
    QCoro::Task<std::optional<CloudChatSession>> getSession(QString sessionId);
    /// The user's sessions among `sessionIds`, in no particular order; ids of no session of the user are
    /// passed over. Logs and throws GeneralException when signed out, BackendException when the read
    /// fails.
    QCoro::Task<QList<CloudChatSession>> getSessionsWithIds(QStringList sessionIds);
    /// Deletes the user's session `sessionId` with its messages and attachment rows, then removes the
    /// session's stored files; files that cannot be removed are logged and left behind. An unknown id, or
    /// one of another user, deletes nothing and succeeds. Logs and throws GeneralException when signed
    /// out, BackendException when the backend refuses.
    QCoro::Task<> deleteSession(QString sessionId);

private:
    QPointer<BackendClient> m_client;
    std::shared_ptr<CloudAttachmentManager> m_uploader;
    const Clock& m_clock;
};
