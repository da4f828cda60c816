/*
 * Carries out chat writes held by an offline queue, turning queued JSON into table rows and
 * uploaded files. The constructor registers one executor per operation type, starts the queue,
 * then ties the realtime feed and the selective subscriptions to the signed-in user. An executor
 * parses and checks its data, takes the user id from the current session and awaits its requests
 * in order, while the uploads of one message run side by side. Failures of whole operations reach
 * the queue; a failed attachment upload within a message or a failed file deletion is only logged.
 * Steps that continue after a request hold a QPointer to notice that the service was destroyed
 * meanwhile.
 */
#include "core/services/cloud/supabase_chat_storage_service.h"

#include "core/exceptions/attachment_exception.h"
#include "core/exceptions/supabase_chat_error.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/json/json_fields.h"
#include "core/json/json_read_error.h"
#include "core/services/cloud/chat_realtime_service.h"
#include "core/services/cloud/cloud_backend_access.h"
#include "core/services/cloud/queued_chat_rows.h"
#include "core/services/cloud/selective_subscription_service.h"
#include "core/services/cloud/supabase_offline_queue_service.h"
#include "core/services/cloud/supabase_storage_service.h"
#include "core/services/performance/performance_monitoring_service.h"
#include "core/services/retry_policy/retry_policy.h"
#include "data/models/chat_session_model.h"
#include "data/models/cloud/pending_operation.h"
#include "data/models/unified_chat_message_model.h"
#include "data/services/supabase_service.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/backend_exception.h"
#include "platform/time/clock.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QPointer>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

const QString kQueuedSessionsTable = QStringLiteral("chat_sessions");
const QString kQueuedMessagesTable = QStringLiteral("chat_messages");
const QString kQueuedAttachmentsTable = QStringLiteral("chat_attachments");
const QString kSessionStateTable = QStringLiteral("user_session_state");
// Counted in QString's UTF-16 units and inclusive: an id of 255 units passes, one of 256 is
// refused.
constexpr qsizetype kLongestQueuedId = 255;

// Ids in the queue's box choose rows to write and delete: each must be a plain id text.
QString requireQueuedId(const QString& id, const QString& what) {
    // `what` names the field in the error text, so an empty message id reads "the message id is
    // empty".
    if (id.isEmpty()) {
        throw JsonReadError(what + QStringLiteral(" is empty"));
    }
    if (id.size() > kLongestQueuedId) {
        throw JsonReadError(what + QStringLiteral(" is longer than %1 characters").arg(kLongestQueuedId));
    }
    // "chat-1" passes, while "chat 1" or an id with a trailing newline is refused. Other
    // punctuation is let through.
    for (const QChar c : id) {
        if (c.isSpace() || c.category() == QChar::Other_Control) {
            throw JsonReadError(what + QStringLiteral(" holds white space or control characters"));
        }
    }
    return id;
}

QString readQueuedChatId(const QJsonObject& data) {
    return requireQueuedId(JsonFields::requireString(data, u"chatId"), QStringLiteral("chatId"));
}

// Takes and returns the model by value so that the check can wrap a fromJson call directly.
AttachmentModel checkedQueuedAttachment(AttachmentModel attachment) {
    requireQueuedId(attachment.id, QStringLiteral("the attachment id"));
    return attachment;
}

UnifiedChatMessageModel checkedQueuedMessage(UnifiedChatMessageModel message) {
    requireQueuedId(message.id, QStringLiteral("the message id"));
    // The returned copies are dropped; the loop matters for what it throws. One bad attachment id
    // rejects the whole message.
    for (const AttachmentModel& attachment : message.attachments) {
        checkedQueuedAttachment(attachment);
    }
    return message;
}

// Checks ids on all three levels, session, messages and their attachments, before the caller sends
// anything. A bad id deep inside the session therefore leaves no half-written rows behind.
ChatSessionModel readQueuedSession(const QJsonObject& data) {
    ChatSessionModel session = ChatSessionModel::fromJson(JsonFields::requireObject(data, u"session"));
    requireQueuedId(session.id, QStringLiteral("the session id"));
    for (const UnifiedChatMessageModel& message : session.messages) {
        checkedQueuedMessage(message);
    }
    return session;
}

struct QueuedMessage {
    QString chatId;
    UnifiedChatMessageModel message;
    // Without a value, ensureSessionExists makes up a name if it has to create the session.
    std::optional<QString> chatName;
};

QueuedMessage readQueuedMessage(const QJsonObject& data) {
    // Braced initialisers run in order, so a bad chat id is reported before the message is parsed.
    return QueuedMessage{
        .chatId = readQueuedChatId(data),
        .message = checkedQueuedMessage(
            UnifiedChatMessageModel::fromJson(JsonFields::requireObject(data, u"message"))),
        .chatName = JsonFields::optionalString(data, u"chatName"),
    };
}

AttachmentModel readQueuedAttachment(const QJsonObject& data) {
    return checkedQueuedAttachment(AttachmentModel::fromJson(JsonFields::requireObject(data, u"attachment")));
}

QList<AttachmentModel> readQueuedAttachments(const QJsonObject& data) {
    return JsonFields::requireObjectList(data, u"attachments", [](const QJsonObject& json) {
        return checkedQueuedAttachment(AttachmentModel::fromJson(json));
    });
}

// Judges by storage type alone and does not look at the URL; callers that need a URL test
// hasCloudUrl as well.
bool isStoredInCloud(const AttachmentModel& attachment) {
    return attachment.storageType == AttachmentStorageType::cloud ||
           attachment.storageType == AttachmentStorageType::both;
}

// A local attachment needs an upload, and so does one marked as both that has no URL yet. One
// marked as cloud is never sent, even without a URL, since this check then has no sign of a local
// file to read.
bool needsUpload(const AttachmentModel& attachment) {
    return attachment.storageType == AttachmentStorageType::local ||
           (attachment.storageType == AttachmentStorageType::both && !attachment.hasCloudUrl());
}

qsizetype countInCloud(const QList<AttachmentModel>& attachments) {
    return std::count_if(attachments.begin(), attachments.end(), &isStoredInCloud);
}

