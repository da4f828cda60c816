#pragma once

#include "core/di/service_locator.h"
#include "data/models/chat_history.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class Box;
class Clock;
struct StoredChatHistoryEntry;
class ChatHistoryErrorHandler;
class ChatHistoryValidationService;

/// The signed-in account's chats on the device, one entry of the container's common Box per chat, kept
/// apart from every other account's. Reads never throw and leave out stored entries that do not read back
/// as valid chats (those stay stored untouched and a recovery attempt is logged); while nobody is signed
/// in they find nothing. Saves and deletes log their failures and throw them. Writes run one at a time in
/// call order. Chats stored before they were kept per account belong to no account until one adopts
/// them. UI thread only.
class ChatHistoryService {
public:
    /// The id of the signed-in account; empty while nobody is signed in.
    using CurrentAccount = std::function<QString()>;

    ChatHistoryService(ServiceLocator& locator, const Clock& clock, CurrentAccount currentAccount);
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
    /// after the attachment repair), nothing then written; std::runtime_error while nobody is signed in;
    /// BoxError when the box write fails.
    QCoro::Task<> saveChatHistory(ChatHistory chat);
    /// Removes the stored chat `chatId`; an unknown id writes nothing. Throws std::invalid_argument
    /// "Chat ID cannot be empty" for an empty id, std::runtime_error while nobody is signed in, BoxError
    /// when the box write fails.
    QCoro::Task<> deleteChatHistory(QString chatId);

    /// The ids of the chats stored before chats were kept per account, which no account has adopted.
    QStringList unownedChatIds();
    /// Hands the unowned chats `chatIds` to the signed-in account as they are stored; an id the account
    /// already keeps a chat under sets the unowned one aside in the box. Ids of no unowned chat are
    /// passed over. Throws std::runtime_error while nobody is signed in, BoxError when a box write fails.
    QCoro::Task<> adoptChats(QStringList chatIds);

    /// The box key of chat `chatId`'s entry in the store of `account`.
    static QString entryKey(const QString& account, const QString& chatId);
    /// The box key of the unowned chat `chatId`.
    static QString unownedEntryKey(const QString& chatId);

private:
    class WriteTurns;

    static QCoro::Task<> recoverHistoryAsync(std::shared_ptr<const ChatHistoryErrorHandler> handler,
                                             QString key, QJsonObject raw, bool afterParsingError);

    /// Fills the chats of the signed-in account from the box on first use, and again when the container
    /// holds another box or another account signed in; returns that account.
    QString ensureLoaded();
    /// The signed-in account; throws std::runtime_error while nobody is signed in.
    QString requireAccount();
    void migrateLegacyValue(Box& box);
    void takeLoadedEntry(const StoredChatHistoryEntry& entry);
    void startRecovery(const QString& key, const QJsonObject& raw, bool afterParsingError);

    ServiceLocator& m_locator;
    CurrentAccount m_currentAccount;
    std::shared_ptr<ChatHistoryErrorHandler> m_errorHandler;
    std::unique_ptr<ChatHistoryValidationService> m_validation;
    std::unique_ptr<WriteTurns> m_writeTurns;
    /// The box and the account the chats below were read for; empty before the first read.
    std::weak_ptr<Box> m_loadedBox;
    QString m_loadedAccount;
    /// The valid stored chats by id, in step with the box through this service's own writes.
    QHash<QString, ChatHistory> m_chats;
    /// Chat ids whose stored entry does not read back as a valid chat.
    QSet<QString> m_unreadable;
};
