/*
 * Keeps chats as separate JSON entries in the Box and serves reads from a copy in memory. Reads
 * and writes first pass through ensureLoaded, which splits the old single map, reads the entries
 * on the calling thread, decodes them on the thread pool and sorts them into m_chats or
 * m_unreadable. Saves and deletes queue for a turn, change the box first and the memory second, so
 * a failed box write leaves both as they were. Reads turn exceptions into log lines and empty
 * results, while writes log them and throw them on.
 */
#include "core/services/chat_history/chat_history_service.h"

#include "core/errors/detached_task.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/helpers/process_memory.h"
#include "core/services/chat_history/chat_history_error_handler.h"
#include "core/services/chat_history/chat_history_validation_service.h"
#include "platform/boxstore/box.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QtConcurrent>

#include <algorithm>
#include <coroutine>
#include <deque>
#include <stdexcept>

// One stored entry on its way from the box to the chats in memory.
struct StoredChatHistoryEntry {
    QString chatId;
    QString text;
    // Set before the chat is built from it, so it still holds the object for a recovery when
    // ChatHistory::fromJson throws.
    QJsonValue raw;
    // Present once fromJson succeeded, which does not mean the chat is valid; takeLoadedEntry
    // checks isValid as well. After decoding, an entry has either a chat or an error.
    std::optional<ChatHistory> chat;
    /// Why the entry did not read: the box could not open it, it is no JSON, or no chat record.
    std::exception_ptr error;
};

namespace {

const QString kChatHistoriesLegacyKey = QStringLiteral("chat_histories");
// The trailing slash keeps the old map's own key, "chat_histories", from matching when
// ensureLoaded looks for entries by prefix.
const QString kChatHistoryEntryPrefix = QStringLiteral("chat_histories/");
const QString kChatHistoryLogPrefix = QStringLiteral("ChatHistoryService: ");
// From this length of its stored text on, saving a chat is followed by handing its freed memory back.
constexpr qsizetype kLongChatCharacters = 256 * 1024;

QString encodeChatHistoryEntry(const ChatHistory& chat) {
    return QString::fromUtf8(QJsonDocument(chat.toJson()).toJson(QJsonDocument::Compact));
}

std::invalid_argument invalidChatHistory(const QStringList& errors) {
    return std::invalid_argument(
        (QStringLiteral("Cannot save invalid chat history: ") + errors.join(QStringLiteral(", ")))
            .toStdString());
}

// Any JSON value as compact text; QJsonDocument itself only takes arrays and objects.
QString jsonValueText(const QJsonValue& value) {
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

// Expects a key that starts with the entry prefix: "chat_histories/abc" loses its first 15
// characters and gives the id "abc". A failed read is kept in the entry instead of thrown, so one
// bad entry does not stop the others from loading.
StoredChatHistoryEntry readStoredChatHistoryEntry(const Box& box, const QString& key) {
    StoredChatHistoryEntry entry;
    entry.chatId = key.mid(kChatHistoryEntryPrefix.size());
    try {
        entry.text = box.get(key).toText();
    } catch (...) {
        entry.error = std::current_exception();
    }
    return entry;
}

QJsonObject decodeLegacyChatHistories(const QString& text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        throw std::invalid_argument(error.errorString().toStdString());
    }
    if (!document.isObject()) {
        throw std::invalid_argument("the stored chat histories are no JSON object");
    }
    return document.object();
}

// Entries copied from the old single map may hold a member that is no object, such as a string, which
// QJsonDocument alone does not parse; such text is read wrapped in a list. Safe on any thread.
void decodeStoredChatHistoryEntry(StoredChatHistoryEntry& entry) {
    // The box could not deliver the text, so there is nothing to decode, and the first error must
    // stay the one that is logged.
    if (entry.error) {
        return;
    }
    try {
        const QByteArray utf8 = entry.text.toUtf8();
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
        if (error.error == QJsonParseError::NoError && document.isObject()) {
            entry.raw = document.object();
        } else {
            const QJsonDocument wrapped = QJsonDocument::fromJson("[" + utf8 + "]", &error);
            // Exactly one element must come out of the wrapping. Empty text gives [] with no
            // element and the text 1,2 gives two, and both are rejected, though each parses
            // without an error once wrapped.
            if (error.error != QJsonParseError::NoError || wrapped.array().size() != 1) {
                throw std::invalid_argument("the stored chat history is no JSON text");
            }
            entry.raw = wrapped.array().first();
        }
        if (!entry.raw.isObject()) {
            throw std::invalid_argument("the stored chat history is no JSON object");
        }
        entry.chat = ChatHistory::fromJson(entry.raw.toObject());
    } catch (...) {
        // Kept in the entry because this runs inside a blocking map over the whole list, where an
        // escaping exception would end the load for every chat.
        entry.error = std::current_exception();
    }
}

}  // namespace