// Both the flag and the list must agree. A set flag with an empty list gives false, which keeps an
// empty row list from being sent.
bool hasAttachmentsToStore(const UnifiedChatMessageModel& message) {
    return message.hasAttachments && !message.attachments.isEmpty();
}

// Call it only inside a catch block; elsewhere there is no current exception to describe.
QString storageErrorText() {
    return loggableErrorText(std::current_exception());
}

// A session whose user id is empty counts as signed out, so callers need to test only for nullopt.
std::optional<QString> signedInUserIdOf(const BackendClient& client) {
    if (!client.currentSession() || client.currentSession()->user.id.isEmpty()) {
        return std::nullopt;
    }
    return client.currentSession()->user.id;
}

// Throws instead of returning, so that the awaiting caller sees a failure and not a finished step.
void requireLiveStorage(const QPointer<SupabaseChatStorageService>& service) {
    if (!service) {
        throw std::runtime_error("the queued chat storage is gone");
    }
}

// Tasks started here run on their own; a failure only leaves a line in the log.
void runLogged(QCoro::Task<> task, QString failureLine) {
    // The lambda captures nothing and takes the task and the text as parameters. Parameters are
    // moved into the coroutine frame, whereas captures would die with the temporary closure at the
    // end of this statement, while the coroutine may still be suspended. The outer task is dropped
    // because nobody waits for it.
    [](QCoro::Task<> inner, QString line) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (...) {
            logError(line + storageErrorText());
        }
    }(std::move(task), std::move(failureLine));
}

// Sorts first by error kind and then, for database and storage errors, by words in the message.
// Matching uses a lower-case copy; the texts built from the message keep its original case.
std::exception_ptr mapBackendError(const BackendException& exception, const std::exception_ptr& error,
                                   const QString& operation) {
    const BackendError& backendError = exception.error();
    const QString message = backendError.message.toLower();
    switch (backendError.kind) {
        // Statuses 401, 403 and 422 have fixed meanings here. Another status, such as 500, keeps
        // the backend's message and becomes the error code "500".
        case BackendErrorKind::auth: {
            const QString status = QString::number(backendError.httpStatus);
            if (status == QLatin1String("401")) {
                return std::make_exception_ptr(AuthenticationError::unauthorized());
            }
            if (status == QLatin1String("403")) {
                return std::make_exception_ptr(AuthenticationError::insufficientPermissions());
            }
            if (status == QLatin1String("422")) {
                return std::make_exception_ptr(AuthenticationError(
                    QStringLiteral("User session is invalid or expired"), QStringLiteral("INVALID_SESSION")));
            }
            return std::make_exception_ptr(AuthenticationError(backendError.message, status, error));
        }
        case BackendErrorKind::database:
            // The first match wins, so the order of these tests decides the type: "connection
            // closed: permission denied" becomes a timeout error, while "permission denied" alone
            // becomes an authentication error.
            if (message.contains(u"timeout") || message.contains(u"connection")) {
                return std::make_exception_ptr(NetworkError::connectionTimeout(operation));
            }
            if (message.contains(u"permission") || message.contains(u"rls")) {
                return std::make_exception_ptr(AuthenticationError::insufficientPermissions(operation));
            }
            if (message.contains(u"not found")) {
                return std::make_exception_ptr(
                    NetworkError(QStringLiteral("Resource not found: ") + operation,
                                 QStringLiteral("RESOURCE_NOT_FOUND"), error));
            }
            // No known word matched, so the backend's own code and message are kept for the
            // caller, along with the original exception.
            return std::make_exception_ptr(NetworkError(QStringLiteral("Database error during ") + operation +
                                                            QStringLiteral(": ") + backendError.message,
                                                        backendError.code, error));
        case BackendErrorKind::storage:
            // Same first-match rule as for database errors: a message with both "not found" and
            // "limit" is reported as a missing file.
            if (message.contains(u"not found")) {
                return std::make_exception_ptr(StorageError::fileNotFound(QStringLiteral("unknown")));
            }
            if (message.contains(u"permission")) {
                return std::make_exception_ptr(StorageError::permissionDenied());
            }
            if (message.contains(u"quota") || message.contains(u"limit")) {
                return std::make_exception_ptr(StorageError::quotaExceeded());
            }
            return std::make_exception_ptr(StorageError(QStringLiteral("Storage error during ") + operation +
                                                            QStringLiteral(": ") + backendError.message,
                                                        QStringLiteral("STORAGE_ERROR"), std::nullopt,
                                                        std::nullopt, error));
        case BackendErrorKind::network:
            return std::make_exception_ptr(NetworkError(QStringLiteral("No internet connection available"),
                                                        QStringLiteral("NO_INTERNET")));
        case BackendErrorKind::timeout:
            return std::make_exception_ptr(NetworkError::connectionTimeout(operation));
        case BackendErrorKind::function:
        case BackendErrorKind::notConfigured:
            break;
    }
    // Null means that this kind has no mapping of its own; handleError then falls back to
    // mapPlainError.
    return nullptr;
}

// Last resort for errors known only by their text. It returns an error for any input, so
// handleError has a result to give back.
std::exception_ptr mapPlainError(const std::exception_ptr& error, const QString& operation) {
    const QString text = exceptionText(error);
    const QString lower = text.toLower();
    // Tested before "connection", so "Connection timeout" becomes a timeout and not a general
    // NETWORK_ERROR.
    if (lower.contains(u"timeout")) {
        return std::make_exception_ptr(NetworkError::connectionTimeout(operation));
    }
    if (lower.contains(u"connection") || lower.contains(u"network")) {
        return std::make_exception_ptr(NetworkError(QStringLiteral("Network error during ") + operation,
                                                    QStringLiteral("NETWORK_ERROR"), error));
    }
    if (lower.contains(u"auth") || lower.contains(u"unauthorized")) {
        return std::make_exception_ptr(AuthenticationError::unauthorized(operation));
    }
    // A text such as "disk full" contains none of the words above and ends here as UNKNOWN_ERROR,
    // with the text and the original exception kept.
    return std::make_exception_ptr(
        NetworkError(QStringLiteral("Unknown error during ") + operation + QStringLiteral(": ") + text,
                     QStringLiteral("UNKNOWN_ERROR"), error));
}

}  // namespace

