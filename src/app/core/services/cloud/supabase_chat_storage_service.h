#pragma once

#include "data/models/attachment_model.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>

class BackendClient;
class ChatRealtimeService;
class Clock;
class PerformanceMonitoringService;
class SelectiveSubscriptionService;
class SupabaseOfflineQueueService;
class SupabaseStorageService;
struct ChatSessionModel;
struct PendingOperation;
struct UnifiedChatMessageModel;

/// The queued way of storing chats in the backend: it gives the offline queue one executor per
/// operation type (save a session, add a message, delete a session, set the active session, upload an
/// attachment, update attachment URLs), starts the queue, and keeps the change feed and the selective
/// subscriptions in step with the signed-in user. Executors read the signed-in user first and let every
/// failure reach the queue. UI thread only.
class SupabaseChatStorageService final : public QObject {
    Q_OBJECT

public:
    static constexpr char kSaveChatSession[] = "save_chat_session";
    static constexpr char kAddMessage[] = "add_message";
    static constexpr char kDeleteChatSession[] = "delete_chat_session";
    static constexpr char kSetActiveSession[] = "set_active_session";
    static constexpr char kUploadAttachment[] = "upload_attachment";
    static constexpr char kUpdateAttachmentUrls[] = "update_attachment_urls";

    /// Without `client` every call uses SupabaseService::client() at the moment it runs.
    SupabaseChatStorageService(std::shared_ptr<SupabaseOfflineQueueService> offlineQueue,
                               std::shared_ptr<ChatRealtimeService> realtime,
                               BackendClient* client = nullptr);
    SupabaseChatStorageService(std::shared_ptr<SupabaseOfflineQueueService> offlineQueue,
                               std::shared_ptr<ChatRealtimeService> realtime, BackendClient* client,
                               Clock& clock, PerformanceMonitoringService& monitor);
    ~SupabaseChatStorageService() override;

    /// The attachment as stored in the cloud: uploaded when it is only local (or has no cloud URL yet),
    /// unchanged when it is there already. Throws the SupabaseChatError of handleError, or
    /// AuthenticationError INVALID_SESSION when nobody is signed in.
    QCoro::Task<AttachmentModel> uploadAttachment(AttachmentModel attachment);
    /// Each attachment uploaded concurrently, the results in input order; a failed one comes back as it
    /// was.
    QCoro::Task<QList<AttachmentModel>> uploadAttachments(QList<AttachmentModel> attachments);
    /// Writes the cloud URL, path, storage type and availability of every attachment with a cloud URL
    /// into its row. Throws the SupabaseChatError of handleError.
    QCoro::Task<> updateAttachmentUrls(QList<AttachmentModel> attachments);
    /// Disposes the queue, the change feed and the selective subscriptions without waiting for them.
    void dispose();

    /// `error` as a SupabaseChatError for `operation`: a SupabaseChatError unchanged, an attachment failure
    /// as a storage error, backend auth, database and storage refusals, lost connections and time-outs by
    /// their status and message, anything else by its text.
    static std::exception_ptr handleError(const std::exception_ptr& error, const QString& operation);

private:
    BackendClient& backend() const;
    QString currentUserId() const;
    void registerExecutors();
    void initializeRealtimeService();
    void initializeSelectiveSubscription();

    QCoro::Task<> executeSaveChatSession(PendingOperation operation);
    QCoro::Task<> executeAddMessage(PendingOperation operation);
    QCoro::Task<> executeDeleteChatSession(PendingOperation operation);
    QCoro::Task<> executeSetActiveSession(PendingOperation operation);
    QCoro::Task<> executeUploadAttachment(PendingOperation operation);
    QCoro::Task<> executeUpdateAttachmentUrls(PendingOperation operation);

    QCoro::Task<> saveMessagesForSession(ChatSessionModel session, QString userId);
    QCoro::Task<> saveMessageAttachments(UnifiedChatMessageModel message, QString userId);
    QCoro::Task<> ensureSessionExists(QString chatId, std::optional<QString> chatName, QString userId);
    QCoro::Task<bool> sessionExists(QString chatId, QString userId);
    QCoro::Task<UnifiedChatMessageModel> uploadMessageAttachments(UnifiedChatMessageModel message);
    QCoro::Task<> updateSessionTimestamp(QString chatId, QString userId);
    QCoro::Task<> setActiveSession(QString chatId, QString userId);
    QCoro::Task<QList<AttachmentModel>> getAttachmentsForSession(QString chatId, QString userId);

    BackendClient* m_client = nullptr;
    Clock& m_clock;
    PerformanceMonitoringService& m_monitor;
    std::unique_ptr<SupabaseStorageService> m_storageService;
    std::shared_ptr<SupabaseOfflineQueueService> m_offlineQueue;
    std::shared_ptr<ChatRealtimeService> m_realtime;
    std::unique_ptr<SelectiveSubscriptionService> m_selectiveSubscription;
};