// Hands the right to write to one coroutine at a time, in the order they asked for it.
class ChatHistoryService::WriteTurns {
public:
    // Holds the turn for the length of a scope and passes it on when destroyed, so returning early
    // and throwing both release it. Create it straight after awaiting wait(); a turn taken without
    // it would block later writes for good.
    class Turn {
    public:
        explicit Turn(WriteTurns& turns) : m_turns(turns) {}
        ~Turn() { m_turns.passOn(); }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

    private:
        WriteTurns& m_turns;
    };

    struct Awaiter {
        WriteTurns& turns;
        // A free turn is taken here without suspending. Otherwise the coroutine suspends and
        // await_suspend puts it at the end of the queue.
        bool await_ready() const noexcept {
            if (turns.m_busy) {
                return false;
            }
            turns.m_busy = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> waiting) { turns.m_waiting.push_back(waiting); }
        void await_resume() const noexcept {}
    };

    Awaiter wait() { return Awaiter{*this}; }

private:
    // With coroutines waiting, m_busy stays true and the turn goes directly to the first of them.
    // If A holds it while B and C wait, the end of A resumes B, and a D that asks meanwhile queues
    // behind C. The resumed coroutine runs inside this call until it next suspends or ends, so it
    // is removed from the queue first.
    void passOn() {
        if (m_waiting.empty()) {
            m_busy = false;
            return;
        }
        const std::coroutine_handle<> next = m_waiting.front();
        m_waiting.pop_front();
        next.resume();
    }

    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiting;
};

ChatHistoryService::ChatHistoryService(ServiceLocator& locator, const Clock& clock)
    : m_locator(locator),
      m_errorHandler(std::make_shared<ChatHistoryErrorHandler>(clock)),
      m_validation(std::make_unique<ChatHistoryValidationService>()),
      m_writeTurns(std::make_unique<WriteTurns>()) {}

// Defined here because the unique_ptr members need their complete types to be destroyed, and the
// header only declares them.
ChatHistoryService::~ChatHistoryService() = default;

QString ChatHistoryService::entryKey(const QString& chatId) {
    return kChatHistoryEntryPrefix + chatId;
}

void ChatHistoryService::ensureLoaded() {
    const std::shared_ptr<Box> box = m_locator.get<Box>();
    // The box is remembered through a weak pointer, so this service does not keep it alive.
    // Another box in the container fails the comparison and everything is read again.
    if (m_loadedBox.lock() == box) {
        return;
    }
    m_chats.clear();
    m_unreadable.clear();
    // Must run before the keys are listed, or chats just moved out of the old map would be missing
    // from this load.
    migrateLegacyValue(*box);
    QList<StoredChatHistoryEntry> entries;
    const QStringList keys = box->keys();
    for (const QString& key : keys) {
        if (key.startsWith(kChatHistoryEntryPrefix)) {
            entries.append(readStoredChatHistoryEntry(*box, key));
        }
    }
    // Decoding is most of the first read's time and touches nothing shared, so it is spread over the
    // thread pool; the outcome is taken in on this thread.
    QtConcurrent::blockingMap(entries, &decodeStoredChatHistoryEntry);
    for (const StoredChatHistoryEntry& entry : entries) {
        takeLoadedEntry(entry);
    }
    // Set only after all entries are taken in. If migration or listing the keys throws, the new
    // box is not marked as loaded and the next call starts over.
    m_loadedBox = box;
    // The stored texts and JSON trees have to be freed first, or there would be little for the
    // next call to hand back.
    entries.clear();
    ProcessMemory::releaseFreedMemory();
}