// Supplies the system clock and the shared performance monitor; the set-up itself happens in the
// constructor it delegates to.
SupabaseChatStorageService::SupabaseChatStorageService(
    std::shared_ptr<SupabaseOfflineQueueService> offlineQueue, std::shared_ptr<ChatRealtimeService> realtime,
    BackendClient* client)
    : SupabaseChatStorageService(std::move(offlineQueue), std::move(realtime), client, Clock::system(),
                                 PerformanceMonitoringService::instance()) {}

// `client` may be null, in which case backend() uses the shared client. The pointer is passed on
// to the storage service as it is.
SupabaseChatStorageService::SupabaseChatStorageService(
    std::shared_ptr<SupabaseOfflineQueueService> offlineQueue, std::shared_ptr<ChatRealtimeService> realtime,
    BackendClient* client, Clock& clock, PerformanceMonitoringService& monitor)
    : m_client(client),
      m_clock(clock),
      m_monitor(monitor),
      m_storageService(std::make_unique<SupabaseStorageService>(client, clock, monitor)),
      m_offlineQueue(std::move(offlineQueue)),
      m_realtime(std::move(realtime)),
      m_selectiveSubscription(std::make_unique<SelectiveSubscriptionService>()) {
    // The executors come first: the queue may run what its box holds as soon as it has read it.
    registerExecutors();
    // The constructor does not wait for this: the queue may still be loading when the object is
    // ready for use, and a failed load shows up in the log only.
    runLogged(m_offlineQueue->initialize(), QStringLiteral("Failed to initialize offline queue: "));
    logInfo(QStringLiteral("Offline queue service initialized with operation executors"));
    initializeRealtimeService();
    initializeSelectiveSubscription();
}

SupabaseChatStorageService::~SupabaseChatStorageService() = default;

// Resolved again on each call, so with a null m_client the shared client is looked up when it is
// needed and not when the service is built.
BackendClient& SupabaseChatStorageService::backend() const {
    return m_client != nullptr ? *m_client : SupabaseService::client();
}

// The id is read from the session at the time of the call, not from queued data. Executors that
// write rows call this before their first request, so running one while signed out throws
// INVALID_SESSION with nothing sent.
QString SupabaseChatStorageService::currentUserId() const {
    const std::optional<QString> userId = signedInUserIdOf(backend());
    if (!userId) {
        throw AuthenticationError(QStringLiteral("User session is invalid or expired"),
                                  QStringLiteral("INVALID_SESSION"));
    }
    return *userId;
}

void SupabaseChatStorageService::registerExecutors() {
    using Executor = QCoro::Task<> (SupabaseChatStorageService::*)(PendingOperation);
    // Ties an operation type to the member function that runs it and to a check of its data. The
    // check calls the same reader as the executor and drops the result, so the two accept exactly
    // the same data. Keep them in step when adding a type.
    struct Row {
        const char* type;
        Executor executor;
        SupabaseOfflineQueueService::DataCheck checkData;
    };
    const Row rows[] = {
        {kSaveChatSession, &SupabaseChatStorageService::executeSaveChatSession,
         [](const QJsonObject& data) { readQueuedSession(data); }},
        {kAddMessage, &SupabaseChatStorageService::executeAddMessage,
         [](const QJsonObject& data) { readQueuedMessage(data); }},
        {kDeleteChatSession, &SupabaseChatStorageService::executeDeleteChatSession,
         [](const QJsonObject& data) { readQueuedChatId(data); }},
        {kSetActiveSession, &SupabaseChatStorageService::executeSetActiveSession,
         [](const QJsonObject& data) { readQueuedChatId(data); }},
        {kUploadAttachment, &SupabaseChatStorageService::executeUploadAttachment,
         [](const QJsonObject& data) { readQueuedAttachment(data); }},
        {kUpdateAttachmentUrls, &SupabaseChatStorageService::executeUpdateAttachmentUrls,
         [](const QJsonObject& data) { readQueuedAttachments(data); }},
    };
    // The queue is shared and may outlive this service, so the registered closures hold a weak
    // pointer and fail cleanly once it is gone.
    const QPointer<SupabaseChatStorageService> self(this);
    for (const Row& row : rows) {
        // Copied out of the table, because `rows` is a local array that is gone by the time the
        // queue runs the closure.
        const Executor executor = row.executor;
        m_offlineQueue->registerOperationExecutor(
            QString::fromLatin1(row.type),
            [self, executor](PendingOperation operation) -> QCoro::Task<> {
                // The captures are read here, before the first suspension, and not again after the
                // await.
                requireLiveStorage(self);
                QCoro::Task<> running = (self.data()->*executor)(std::move(operation));
                co_await std::move(running);
            },
            row.checkData);
    }
}

// Covers both moments of sign-in: a user already present is subscribed at once, and the listener
// handles later changes. An exception is logged and the service is built without realtime updates.
void SupabaseChatStorageService::initializeRealtimeService() {
    try {
        if (const std::optional<QString> userId = signedInUserIdOf(backend())) {
            runLogged(m_realtime->subscribeToUserChats(*userId),
                      QStringLiteral("Failed to subscribe to real-time updates: "));
        }
        // The listener must not keep the feed alive, so it holds a weak pointer and does nothing
        // once the feed is gone.
        const std::weak_ptr<ChatRealtimeService> feed = m_realtime;
        backend().addAuthListener(this, [feed](const AuthEvent& event) {
            const std::shared_ptr<ChatRealtimeService> realtime = feed.lock();
            if (!realtime) {
                return;
            }
            // An event whose session has an empty user id is treated like a sign-out.
            const bool signedIn = event.session && !event.session->user.id.isEmpty();
            // A sign-in as another user while the feed still follows the last one moves the feed too; a new
            // token for the user it follows, or is still joining for, leaves it as it is.
            if (signedIn && realtime->subscribedUserId() != event.session->user.id) {
                runLogged(realtime->subscribeToUserChats(event.session->user.id),
                          QStringLiteral("Failed to subscribe to real-time updates on auth change: "));
            } else if (!signedIn && realtime->subscribedUserId()) {
                runLogged(realtime->unsubscribe(),
                          QStringLiteral("Failed to unsubscribe from real-time updates on auth change: "));
            }
        });
        logInfo(QStringLiteral("Real-time service initialized"));
    } catch (...) {
        logError(QStringLiteral("Failed to initialize real-time service: ") + storageErrorText());
    }
}

