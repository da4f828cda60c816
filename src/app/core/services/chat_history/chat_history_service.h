#pragma once

#include "core/di/service_locator.h"
#include "data/models/chat_history.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class Box;
class Clock;
struct StoredChatHistoryEntry;
class ChatHistoryErrorHandler;
class ChatHistoryValidationService;

/// The user's chats on the device, one entry of the container's common Box per chat. Reads never throw
/// and leave out stored entries that do not read back as valid chats (those stay stored untouched and a
/// recovery attempt is logged); saves and deletes log their failures and throw them. Writes run one at a
/// time in call order. UI thread only.
class ChatHistoryService {
public:
    explicit ChatHistoryService(ServiceLocator& locator = serviceLocator(),
                                const Clock& clock = Clock::system());
    ~ChatHistoryService();
    ChatHistoryService(const ChatHistoryService&) = delete;
    ChatHistoryService& operator=(const ChatHistoryService&) = delete;

    /// The stored chat `chatId`; nothing for an empty id, an unknown one or one that does not read.
    QCoro::Task<std::optional<ChatHistory>> getChatHistory(QString chatId);
    /// Every valid stored chat, latest `updatedAt` first; empty when the store cannot be read.
    QCoro::Task<QList<ChatHistory>> getAllChatHistories();
    /// Whether getChatHistory finds `chatId`; false for an empty id.
    QCoro::Task<bool> chatHistoryExists(QString chatId);
    /// Validates `chat`, marks attachments whose file is gone unavailable and stores the chat under its
    /// id, replacing an earlier entry whole; `updatedAt` stays as given. Throws std::invalid_argument
    /// "Cannot save invalid chat history: " and the errors when the chat fails validation (before or
    /// after the attachment repair), nothing then written; BoxError when the box write fails.
    QCoro::Task<> saveChatHistory(ChatHistory chat);
    /// Removes the stored chat `chatId`; an unknown id writes nothing. Throws std::invalid_argument
    /// "Chat ID cannot be empty" for an empty id, BoxError when the box write fails.
    QCoro::Task<> deleteChatHistory(QString chatId);

    /// The box key of chat `chatId`'s entry.
    static QString entryKey(const QString& chatId);

private:
    class WriteTurns;

    static QCoro::Task<> recoverHistoryAsync(std::shared_ptr<const ChatHistoryErrorHandler> handler,
                                             QString key, QJsonObject raw, bool afterParsingError);

    /// Fills the chats from the box on first use, and again when the container holds another box.
    void ensureLoaded();
    void migrateLegacyValue(Box& box);
    void takeLoadedEntry(const StoredChatHistoryEntry& entry);
    void startRecovery(const QString& key, const QJsonObject& raw, bool afterParsingError);

    ServiceLocator& m_locator;
    std::shared_ptr<ChatHistoryErrorHandler> m_errorHandler;
    std::unique_ptr<ChatHistoryValidationService> m_validation;
    std::unique_ptr<WriteTurns> m_writeTurns;
    /// The box the chats below were read from; empty before the first read.
    std::weak_ptr<Box> m_loadedBox;
    /// The valid stored chats by id, in step with the box through this service's own writes.
    QHash<QString, ChatHistory> m_chats;
    /// Chat ids whose stored entry does not read back as a valid chat.
    QSet<QString> m_unreadable;
};