// Splits the single map of earlier versions into entries, copying each member as it stands; then the old
// value is set aside, as is a value that cannot be read. A failed box write leaves the old value in place
// for the next attempt.
void ChatHistoryService::migrateLegacyValue(Box& box) {
    if (!box.containsKey(kChatHistoriesLegacyKey)) {
        return;
    }
    QJsonObject legacy;
    try {
        const QString text = box.get(kChatHistoriesLegacyKey).toText();
        if (!text.isEmpty()) {
            legacy = decodeLegacyChatHistories(text);
        }
    } catch (...) {
        logError(kChatHistoryLogPrefix + QStringLiteral("Error retrieving chat histories map: ") +
                 exceptionText(std::current_exception()));
        box.setAside(kChatHistoriesLegacyKey);
        logWarning(kChatHistoryLogPrefix +
                   QStringLiteral("The unreadable \"chat_histories\" value was kept aside in the box"));
        return;
    }
    for (auto it = legacy.begin(); it != legacy.end(); ++it) {
        const QString key = entryKey(it.key());
        // An entry that already exists wins over the old map's copy. This makes a repeated
        // migration harmless: if the third of five writes fails, the next attempt skips the first
        // two and goes on with the third.
        if (!box.containsKey(key)) {
            box.put(key, BoxValue::fromText(jsonValueText(it.value())));
        }
    }
    // Comes after all the copies, since until then the old value is the only complete source.
    box.setAside(kChatHistoriesLegacyKey);
    if (!legacy.isEmpty()) {
        logInfo(
            kChatHistoryLogPrefix +
            QStringLiteral("Moved %1 chat histories to entries of their own; the old value was kept aside")
                .arg(legacy.size()));
    }
}

// Sorts an entry into one of two sets: a valid chat goes to m_chats, and the id of anything else
// to m_unreadable, which later makes a save set the stored entry aside before replacing it.
// Recovery starts only where a JSON object was decoded, because it works from the object's fields.
void ChatHistoryService::takeLoadedEntry(const StoredChatHistoryEntry& entry) {
    if (entry.chat && entry.chat->isValid()) {
        m_chats.insert(entry.chatId, *entry.chat);
        return;
    }
    m_unreadable.insert(entry.chatId);
    if (entry.chat) {
        logWarning(kChatHistoryLogPrefix +
                   QStringLiteral("Invalid chat history %1 found, attempting recovery").arg(entry.chatId));
        startRecovery(entry.chatId, entry.raw.toObject(), false);
        return;
    }
    logError(
        kChatHistoryLogPrefix +
        QStringLiteral("Error parsing chat history %1: %2").arg(entry.chatId, exceptionText(entry.error)));
    if (entry.raw.isObject()) {
        startRecovery(entry.chatId, entry.raw.toObject(), true);
    }
}

void ChatHistoryService::startRecovery(const QString& key, const QJsonObject& raw, bool afterParsingError) {
    detach(recoverHistoryAsync(m_errorHandler, key, raw, afterParsingError));
}