// Follows the same pattern as initializeRealtimeService: act for the present user, then listen for
// changes. Here too an exception is logged and construction goes on.
void SupabaseChatStorageService::initializeSelectiveSubscription() {
    try {
        SelectiveSubscriptionService* selective = m_selectiveSubscription.get();
        if (const std::optional<QString> userId = signedInUserIdOf(backend())) {
            runLogged(selective->initialize(*userId),
                      QStringLiteral("Failed to initialize selective subscription: "));
        }
        backend().addAuthListener(selective, [selective](const AuthEvent& event) {
            // Unlike the realtime listener, this one does not compare user ids, so a refreshed
            // token for the same user calls initialize again. That is harmless as long as
            // initialize does no more than log.
            if (event.session && !event.session->user.id.isEmpty()) {
                runLogged(selective->initialize(event.session->user.id),
                          QStringLiteral("Failed to initialize selective subscription on auth change: "));
            } else {
                runLogged(
                    selective->unsubscribeFromAll(),
                    QStringLiteral("Failed to unsubscribe from selective subscriptions on auth change: "));
            }
        });
        // These handlers write debug lines and change no stored data.
        connect(
            selective, &SelectiveSubscriptionService::sessionUpdates, this,
            [](const ChatSessionModel& session) {
                logDebug(QStringLiteral("Session ") + session.id + QStringLiteral(" updated via real-time"));
            });
        connect(
            selective, &SelectiveSubscriptionService::messageUpdates, this,
            [](const UnifiedChatMessageModel& message) {
                logDebug(QStringLiteral("Message ") + message.id + QStringLiteral(" updated via real-time"));
            });
        connect(selective, &SelectiveSubscriptionService::sessionDeleted, this, [](const QString& sessionId) {
            logDebug(QStringLiteral("Session ") + sessionId + QStringLiteral(" deleted via real-time"));
        });
        logInfo(QStringLiteral("Selective subscription service initialized"));
    } catch (...) {
        logError(QStringLiteral("Failed to initialize selective subscription service: ") +
                 storageErrorText());
    }
}

// Returns before the clean-up is complete: the realtime and subscription tasks run on by
// themselves and log their failures.
void SupabaseChatStorageService::dispose() {
    m_offlineQueue->dispose();
    runLogged(m_realtime->dispose(), QStringLiteral("Failed to dispose ChatRealtimeService: "));
    runLogged(m_selectiveSubscription->dispose(),
              QStringLiteral("Failed to dispose SelectiveSubscriptionService: "));
}

// Executors. Each reads the signed-in user before its first request and lets every failure reach the
// queue. They copy what they need before suspending and check that the service lives after it.

QCoro::Task<> SupabaseChatStorageService::executeSaveChatSession(PendingOperation operation) {
    const ChatSessionModel session = readQueuedSession(operation.data);
    logDebug(QStringLiteral("Executing queued save chat session: ") + session.id);
    const QString userId = currentUserId();
    const QPointer<SupabaseChatStorageService> self(this);
    // The session row goes first because the message rows refer to it by id. Upserts are used
    // throughout this operation, so running it again after a partial failure overwrites the rows
    // already stored instead of colliding with them.
    BackendQuery upsert = backend().from(kQueuedSessionsTable);
    upsert.upsert(QueuedChatRows::sessionRow(session, userId));
    const BackendResult<QJsonArray> stored = co_await upsert.execute();
    // The returned rows are not needed; the call is there to turn a backend error into an
    // exception.
    backendValueOrThrow(stored);
    // A session without messages is complete once its own row is stored, and
    // saveMessagesForSession expects at least one message.
    if (!self || session.messages.isEmpty()) {
        co_return;
    }
    QCoro::Task<> messages = saveMessagesForSession(session, userId);
    co_await std::move(messages);
}

// Sends all messages in one request, then one request for each message that has attachments. A
// session with three messages, two of them with attachments, takes 1 + 2 = 3 requests here. The
// parameters are copies because the coroutine reads them again after suspending.
QCoro::Task<> SupabaseChatStorageService::saveMessagesForSession(ChatSessionModel session, QString userId) {
    const QPointer<SupabaseChatStorageService> self(this);
    QJsonArray rows;
    for (const UnifiedChatMessageModel& message : session.messages) {
        rows.append(QueuedChatRows::messageRow(message, session.id, userId));
    }
    BackendQuery upsert = backend().from(kQueuedMessagesTable);
    upsert.upsert(rows);
    const BackendResult<QJsonArray> stored = co_await upsert.execute();
    backendValueOrThrow(stored);
    for (const UnifiedChatMessageModel& message : session.messages) {
        // Tested on each turn, since the await of the previous message's attachments may have
        // outlasted the service.
        if (!self) {
            co_return;
        }
        if (hasAttachmentsToStore(message)) {
            QCoro::Task<> attachments = saveMessageAttachments(message, userId);
            co_await std::move(attachments);
        }
    }
}

// Writes attachment rows only and transfers no files. The message must already be stored, as the
// rows carry its id. The source is worked out once from the message and shared by its rows.
QCoro::Task<> SupabaseChatStorageService::saveMessageAttachments(UnifiedChatMessageModel message,
                                                                 QString userId) {
    const AttachmentSource source = QueuedChatRows::attachmentSourceOf(message);
    QJsonArray rows;
    for (const AttachmentModel& attachment : message.attachments) {
        rows.append(QueuedChatRows::attachmentRow(attachment, message.id, userId, source));
    }
    BackendQuery upsert = backend().from(kQueuedAttachmentsTable);
    upsert.upsert(rows);
    const BackendResult<QJsonArray> stored = co_await upsert.execute();
    backendValueOrThrow(stored);
}

