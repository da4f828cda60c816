/*
 * Stores, reads and deletes the signed-in user's chats as coroutines over the backend's tables.
 * Each method takes a local client pointer, checks the sign-in, sends queries limited to that
 * user's id and turns the returned rows into models. saveMessage writes the chat row, then the
 * message row, and then hands the files to the uploader without waiting for them. deleteSession
 * collects the stored file paths before it deletes the rows. Errors are logged and rethrown,
 * except that getSession answers them with nothing and deleteSession only warns about files it
 * could not remove.
 */
#include "core/services/cloud/cloud_history_service.h"

#include "core/helpers/log_helper.h"
#include "core/services/cloud/cloud_attachment_manager.h"
#include "core/services/cloud/cloud_backend_access.h"
#include "data/models/chat_history.h"
#include "data/models/unified_chat_message_model.h"
#include "platform/backend/backend_client.h"
#include "platform/time/clock.h"

#include <QHash>
#include <QJsonArray>

#include <exception>
#include <utility>

namespace {

const QString kChatSessionsTable = QStringLiteral("chat_sessions");
const QString kChatMessagesTable = QStringLiteral("chat_messages");
// Must stay the same bucket that CloudAttachmentManager stores thumbnails in, or deleting a chat
// would leave them behind.
const QString kSessionThumbnailsBucket = QStringLiteral("chat-thumbnails");
// Both the number of chats getSessions asks for and the number of ids getSessionsWithIds puts in
// one request.
constexpr int kHistorySessionLimit = 100;

// The session rows that read; one damaged row must not hide the user's other chats.
QList<CloudChatSession> readableSessions(const QJsonArray& rows) {
    QList<CloudChatSession> sessions;
    sessions.reserve(rows.size());
    for (const QJsonValue& row : rows) {
        // The handler sits inside the loop, so a row that throws is dropped and the next one is
        // still read. The result can therefore be shorter than rows.
        try {
            sessions.append(CloudChatSession::fromJson(row.toObject()));
        } catch (const std::exception& error) {
            // Going through QVariant prints a numeric id as well, where QJsonValue::toString()
            // would give an empty string.
            logWarning(QStringLiteral("CloudHistoryService: Skipped unreadable session ") +
                       row.toObject().value(u"id").toVariant().toString() + QStringLiteral(": ") +
                       QString::fromUtf8(error.what()));
        }
    }
    return sessions;
}

// The stored objects of the attachment rows embedded in `messages`, by bucket.
QHash<QString, QStringList> sessionObjectPaths(const QJsonArray& messages) {
    // An attachment with path "a" in bucket "b" and thumbnail "t" adds "a" under "b" and "t" under
    // the thumbnail bucket. A message without an attachments array adds nothing.
    QHash<QString, QStringList> paths;
    for (const QJsonValue& message : messages) {
        for (const QJsonValue& value : message.toObject().value(u"attachments").toArray()) {
            const QJsonObject attachment = value.toObject();
            const QString storagePath = attachment.value(u"storage_path").toString();
            // A null or absent path reads as an empty string, and such an entry must not reach the
            // removal request.
            if (!storagePath.isEmpty()) {
                paths[attachment.value(u"storage_bucket").toString()].append(storagePath);
            }
            const QString thumbnailPath = attachment.value(u"thumbnail_path").toString();
            if (!thumbnailPath.isEmpty()) {
                // The row names a bucket only for the main file, so the thumbnail's comes from the
                // constant.
                paths[kSessionThumbnailsBucket].append(thumbnailPath);
            }
        }
    }
    return paths;
}

// The title a new chat's row starts with: the name the chat gets on the device from its first user text.
QString newSessionTitle(const CloudMessageToSave& message, const Clock& clock) {
    QList<UnifiedChatMessageModel> messages;
    // Any other role leaves the list empty, and the name then has only the current time to go by.
    if (message.role == QStringLiteral("user")) {
        messages.append(UnifiedChatMessageModel::fromUser(message.content, {}, std::nullopt, clock));
    }
    return ChatHistory::nameFromMessages(messages, clock.now());
}

// Sends an explicit null for an absent value, while a text that is present but empty stays an
// empty string.
QJsonValue nullableHistoryText(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// Call only from inside a catch handler: elsewhere there is no current exception, and
// loggableErrorText would rethrow a null pointer.
QString historyErrorText() {
    return loggableErrorText(std::current_exception());
}

}  // namespace

CloudHistoryService::CloudHistoryService(BackendClient& client,
                                         std::shared_ptr<CloudAttachmentManager> uploader, const Clock& clock)
    : m_client(&client), m_uploader(std::move(uploader)), m_clock(clock) {}

// The coroutines below copy what they need before their first suspension and never touch `this` after
// it: the container may drop the service while a request is on its way.

QCoro::Task<CloudChatMessage> CloudHistoryService::saveMessage(CloudMessageToSave message) {
    const QPointer<BackendClient> client = m_client;
    // This share keeps the uploader alive until the files are queued, even if the service is
    // dropped during a request.
    const std::shared_ptr<CloudAttachmentManager> uploader = m_uploader;
    try {
        logInfo(QStringLiteral("CloudHistoryService: Saving message (role: ") + message.role +
                QStringLiteral(", session: ") + message.sessionId + u')');
        const QString userId = requireSignedInUserId(client);

        // The chat's row comes first: a message may only be placed in a chat row of its author. The schema
        // counts each stored message towards its chat and moves the chat's last activity.
        QJsonObject newSession;
        newSession.insert(QStringLiteral("id"), message.sessionId);
        newSession.insert(QStringLiteral("user_id"), userId);
        // Reads m_clock, which is allowed only because nothing has been awaited yet.
        newSession.insert(QStringLiteral("title"), newSessionTitle(message, m_clock));
        BackendQuery sessionRow = client->from(kChatSessionsTable);
        // A chat row that already exists is left as it is, so the title set by the chat's first
        // saved message survives later saves.
        sessionRow.upsert(newSession, UpsertResolution::ignoreDuplicates);
        const BackendResult<QJsonArray> sessionStored = co_await sessionRow.execute();
        // Only the throw matters here: the message must not be sent if the chat row could not be
        // stored.
        backendValueOrThrow(sessionStored);

        QJsonObject row;
        row.insert(QStringLiteral("session_id"), message.sessionId);
        row.insert(QStringLiteral("user_id"), userId);
        row.insert(QStringLiteral("role"), message.role);
        row.insert(QStringLiteral("content"), message.content);
        row.insert(QStringLiteral("system_prompt"), nullableHistoryText(message.systemPrompt));
        row.insert(QStringLiteral("model_id"), nullableHistoryText(message.modelId));
        row.insert(QStringLiteral("model_name"), nullableHistoryText(message.modelName));
        row.insert(QStringLiteral("model_provider"), nullableHistoryText(message.modelProvider));
        row.insert(QStringLiteral("metadata"), message.metadata);
        row.insert(QStringLiteral("enhancement_config"), QJsonValue::Null);
        row.insert(QStringLiteral("is_enhanced"), false);
        requireSignedInUserId(client);  // the client may have gone, or its user signed out, meanwhile
        BackendQuery insert = client->from(kChatMessagesTable);
        // Asks for the stored row back, since the backend assigns the message id that the
        // attachments refer to.
        insert.insert(row).select();
        const BackendResult<QJsonObject> inserted = co_await insert.single();
        QJsonObject stored = backendValueOrThrow(inserted);
        const QString messageId = stored.value(u"id").toString();

        // Files are queued only after the message is stored, because each attachment row carries
        // its id. The uploads run later, and their failures do not reach this caller.
        if (!message.files.isEmpty()) {
            logInfo(QStringLiteral("CloudHistoryService: Queuing %1 attachments for background upload")
                        .arg(message.files.size()));
            // Every role but "user" counts as generated, so files of an "assistant" message are
            // marked aiGenerated.
            const AttachmentSource source = message.role == QStringLiteral("user")
                                                ? AttachmentSource::userUpload
                                                : AttachmentSource::aiGenerated;
            for (const QString& file : message.files) {
                uploader->queueAttachmentUpload(file, messageId, source,
                                                CloudAttachmentManager::determineAttachmentType(file));
            }
        }

        logInfo(QStringLiteral("CloudHistoryService: Message saved successfully: ") + messageId);
        // The insert returns no attachments, and the uploads have yet to run. The empty array
        // gives the row the same key that getMessages obtains from its embedded select.
        stored.insert(QStringLiteral("attachments"), QJsonArray());
        co_return CloudChatMessage::fromJson(stored);
    } catch (...) {
        // If the message insert fails, the chat row stays. Saving again is fine, as the upsert
        // then skips it.
        logError(QStringLiteral("CloudHistoryService: Failed to save message: ") + historyErrorText());
        throw;
    }
}

// Returns the most recently active chats first, up to the limit. Chats without a last activity
// come after the others.
QCoro::Task<QList<CloudChatSession>> CloudHistoryService::getSessions() {
    const QPointer<BackendClient> client = m_client;
    try {
        logInfo(QStringLiteral(
                    "CloudHistoryService: Loading sessions (limit: %1, offset: 0, favoritesOnly: false)")
                    .arg(kHistorySessionLimit));
        const QString userId = requireSignedInUserId(client);
        BackendQuery query = client->from(kChatSessionsTable);
        // The range includes both ends, so a limit of 100 asks for rows 0 to 99.
        query.select()
            .eq(QStringLiteral("user_id"), userId)
            .orderDescendingNullsLast(QStringLiteral("last_message_at"))
            .range(0, kHistorySessionLimit - 1);
        const BackendResult<QJsonArray> read = co_await query.execute();
        const QJsonArray rows = backendValueOrThrow(read);

        // The count logged below covers the readable rows only, so it can be lower than what the
        // backend sent.
        const QList<CloudChatSession> sessions = readableSessions(rows);
        logInfo(QStringLiteral("CloudHistoryService: Loaded %1 sessions").arg(sessions.size()));
        co_return sessions;
    } catch (...) {
        logError(QStringLiteral("CloudHistoryService: Failed to load sessions: ") + historyErrorText());
        throw;
    }
}

// Returns the newest messages first and does not reverse them, so a caller that shows them in
// reading order must do so.
QCoro::Task<QList<CloudChatMessage>> CloudHistoryService::getMessages(QString sessionId, int limit) {
    const QPointer<BackendClient> client = m_client;
    try {
        logInfo(QStringLiteral("CloudHistoryService: Loading messages for session: ") + sessionId);
        const QString userId = requireSignedInUserId(client);
        QList<CloudChatMessage> messages;
        // A limit of zero or less sends no request and gives an empty list, though the sign-in is
        // still required. A limit of 50 asks for rows 0 to 49.
        if (limit > 0) {
            BackendQuery query = client->from(kChatMessagesTable);
            // Embeds each message's attachment rows under the key "attachments", so no second
            // query is needed for them.
            query.select(QStringLiteral("*, attachments:chat_attachments(*)"))
                .eq(QStringLiteral("session_id"), sessionId)
                .eq(QStringLiteral("user_id"), userId)
                .orderDescendingNullsLast(QStringLiteral("created_at"))
                .range(0, limit - 1);
            const BackendResult<QJsonArray> read = co_await query.execute();
            const QJsonArray rows = backendValueOrThrow(read);
            messages.reserve(rows.size());
            // Unlike the chat list, this loop skips nothing: one message that cannot be read fails
            // the whole load.
            for (const QJsonValue& row : rows) {
                messages.append(CloudChatMessage::fromJson(row.toObject()));
            }
        }
        logInfo(QStringLiteral("CloudHistoryService: Loaded %1 messages").arg(messages.size()));
        co_return messages;
    } catch (...) {
        logError(QStringLiteral("CloudHistoryService: Failed to load messages: ") + historyErrorText());
        throw;
    }
}

// Gives nothing both when the chat does not exist and when the request or the reading fails. Only
// the log tells the two apart, so a caller must not take an empty answer as proof that the chat is
// gone.
QCoro::Task<std::optional<CloudChatSession>> CloudHistoryService::getSession(QString sessionId) {
    const QPointer<BackendClient> client = m_client;
    try {
        logInfo(QStringLiteral("CloudHistoryService: Loading session: ") + sessionId);
        const QString userId = requireSignedInUserId(client);
        BackendQuery query = client->from(kChatSessionsTable);
        query.select().eq(QStringLiteral("id"), sessionId).eq(QStringLiteral("user_id"), userId);
        // A missing row is a normal answer here and not an error, which is why the result holds an
        // optional.
        const BackendResult<std::optional<QJsonObject>> read = co_await query.maybeSingle();
        const std::optional<QJsonObject> row = backendValueOrThrow(read);
        if (!row) {
            logInfo(QStringLiteral("CloudHistoryService: Session not found: ") + sessionId);
            co_return std::nullopt;
        }
        CloudChatSession session = CloudChatSession::fromJson(*row);
        // The title is the user's own text.
        logDebug(QStringLiteral("CloudHistoryService: Session loaded: ") + session.title);
        co_return session;
    } catch (...) {
        logError(QStringLiteral("CloudHistoryService: Failed to load session: ") + historyErrorText());
        co_return std::nullopt;
    }
}

// Looks the ids up in batches: 250 ids make three requests, for 100, 100 and 50. An empty list
// makes none. Ids without a readable row of this user are simply absent, and the result does not
// follow the order of sessionIds within a batch.
QCoro::Task<QList<CloudChatSession>> CloudHistoryService::getSessionsWithIds(QStringList sessionIds) {
    const QPointer<BackendClient> client = m_client;
    try {
        logInfo(QStringLiteral("CloudHistoryService: Looking up %1 sessions").arg(sessionIds.size()));
        const QString userId = requireSignedInUserId(client);
        QList<CloudChatSession> sessions;
        // A bounded number of ids a request keeps its address short.
        for (qsizetype first = 0; first < sessionIds.size(); first += kHistorySessionLimit) {
            BackendQuery query = client->from(kChatSessionsTable);
            query.select()
                .eq(QStringLiteral("user_id"), userId)
                .in(QStringLiteral("id"), sessionIds.mid(first, kHistorySessionLimit));
            const BackendResult<QJsonArray> read = co_await query.execute();
            const QJsonArray rows = backendValueOrThrow(read);
            sessions.append(readableSessions(rows));
        }
        co_return sessions;
    } catch (...) {
        logError(QStringLiteral("CloudHistoryService: Failed to look up sessions: ") + historyErrorText());
        throw;
    }
}

// Works in three steps: read the file paths, delete the chat row, then remove the files. A failure
// in the first two is rethrown before any file is touched, so rows that remain keep their files.
QCoro::Task<> CloudHistoryService::deleteSession(QString sessionId) {
    const QPointer<BackendClient> client = m_client;
    // Declared outside the try block because the file removal after it needs the paths.
    QHash<QString, QStringList> objectPaths;
    try {
        logInfo(QStringLiteral("CloudHistoryService: Deleting session: ") + sessionId);
        const QString userId = requireSignedInUserId(client);
        // The rows name the stored files, so they are read before the cascade removes them.
        BackendQuery files = client->from(kChatMessagesTable);
        // Selects only the embedded attachment columns, so no message text is transferred.
        files
            .select(
                QStringLiteral("attachments:chat_attachments(storage_bucket, storage_path, thumbnail_path)"))
            .eq(QStringLiteral("session_id"), sessionId)
            .eq(QStringLiteral("user_id"), userId);
        const BackendResult<QJsonArray> read = co_await files.execute();
        objectPaths = sessionObjectPaths(backendValueOrThrow(read));

        // The session may have ended during the read above, so it is checked again before the
        // delete is sent.
        requireSignedInUserId(client);
        BackendQuery remove = client->from(kChatSessionsTable);
        // Asking for the ids of the deleted rows is what shows whether anything matched.
        remove.remove()
            .eq(QStringLiteral("id"), sessionId)
            .eq(QStringLiteral("user_id"), userId)
            .select(QStringLiteral("id"));
        const BackendResult<QJsonArray> removed = co_await remove.execute();
        // A chat that is not there is no error: the call logs it and ends normally.
        if (backendValueOrThrow(removed).isEmpty()) {
            logInfo(QStringLiteral("CloudHistoryService: Session not found: ") + sessionId);
        } else {
            logInfo(QStringLiteral("CloudHistoryService: Session deleted: ") + sessionId);
        }
    } catch (...) {
        logError(QStringLiteral("CloudHistoryService: Failed to delete session: ") + historyErrorText());
        throw;
    }

    // The rows are gone: a file left behind is only wasted space, never a broken chat.
    for (auto bucket = objectPaths.cbegin(); bucket != objectPaths.cend(); ++bucket) {
        // Tested in each round, because the client may go away while the previous removal is
        // awaited.
        if (!client) {
            break;
        }
        // One request per bucket, carrying all paths collected for it.
        const BackendResult<QJsonArray> removedFiles =
            co_await client->removeObjects(bucket.key(), bucket.value());
        // Only warns, so a failure in one bucket does not keep the next from being tried.
        if (!removedFiles.isOk()) {
            // The error is wrapped in an exception only so that loggableErrorText can strip its
            // details.
            logWarning(
                QStringLiteral(
                    "CloudHistoryService: Could not remove %1 stored files of session %2 from %3: %4")
                    .arg(bucket.value().size())
                    .arg(sessionId, bucket.key(),
                         loggableErrorText(std::make_exception_ptr(BackendException(removedFiles.error())))));
        }
    }
}