// Static and given its own copies and a shared handler, because it runs detached and may outlast
// the service and the entry it came from. The outcome is only logged; neither the box nor the
// chats in memory change.
QCoro::Task<> ChatHistoryService::recoverHistoryAsync(std::shared_ptr<const ChatHistoryErrorHandler> handler,
                                                      QString key, QJsonObject raw, bool afterParsingError) {
    const QString suffix = afterParsingError ? QStringLiteral(" after parsing error") : QString();
    std::optional<ChatHistory> recovered;
    try {
        recovered = co_await handler->recoverChatHistory(key, raw);
    } catch (...) {
        // Leaves the result empty, so the failure line below is logged as well.
        logError(kChatHistoryLogPrefix + QStringLiteral("Error in async recovery for %1: %2")
                                             .arg(key, exceptionText(std::current_exception())));
    }
    if (recovered) {
        logInfo(kChatHistoryLogPrefix + QStringLiteral("Successfully recovered chat history ") + key +
                suffix);
    } else {
        logError(kChatHistoryLogPrefix + QStringLiteral("Failed to recover chat history ") + key + suffix +
                 QStringLiteral(": no usable chat could be rebuilt"));
    }
}

QCoro::Task<std::optional<ChatHistory>> ChatHistoryService::getChatHistory(QString chatId) {
    try {
        if (chatId.isEmpty()) {
            throw std::invalid_argument("Chat ID cannot be empty");
        }
        ensureLoaded();
        const auto found = m_chats.constFind(chatId);
        if (found == m_chats.constEnd()) {
            // An unknown id is a normal answer and logs nothing, unlike the empty id above, which
            // goes through the catch block.
            co_return std::nullopt;
        }
        co_return *found;
    } catch (...) {
        logError(kChatHistoryLogPrefix + QStringLiteral("Error retrieving chat history %1: %2")
                                             .arg(chatId, exceptionText(std::current_exception())));
    }
    co_return std::nullopt;
}

QCoro::Task<QList<ChatHistory>> ChatHistoryService::getAllChatHistories() {
    try {
        ensureLoaded();
        QList<ChatHistory> chats = m_chats.values();
        // Newest first. The sort is not stable, so chats with the same updatedAt come in no
        // particular order.
        std::sort(chats.begin(), chats.end(),
                  [](const ChatHistory& a, const ChatHistory& b) { return a.updatedAt > b.updatedAt; });
        co_return chats;
    } catch (...) {
        logError(kChatHistoryLogPrefix + QStringLiteral("Error retrieving all chat histories: ") +
                 exceptionText(std::current_exception()));
    }
    co_return QList<ChatHistory>{};
}