// Adds one message in a fixed order: session row, file uploads, message row, attachment rows,
// cloud URLs, session timestamp, active chat. A step that throws ends the operation, so the later
// steps never run for a message that was not stored.
QCoro::Task<> SupabaseChatStorageService::executeAddMessage(PendingOperation operation) {
    QueuedMessage queued = readQueuedMessage(operation.data);
    logDebug(QStringLiteral("Executing queued add message: ") + queued.chatId);
    const QString userId = currentUserId();
    const QPointer<SupabaseChatStorageService> self(this);

    // The message row carries this chat id, so the session must exist before the insert below.
    QCoro::Task<> ensuring = ensureSessionExists(queued.chatId, queued.chatName, userId);
    co_await std::move(ensuring);
    if (!self) {
        co_return;
    }
    UnifiedChatMessageModel message = queued.message;
    // Upload failures do not throw here: the message comes back with the affected attachments
    // unchanged and is stored all the same. After this step `message` holds the new paths and
    // URLs, which the rows below are built from.
    if (hasAttachmentsToStore(message)) {
        QCoro::Task<UnifiedChatMessageModel> uploading = uploadMessageAttachments(message);
        message = co_await std::move(uploading);
        if (!self) {
            co_return;
        }
    }

    BackendQuery insert = backend().from(kQueuedMessagesTable);
    insert.insert(QueuedChatRows::messageRow(message, queued.chatId, userId));
    const BackendResult<QJsonArray> inserted = co_await insert.execute();
    backendValueOrThrow(inserted);
    if (!self) {
        co_return;
    }

    if (hasAttachmentsToStore(message)) {
        QCoro::Task<> rows = saveMessageAttachments(message, userId);
        co_await std::move(rows);
        if (!self) {
            co_return;
        }
        // Runs after the rows exist, since it updates them by id. Attachments that still lack a
        // URL are skipped there.
        QCoro::Task<> urls = updateAttachmentUrls(message.attachments);
        co_await std::move(urls);
        if (!self) {
            co_return;
        }
    }
    // Comes after the message is stored, so a failed insert does not make the chat look recently
    // changed.
    QCoro::Task<> touching = updateSessionTimestamp(queued.chatId, userId);
    co_await std::move(touching);
    if (!self) {
        co_return;
    }
    // Last step, so the chat becomes the active one only after its message and attachment rows are
    // in place.
    QCoro::Task<> activating = setActiveSession(queued.chatId, userId);
    co_await std::move(activating);
}

QCoro::Task<> SupabaseChatStorageService::ensureSessionExists(QString chatId, std::optional<QString> chatName,
                                                              QString userId) {
    const QPointer<SupabaseChatStorageService> self(this);
    QCoro::Task<bool> checking = sessionExists(chatId, userId);
    const bool exists = co_await std::move(checking);
    // An existing session is left alone, even when the queued message brings a different chat
    // name.
    if (exists || !self) {
        co_return;
    }
    // The clock gives microseconds and the name uses milliseconds: 1700000000123456 / 1000 is
    // 1700000000123, which gives "Chat 1700000000123".
    const QString name = chatName.value_or(QStringLiteral("Chat ") +
                                           QString::number(m_clock.now().microsecondsSinceEpoch() / 1000));
    // The queued chat id becomes the session id, so the message inserted next points to this row.
    const ChatSessionModel session = ChatSessionModel::create(chatId, name, m_clock);
    BackendQuery insert = backend().from(kQueuedSessionsTable);
    insert.insert(QueuedChatRows::sessionRow(session, userId));
    const BackendResult<QJsonArray> inserted = co_await insert.execute();
    backendValueOrThrow(inserted);
    logDebug(QStringLiteral("Created new chat session ") + chatId);
}

// Filters on the user as well as the id, so a session that belongs to another user counts as
// missing. No matching row is a normal answer here and gives false, while a backend error throws.
QCoro::Task<bool> SupabaseChatStorageService::sessionExists(QString chatId, QString userId) {
    BackendQuery query = backend().from(kQueuedSessionsTable);
    query.select(QStringLiteral("id")).eq(QStringLiteral("id"), chatId).eq(QStringLiteral("user_id"), userId);
    const BackendResult<std::optional<QJsonObject>> row = co_await query.maybeSingle();
    co_return backendValueOrThrow(row).has_value();
}

// Changes this one column and leaves the rest of the session row as it is. The user filter keeps
// the update within the signed-in user's rows.
QCoro::Task<> SupabaseChatStorageService::updateSessionTimestamp(QString chatId, QString userId) {
    QJsonObject changes;
    changes.insert(u"updated_at", m_clock.now().toIso8601());
    BackendQuery update = backend().from(kQueuedSessionsTable);
    update.update(changes).eq(QStringLiteral("id"), chatId).eq(QStringLiteral("user_id"), userId);
    const BackendResult<QJsonArray> updated = co_await update.execute();
    backendValueOrThrow(updated);
}

// Does not check that the chat exists; callers do that first, through ensureSessionExists or
// sessionExists. The upsert spares a separate test for an earlier state row.
QCoro::Task<> SupabaseChatStorageService::setActiveSession(QString chatId, QString userId) {
    QJsonObject row;
    row.insert(u"user_id", userId);
    row.insert(u"active_chat_id", chatId);
    row.insert(u"updated_at", m_clock.now().toIso8601());
    BackendQuery upsert = backend().from(kSessionStateTable);
    upsert.upsert(row);
    const BackendResult<QJsonArray> stored = co_await upsert.execute();
    backendValueOrThrow(stored);
}

// Uploads what is still missing and returns the message with those attachments replaced. Failures
// are logged and never thrown, so callers must look at the attachments themselves to learn what
// was stored.
QCoro::Task<UnifiedChatMessageModel> SupabaseChatStorageService::uploadMessageAttachments(
    UnifiedChatMessageModel message) {
    if (message.attachments.isEmpty()) {
        co_return message;
    }
    logDebug(QStringLiteral("Uploading %1 attachments for message ").arg(message.attachments.size()) +
             message.id);
    // Attachments already in the cloud are left out, so a message that was partly uploaded before
    // sends the remaining files only.
    QList<AttachmentModel> pending;
    for (const AttachmentModel& attachment : message.attachments) {
        if (needsUpload(attachment)) {
            pending.append(attachment);
        }
    }
    if (pending.isEmpty()) {
        logDebug(QStringLiteral("No attachments need uploading for message ") + message.id);
        co_return message;
    }
    try {
        QCoro::Task<QList<AttachmentModel>> uploading = uploadAttachments(pending);
        const QList<AttachmentModel> results = co_await std::move(uploading);
        // The results cover the pending attachments alone, so positions do not line up with the
        // message's list and ids are used instead. With A local and B in the cloud, pending is
        // [A], the result is [A'], and the message ends up with [A', B].
        QHash<QString, AttachmentModel> byId;
        for (const AttachmentModel& result : results) {
            byId.insert(result.id, result);
        }
        UnifiedChatMessageModel updated = message;
        for (AttachmentModel& attachment : updated.attachments) {
            // The second argument keeps the attachment as it was when no result has its id.
            attachment = byId.value(attachment.id, attachment);
        }
        logInfo(QStringLiteral("Successfully processed %1/%2 attachments for message ")
                    .arg(countInCloud(results))
                    .arg(pending.size()) +
                message.id);
        co_return updated;
    } catch (...) {
        logError(QStringLiteral("Failed to upload attachments for message ") + message.id +
                 QStringLiteral(": ") + storageErrorText());
    }
    // Reached after a logged failure: the message goes back untouched, so that it can be stored
    // without its uploads.
    co_return message;
}

// Returns one entry per input, in the same order. A failed upload yields the attachment unchanged,
// so the caller tells success by the storage type and URL, not by the length of the list.
QCoro::Task<QList<AttachmentModel>> SupabaseChatStorageService::uploadAttachments(
    QList<AttachmentModel> attachments) {
    if (attachments.isEmpty()) {
        co_return {};
    }
    logDebug(QStringLiteral("Uploading %1 attachments to cloud storage").arg(attachments.size()));
    // Kept outside the try block so that the logging and mapping after the catch can use it.
    std::exception_ptr failure;
    try {
        const QPointer<SupabaseChatStorageService> self(this);
        // Every upload starts before the first is awaited, so they run side by side.
        std::vector<QCoro::Task<AttachmentModel>> uploads;
        uploads.reserve(attachments.size());
        for (const AttachmentModel& attachment : attachments) {
            // Service and attachment are parameters and not captures, so they live in each
            // coroutine's frame after the closure is gone. The task begins to run when called,
            // which is why `service` can be used here without a test.
            uploads.push_back([](QPointer<SupabaseChatStorageService> service,
                                 AttachmentModel item) -> QCoro::Task<AttachmentModel> {
                try {
                    QCoro::Task<AttachmentModel> upload = service->uploadAttachment(item);
                    AttachmentModel uploaded = co_await std::move(upload);
                    co_return uploaded;
                } catch (...) {
                    // The file name and the full error text go to the debug log; the warning
                    // carries the id and the loggable text instead. Keep that split when changing
                    // these lines.
                    logDebug(QStringLiteral("Failed to upload attachment ") + item.name +
                             QStringLiteral(": ") + exceptionText(std::current_exception()));
                    logWarning(QStringLiteral("Failed to upload attachment ") + item.id +
                               QStringLiteral(": ") + storageErrorText());
                }
                // Swallowing the error and returning the original keeps one bad file from ending
                // the other uploads.
                co_return item;
            }(self, attachment));
        }
        QList<AttachmentModel> results;
        // Awaiting in input order keeps results in that order too, whichever upload finishes
        // first.
        for (QCoro::Task<AttachmentModel>& upload : uploads) {
            AttachmentModel result = co_await std::move(upload);
            results.append(std::move(result));
        }
        logInfo(QStringLiteral("Successfully uploaded %1/%2 attachments")
                    .arg(countInCloud(results))
                    .arg(attachments.size()));
        co_return results;
    } catch (...) {
        failure = std::current_exception();
    }
    logError(QStringLiteral("Failed to upload attachments: ") + loggableErrorText(failure));
    std::rethrow_exception(handleError(failure, QStringLiteral("Failed to upload attachments")));
}