QCoro::Task<bool> ChatHistoryService::chatHistoryExists(QString chatId) {
    // Answered here because getChatHistory would log an error for an empty id.
    if (chatId.isEmpty()) {
        co_return false;
    }
    try {
        const std::optional<ChatHistory> chat = co_await getChatHistory(chatId);
        co_return chat.has_value();
    } catch (...) {
        logError(kChatHistoryLogPrefix + QStringLiteral("Error checking if chat history exists: ") +
                 exceptionText(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<> ChatHistoryService::saveChatHistory(ChatHistory chat) {
    // The turn is taken before anything else because validation below is awaited, and another save
    // or delete could otherwise run in between.
    co_await m_writeTurns->wait();
    const WriteTurns::Turn turn(*m_writeTurns);
    try {
        // One answer stored without text must not keep the whole chat from being saved.
        chat = chat.withMissingAnswerTextsFilledIn();
        const ValidationResult validation = co_await m_validation->validateForSave(chat);
        if (validation.hasErrors()) {
            throw invalidChatHistory(validation.errors);
        }
        if (validation.hasWarnings()) {
            logWarning(kChatHistoryLogPrefix +
                       QStringLiteral("Warnings when saving chat history %1: %2")
                           .arg(chat.chatId, validation.warnings.join(QStringLiteral(", "))));
        }
        // Only a message with attachments to check detaches the list from the caller's: the stored chat
        // and the one on screen share their messages.
        for (qsizetype index = 0; index < chat.messages.size(); ++index) {
            const UnifiedChatMessageModel& shared = chat.messages.at(index);
            // A message flagged as having attachments but with an empty list still goes on, so
            // that its flag is corrected to false below.
            if (shared.attachments.isEmpty() && !shared.hasAttachments) {
                continue;
            }
            // The non-const access may detach the list, so the reference taken above should not be
            // used from here on.
            UnifiedChatMessageModel& message = chat.messages[index];
            message.attachments = m_errorHandler->validateAndRepairAttachments(message.attachments);
            message.hasAttachments = !message.attachments.isEmpty();
        }
        // Checked again because the repair may have changed the attachments since the first
        // validation.
        const QStringList repairedErrors = chat.validationErrors();
        if (!repairedErrors.isEmpty()) {
            throw invalidChatHistory(repairedErrors);
        }
        // From here to the end nothing is awaited, so the loaded state, the box and the key stay
        // consistent with each other. Loading also fills m_unreadable, which the next check
        // depends on.
        ensureLoaded();
        const std::shared_ptr<Box> box = m_locator.get<Box>();
        const QString key = entryKey(chat.chatId);
        // Has to happen before the put, which would overwrite the unreadable entry.
        if (m_unreadable.contains(chat.chatId) && box->setAside(key)) {
            logWarning(
                kChatHistoryLogPrefix +
                QStringLiteral("The stored chat history %1 could not be read; it was kept aside in the "
                               "box and the new one is stored")
                    .arg(chat.chatId));
        }
        const QString encoded = encodeChatHistoryEntry(chat);
        // The box is written before the memory changes. If this throws, m_chats and m_unreadable
        // still describe what is stored.
        box->put(key, BoxValue::fromText(encoded));
        // An id belongs to one of the two sets at a time; leaving it here would count the chat
        // twice in the log line below and set its good entry aside on the next save.
        m_unreadable.remove(chat.chatId);
        m_chats.insert(chat.chatId, chat);
        if (encoded.size() >= kLongChatCharacters) {
            // Encoding a long chat leaves its JSON tree's many small blocks free in the heap.
            ProcessMemory::releaseFreedMemory();
        }
        logDebug(kChatHistoryLogPrefix +
                 QStringLiteral("Successfully saved chat histories with %1 entries and "
                                "%2 characters written")
                     .arg(m_chats.size() + m_unreadable.size())
                     .arg(encoded.size()));
        logInfo(kChatHistoryLogPrefix + QStringLiteral("Saved chat history ") + chat.chatId);
    } catch (...) {
        logError(kChatHistoryLogPrefix + QStringLiteral("Error saving chat history: ") +
                 exceptionText(std::current_exception()));
        throw;
    }
}

QCoro::Task<> ChatHistoryService::deleteChatHistory(QString chatId) {
    co_await m_writeTurns->wait();
    const WriteTurns::Turn turn(*m_writeTurns);
    try {
        if (chatId.isEmpty()) {
            throw std::invalid_argument("Chat ID cannot be empty");
        }
        ensureLoaded();
        // Only chats that read as valid are found here, so an id listed in m_unreadable also ends
        // as nothing to delete and its entry stays in the box.
        if (!m_chats.contains(chatId)) {
            logInfo(kChatHistoryLogPrefix +
                    QStringLiteral("Chat history %1 does not exist, nothing to delete").arg(chatId));
            co_return;
        }
        // Removed from the box first, so that when this throws the chat stays in memory, matching
        // what is still stored.
        m_locator.get<Box>()->remove(entryKey(chatId));
        m_chats.remove(chatId);
        logInfo(kChatHistoryLogPrefix + QStringLiteral("Deleted chat history ") + chatId);
    } catch (...) {
        logError(kChatHistoryLogPrefix + QStringLiteral("Error deleting chat history %1: %2")
                                             .arg(chatId, exceptionText(std::current_exception())));
        throw;
    }
}