// Uploads one file with retries and returns a copy of the attachment that points to the stored
// object. Failures are logged, reported to the monitor and thrown as mapped errors.
QCoro::Task<AttachmentModel> SupabaseChatStorageService::uploadAttachment(AttachmentModel attachment) {
    // Stands before the try block, so a missing session throws directly and no monitor operation
    // is left open.
    const QString userId = currentUserId();
    // The operation started here has to be completed on every way out: the early return, the
    // success and the failure below each do so once.
    const QString operationId = m_monitor.startFileOperation(QStringLiteral("upload"), attachment.name,
                                                             attachment.size, attachment.mimeType, userId);
    // The monitor and the storage service outlive this call: both belong to the process or to the
    // service's owner, which keeps the service for the life of the process.
    PerformanceMonitoringService& monitor = m_monitor;
    std::exception_ptr failure;
    try {
        logDebug(QStringLiteral("Uploading attachment ") + attachment.name +
                 QStringLiteral(" to cloud storage"));
        // Checked before any file access, and outside the retry policy, since repeating the upload
        // could not cure an invalid attachment.
        const QStringList faults = attachment.validationErrors();
        if (!faults.isEmpty()) {
            throw StorageError(QStringLiteral("Invalid attachment: ") + faults.join(QStringLiteral(", ")),
                               QStringLiteral("INVALID_ATTACHMENT"), attachment.name);
        }
        // Makes a repeated upload cheap: an attachment that already has its URL is returned as it
        // is, and the monitor is told that 0 bytes were moved.
        if (isStoredInCloud(attachment) && attachment.hasCloudUrl()) {
            logDebug(QStringLiteral("Attachment ") + attachment.name +
                     QStringLiteral(" is already stored in cloud"));
            monitor.completeFileOperation(operationId, true, 0);
            co_return attachment;
        }
        // A missing local file is caught before the retry policy starts, so it fails at once
        // instead of being tried again.
        if (attachment.storageType == AttachmentStorageType::local && !attachment.path.isEmpty() &&
            !QFile::exists(attachment.path)) {
            throw StorageError::fileNotFound(attachment.name, attachment.path);
        }

        const QPointer<SupabaseChatStorageService> self(this);
        // The policy may call this several times, so it works on captured copies and reads the
        // file anew for each attempt. The captures are used again after the await, so the closure
        // must stay alive until the task ends.
        RetryPolicy::Operation<AttachmentModel> upload = [self, attachment,
                                                          userId]() -> QCoro::Task<AttachmentModel> {
            QFile file(attachment.path);
            if (!file.open(QIODevice::ReadOnly)) {
                throw StorageError::fileNotFound(attachment.name, attachment.path);
            }
            // The whole file is held in memory during the transfer; the file itself is closed
            // before the request starts.
            const QByteArray bytes = file.readAll();
            file.close();
            requireLiveStorage(self);
            QCoro::Task<QString> storing =
                self->m_storageService->uploadFile(bytes, attachment.name, attachment.mimeType, userId);
            const QString storagePath = co_await std::move(storing);
            // Tested again because the service may have gone during the transfer and its storage
            // service is needed for the URL.
            requireLiveStorage(self);
            AttachmentModel stored = attachment;
            // From here on `path` is the place in cloud storage and no longer the file on the
            // device. updateAttachmentUrls writes it to the storage_path column.
            stored.path = storagePath;
            stored.cloudUrl = self->m_storageService->getObjectUrl(storagePath);
            // A local attachment becomes both, since its file is still on the device. One that was
            // marked as both without a URL becomes cloud.
            stored.storageType = attachment.storageType == AttachmentStorageType::local
                                     ? AttachmentStorageType::both
                                     : AttachmentStorageType::cloud;
            stored.isAvailable = true;
            co_return stored;
        };
        RetryPolicy::OnRetry onRetry = warnOnRetry(QStringLiteral("upload attachment ") + attachment.id);
        QCoro::Task<AttachmentModel> uploading =
            RetryPolicy::executeStorage<AttachmentModel>(std::move(upload), std::move(onRetry), m_clock);
        const AttachmentModel result = co_await std::move(uploading);
        monitor.completeFileOperation(operationId, true, attachment.size, result.cloudUrl);
        logInfo(QStringLiteral("Successfully uploaded attachment ") + attachment.id +
                QStringLiteral(" to cloud storage"));
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    logDebug(QStringLiteral("Failed to upload attachment ") + attachment.name + QStringLiteral(": ") +
             exceptionText(failure));
    logError(QStringLiteral("Failed to upload attachment ") + attachment.id + QStringLiteral(": ") +
             loggableErrorText(failure));
    // Closes the monitor operation as failed, without a byte count or URL.
    monitor.completeFileOperation(operationId, false, std::nullopt, std::nullopt, exceptionText(failure));
    // Callers receive a mapped error, whatever type was thrown inside.
    std::rethrow_exception(handleError(failure, QStringLiteral("Failed to upload attachment")));
}

// Copies path, URL, storage type and availability into existing attachment rows. It updates and
// never inserts, so the rows must have been written beforehand.
QCoro::Task<> SupabaseChatStorageService::updateAttachmentUrls(QList<AttachmentModel> attachments) {
    if (attachments.isEmpty()) {
        co_return;
    }
    logDebug(QStringLiteral("Updating %1 attachment URLs in database").arg(attachments.size()));
    std::exception_ptr failure;
    try {
        const QString userId = currentUserId();
        // The closure needs the client alone, so it watches the client and not this service, and
        // can finish even if the service goes away.
        const QPointer<BackendClient> client = &backend();
        RetryPolicy::Operation<bool> update = [client, attachments, userId]() -> QCoro::Task<bool> {
            // A retry starts again from the first attachment. That does no harm, because each
            // update sets the same values as before.
            for (const AttachmentModel& attachment : attachments) {
                // An attachment whose upload failed has no URL; skipping it leaves its row as it
                // was and protects the dereference below.
                if (!attachment.hasCloudUrl()) {
                    continue;
                }
                // Tested for each attachment, as the client may be destroyed while the previous
                // update is awaited.
                if (!client) {
                    throw std::runtime_error("the backend client is gone");
                }
                QJsonObject changes;
                changes.insert(u"cloud_url", *attachment.cloudUrl);
                changes.insert(u"storage_path", attachment.path);
                changes.insert(u"storage_type", toString(attachment.storageType));
                changes.insert(u"is_available", attachment.isAvailable);
                BackendQuery query = client->from(kQueuedAttachmentsTable);
                query.update(changes)
                    .eq(QStringLiteral("id"), attachment.id)
                    .eq(QStringLiteral("user_id"), userId);
                const BackendResult<QJsonArray> updated = co_await query.execute();
                backendValueOrThrow(updated);
            }
            // The value is not read by the caller; it gives the operation a result type for the
            // retry policy.
            co_return true;
        };
        RetryPolicy::OnRetry onRetry = warnOnRetry(QStringLiteral("update attachment URLs"));
        QCoro::Task<bool> updating =
            RetryPolicy::executeNetwork<bool>(std::move(update), std::move(onRetry), m_clock);
        co_await std::move(updating);
        logInfo(QStringLiteral("Successfully updated attachment URLs in database"));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    logError(QStringLiteral("Failed to update attachment URLs: ") + loggableErrorText(failure));
    std::rethrow_exception(handleError(failure, QStringLiteral("Failed to update attachment URLs")));
}

// Lets a failed upload through, unlike uploadMessageAttachments, so the queue learns that the
// operation did not succeed.
QCoro::Task<> SupabaseChatStorageService::executeUploadAttachment(PendingOperation operation) {
    const AttachmentModel attachment = readQueuedAttachment(operation.data);
    logDebug(QStringLiteral("Executing queued upload attachment: ") + attachment.id);
    QCoro::Task<AttachmentModel> uploading = uploadAttachment(attachment);
    co_await std::move(uploading);
}

QCoro::Task<> SupabaseChatStorageService::executeUpdateAttachmentUrls(PendingOperation operation) {
    const QList<AttachmentModel> attachments = readQueuedAttachments(operation.data);
    logDebug(
        QStringLiteral("Executing queued update attachment URLs: %1 attachments").arg(attachments.size()));
    QCoro::Task<> updating = updateAttachmentUrls(attachments);
    co_await std::move(updating);
}

// Requires an existing session of this user and does not create one, in contrast to adding a
// message.
QCoro::Task<> SupabaseChatStorageService::executeSetActiveSession(PendingOperation operation) {
    const QString chatId = readQueuedChatId(operation.data);
    logDebug(QStringLiteral("Executing queued set active session: ") + chatId);
    const QString userId = currentUserId();
    const QPointer<SupabaseChatStorageService> self(this);
    QCoro::Task<bool> checking = sessionExists(chatId, userId);
    const bool exists = co_await std::move(checking);
    if (!self) {
        co_return;
    }
    if (!exists) {
        // Thrown and not merely logged, so that the queue sees the operation as failed. No state
        // row has been written by then.
        throw NetworkError(QStringLiteral("Chat session ") + chatId + QStringLiteral(" does not exist"),
                           QStringLiteral("SESSION_NOT_FOUND"));
    }
    QCoro::Task<> activating = setActiveSession(chatId, userId);
    co_await std::move(activating);
}

// Deletes the stored files first and the session row last. The file paths are known only from the
// attachment rows, which disappear together with the session, so the opposite order would leave
// files that nothing points to.
QCoro::Task<> SupabaseChatStorageService::executeDeleteChatSession(PendingOperation operation) {
    const QString chatId = readQueuedChatId(operation.data);
    logDebug(QStringLiteral("Executing queued delete chat session: ") + chatId);
    const QString userId = currentUserId();
    const QPointer<SupabaseChatStorageService> self(this);
    QCoro::Task<QList<AttachmentModel>> reading = getAttachmentsForSession(chatId, userId);
    const QList<AttachmentModel> attachments = co_await std::move(reading);
    for (const AttachmentModel& attachment : attachments) {
        if (!self) {
            co_return;
        }
        // A purely local attachment has a device path, which means nothing to cloud storage, so it
        // must not be passed to deleteFile.
        if (attachment.path.isEmpty() || !isStoredInCloud(attachment)) {
            continue;
        }
        // A file that cannot be deleted is logged and passed over; otherwise a single missing file
        // would keep the whole chat from being removed.
        try {
            QCoro::Task<> deleting = m_storageService->deleteFile(attachment.path);
            co_await std::move(deleting);
        } catch (...) {
            logDebug(QStringLiteral("Failed to delete attachment file ") + attachment.path +
                     QStringLiteral(": ") + exceptionText(std::current_exception()));
            logWarning(QStringLiteral("Failed to delete the file of attachment ") + attachment.id +
                       QStringLiteral(": ") + storageErrorText());
        }
    }
    // The loop's own test does not cover the await of its last turn, nor an empty list, so the
    // service is tested once more here.
    if (!self) {
        co_return;
    }
    // The schema's cascade removes the session's message and attachment rows with it.
    BackendQuery remove = backend().from(kQueuedSessionsTable);
    remove.remove().eq(QStringLiteral("id"), chatId).eq(QStringLiteral("user_id"), userId);
    const BackendResult<QJsonArray> removed = co_await remove.execute();
    backendValueOrThrow(removed);
}

// Needs two queries, because attachments are looked up by message id and not by session id: first
// the ids of the session's messages, then the attachments that belong to them.
QCoro::Task<QList<AttachmentModel>> SupabaseChatStorageService::getAttachmentsForSession(QString chatId,
                                                                                         QString userId) {
    const QPointer<SupabaseChatStorageService> self(this);
    BackendQuery messages = backend().from(kQueuedMessagesTable);
    messages.select(QStringLiteral("id"))
        .eq(QStringLiteral("session_id"), chatId)
        .eq(QStringLiteral("user_id"), userId);
    const BackendResult<QJsonArray> messageRows = co_await messages.execute();
    QStringList messageIds;
    for (const QJsonValue& row : backendValueOrThrow(messageRows)) {
        messageIds.append(row.toObject().value(u"id").toString());
    }
    // With no messages there can be no attachments to find, so the second query, with its empty id
    // list, is skipped.
    if (messageIds.isEmpty() || !self) {
        co_return {};
    }
    BackendQuery attachments = backend().from(kQueuedAttachmentsTable);
    // Selects whole rows, since attachmentFromRow builds a full model, where the first query
    // needed ids alone.
    attachments.select().eq(QStringLiteral("user_id"), userId).in(QStringLiteral("message_id"), messageIds);
    const BackendResult<QJsonArray> attachmentRows = co_await attachments.execute();
    QList<AttachmentModel> found;
    for (const QJsonValue& row : backendValueOrThrow(attachmentRows)) {
        found.append(QueuedChatRows::attachmentFromRow(row.toObject()));
    }
    co_return found;
}

// Turns whatever was caught into one of the service's own error types and returns it without
// throwing; callers rethrow the result. `error` must not be null, because rethrowing a null
// exception pointer is undefined.
std::exception_ptr SupabaseChatStorageService::handleError(const std::exception_ptr& error,
                                                           const QString& operation) {
    try {
        // Rethrowing is the way to sort an exception pointer by type, using the handlers below
        // from the most specific to the general.
        std::rethrow_exception(error);
    } catch (const SupabaseChatError&) {
        // Already one of the service's own errors, so it is returned as it is and does not get
        // wrapped again on its way up.
        return error;
    } catch (const AttachmentException& exception) {
        return std::make_exception_ptr(StorageError(exception.message(), QStringLiteral("ATTACHMENT_ERROR"),
                                                    exception.fileName(), exception.filePath(), error));
    } catch (const BackendException& exception) {
        // A null result leaves this handler without returning, and control goes on to the text
        // match after the try block.
        if (std::exception_ptr mapped = mapBackendError(exception, error, operation)) {
            return mapped;
        }
    } catch (...) {
    }
    // Reached by backend errors without a mapping and by exceptions of other types, such as a
    // std::runtime_error.
    return mapPlainError(error, operation);
}
