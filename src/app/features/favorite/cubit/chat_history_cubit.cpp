/*
 * Loads chats from the cloud or the device, keeps the full list beside a filtered and sorted one
 * in the state, and deletes chats from both places. The filter and sort setters copy the state,
 * change their values and pass it to publishFiltered, which rebuilds the filtered list from the
 * full one and emits. Both loads first emit isLoading, then either a rebuilt list or an error.
 * After waiting they check that the object still exists and is open before they touch its state.
 */
#include "features/favorite/cubit/chat_history_cubit.h"

#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/services/chat_history/chat_history_service.h"
#include "core/services/cloud/cloud_backend_access.h"
#include "core/services/cloud/cloud_history_service.h"
#include "data/models/cloud/cloud_chat_message.h"
#include "data/models/cloud/cloud_chat_session.h"
#include "data/models/unified_chat_message_model.h"
#include "platform/time/clock.h"

#include <QHash>
#include <QPointer>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

namespace {

constexpr int kBrowserMessageLimit = 100;
constexpr qsizetype kSearchedMessageCount = 50;
// Both loads store the listed count under this key and messageCountOf reads it back, so sorting
// and statistics needn't rely on how many messages were fetched.
const QString kMessageCountKey = QStringLiteral("messageCount");

QString currentErrorText() {
    // Works just inside a catch block, since elsewhere there is no current exception to describe.
    return exceptionText(std::current_exception());
}

// `target` with the search, privacy, date and sort values of `values`.
ChatHistoryState withBrowserFilterValues(ChatHistoryState target, const ChatHistoryState& values) {
    // The lists, loading flag and error stay the target's. A new filter field has to be copied
    // here as well, or clearAllFilters would leave it set.
    target.searchQuery = values.searchQuery;
    target.showPrivateChats = values.showPrivateChats;
    target.showPublicChats = values.showPublicChats;
    target.dateFilter = values.dateFilter;
    target.sortCriteria = values.sortCriteria;
    target.sortAscending = values.sortAscending;
    return target;
}

// Backend refusals may quote the user's rows; log lines above debug level leave their details out.
QString currentLoggableErrorText() {
    return loggableErrorText(std::current_exception());
}

}  // namespace

ChatHistoryCubit::ChatHistoryCubit(std::shared_ptr<ChatHistoryService> store,
                                   std::shared_ptr<CloudHistoryService> cloud, const Clock& clock,
                                   QObject* parent)
    : Cubit<ChatHistoryState>(ChatHistoryState{}, parent),
      m_store(std::move(store)),
      m_cloud(std::move(cloud)),
      m_clock(clock) {}

ChatHistoryCubit::~ChatHistoryCubit() = default;

// The asynchronous operations keep the services in locals, so a holder closed or deleted while a
// request runs only drops the rest of the operation.

QCoro::Task<> ChatHistoryCubit::loadSavedChats() {
    // Turns null when the cubit is deleted, which is how the code after a wait can tell without
    // touching the object.
    QPointer self(this);
    const std::shared_ptr<CloudHistoryService> cloud = m_cloud;
    logInfo(QStringLiteral("ChatHistoryCubit: Loading chat histories from cloud storage"));
    // Starting from the current state keeps the old lists in place while the request runs.
    ChatHistoryState loading = state();
    loading.isLoading = true;
    emit(std::move(loading));

    QList<CloudChatSession> sessions;
    try {
        sessions = co_await cloud->getSessions();
    } catch (...) {
        const QString text = currentErrorText();
        logError(QStringLiteral("ChatHistoryCubit: Failed to load chat histories: ") +
                 currentLoggableErrorText());
        if (self && !self->isClosed()) {
            // The state is read afresh, so filter changes made during the request survive the
            // failure, and so does the old list.
            ChatHistoryState failed = state();
            failed.isLoading = false;
            failed.errorMessage = QStringLiteral("Failed to load saved chat histories: ") + text;
            emit(std::move(failed));
        }
        co_return;
    }
    // The pointer is tested first because isClosed() may not be called on a deleted object.
    if (!self || isClosed()) {
        co_return;
    }
    logInfo(QStringLiteral("ChatHistoryCubit: Loaded %1 sessions from cloud").arg(sessions.size()));

    QList<ChatHistory> chats;
    chats.reserve(sessions.size());
    for (const CloudChatSession& session : sessions) {
        try {
            QCoro::Task<QList<CloudChatMessage>> reading =
                cloud->getMessages(session.id, kBrowserMessageLimit);
            const QList<CloudChatMessage> messages = co_await std::move(reading);
            chats.append(convertCloudSessionToLocal(session, messages));
        } catch (...) {
            // A chat whose messages can't be read is left out and the rest go on: five sessions
            // with one failure give four chats and no error in the state.
            logError(QStringLiteral("ChatHistoryCubit: Failed to load messages for session ") + session.id +
                     QStringLiteral(": ") + currentLoggableErrorText());
        }
        // Checked in each round, so a closed cubit stops after the request in hand and doesn't
        // read all the remaining sessions.
        if (!self || isClosed()) {
            co_return;
        }
    }
    logInfo(QStringLiteral("ChatHistoryCubit: Converted %1 sessions to local format").arg(chats.size()));

    // Filter values changed while the load ran apply to the loaded list as well.
    ChatHistoryState loaded = state();
    loaded.savedChatHistories = std::move(chats);
    loaded.isLoading = false;
    // Both privacy switches go back on, while search, date and sort values stay. Chats converted
    // from the cloud are marked as not private, so with showPublicChats off the filtered list
    // would come out empty.
    loaded.showPrivateChats = true;
    loaded.showPublicChats = true;
    publishFiltered(std::move(loaded));
}

ChatHistory ChatHistoryCubit::convertCloudSessionToLocal(const CloudChatSession& session,
                                                         const QList<CloudChatMessage>& messages) {
    // Sorted in a copy, with equal times left in the order received. The message search relies on
    // the newest messages being at the end.
    QList<CloudChatMessage> oldestFirst = messages;
    std::stable_sort(
        oldestFirst.begin(), oldestFirst.end(),
        [](const CloudChatMessage& a, const CloudChatMessage& b) { return a.createdAt < b.createdAt; });

    ChatHistory chat;
    chat.chatId = session.id;
    // The cloud row has no privacy flag; its archived flag says nothing about privacy.
    chat.isPrivate = false;
    chat.createdAt = session.createdAt;
    chat.updatedAt = session.updatedAt;
    chat.name = session.title;
    chat.messages.reserve(oldestFirst.size());
    for (const CloudChatMessage& message : oldestFirst) {
        chat.messages.append(convertCloudMessageToLocal(message));
    }
    chat.metadata = session.metadata;
    // These entries go in after the session's own metadata, so they win where a key is already
    // present.
    chat.metadata.insert(QStringLiteral("isFavorite"), session.isFavorite);
    chat.metadata.insert(QStringLiteral("lastMessageAt"), session.lastMessageAt.toIso8601());
    // The session's count is used because the messages given may be just a part: the request for
    // them carries a limit of 100.
    chat.metadata.insert(kMessageCountKey, session.messageCount);
    chat.metadata.insert(QStringLiteral("totalTokensUsed"), session.totalTokensUsed);
    return chat;
}

UnifiedChatMessageModel ChatHistoryCubit::convertCloudMessageToLocal(const CloudChatMessage& message) {
    UnifiedChatMessageModel converted;
    converted.id = message.id;
    converted.content = message.content;
    // A role that isn't recognised counts as the user's, while isMine goes by the raw text alone.
    converted.role = chatRoleFromString(message.role).value_or(ChatRole::user);
    converted.timestamp = message.createdAt;
    converted.isMine = message.role == QStringLiteral("user");
    converted.contentType = MessageContentType::text;
    return converted;
}

void ChatHistoryCubit::searchChats(const QString& query) {
    ChatHistoryState next = state();
    // The query is kept as typed; lower-casing happens just for the comparison in
    // withFiltersApplied.
    next.searchQuery = query;
    publishFiltered(std::move(next));
}

void ChatHistoryCubit::filterByDate(ChatHistoryDateFilter filter) {
    ChatHistoryState next = state();
    next.dateFilter = filter;
    publishFiltered(std::move(next));
}

// With both switches off no chat passes and the filtered list is empty.
void ChatHistoryCubit::filterByPrivacy(bool showPrivate, bool showPublic) {
    ChatHistoryState next = state();
    next.showPrivateChats = showPrivate;
    next.showPublicChats = showPublic;
    publishFiltered(std::move(next));
}

void ChatHistoryCubit::sortChatHistories(ChatHistorySortCriteria criteria, bool ascending) {
    ChatHistoryState next = state();
    next.sortCriteria = criteria;
    next.sortAscending = ascending;
    publishFiltered(std::move(next));
}

void ChatHistoryCubit::clearAllFilters() {
    // A default state supplies the values, so its defaults are what cleared filters mean; the
    // loaded chats stay.
    publishFiltered(withBrowserFilterValues(state(), ChatHistoryState{}));
}

// Starts from savedChatHistories and not from the last filtered list, so loosening a filter brings
// chats back. A chat has to pass all three tests, and the search through messages comes last
// because it costs the most. The time is read once, so all chats are measured against the same
// moment.
ChatHistoryState ChatHistoryCubit::withFiltersApplied(ChatHistoryState next) const {
    const Timestamp now = m_clock.now();
    const QString query = next.searchQuery.toLower();
    QList<ChatHistory> passing;
    for (const ChatHistory& chat : next.savedChatHistories) {
        // Each chat is tested against the switch for its own kind.
        if (!(chat.isPrivate ? next.showPrivateChats : next.showPublicChats)) {
            continue;
        }
        if (next.dateFilter != ChatHistoryDateFilter::all &&
            !matchesDate(next.dateFilter, chat.lastActivity(), now)) {
            continue;
        }
        // Metadata stays out of the search: its texts ("true", dates) would match nearly every chat.
        if (!query.isEmpty() && !chat.name.toLower().contains(query) &&
            !searchInMessages(chat.messages, query)) {
            continue;
        }
        passing.append(chat);
    }
    sortHistories(passing, next.sortCriteria, next.sortAscending);
    next.filteredChatHistories = std::move(passing);
    // Publishing a list also drops the old error, so an error that should stay visible has to be
    // published afterwards.
    next.errorMessage.clear();
    return next;
}

void ChatHistoryCubit::publishFiltered(ChatHistoryState next) {
    emit(withFiltersApplied(std::move(next)));
}

bool ChatHistoryCubit::searchInMessages(const QList<UnifiedChatMessageModel>& messages,
                                        const QString& query) {
    // Just the last 50 messages are searched: of 120 the walk starts at index 70, and with 30 the
    // negative start is raised to 0. The query has to be lower case already, since only the
    // content is lowered here.
    const qsizetype first = std::max<qsizetype>(0, messages.size() - kSearchedMessageCount);
    for (qsizetype i = first; i < messages.size(); ++i) {
        if (messages.at(i).content.toLower().contains(query)) {
            return true;
        }
    }
    return false;
}

void ChatHistoryCubit::sortHistories(QList<ChatHistory>& chats, ChatHistorySortCriteria criteria,
                                     bool ascending) {
    const auto before = [criteria](const ChatHistory& a, const ChatHistory& b) {
        switch (criteria) {
            case ChatHistorySortCriteria::name:
                return a.name < b.name;
            case ChatHistorySortCriteria::updatedAt:
                return a.updatedAt < b.updatedAt;
            case ChatHistorySortCriteria::createdAt:
                return a.createdAt < b.createdAt;
            case ChatHistorySortCriteria::messageCount:
                return messageCountOf(a) < messageCountOf(b);
        }
        // Reached just for a value outside the cases above; all chats then compare equal and keep
        // their order.
        return false;
    };
    std::stable_sort(chats.begin(), chats.end(), [&](const ChatHistory& a, const ChatHistory& b) {
        // Descending swaps the arguments. Negating the result would make equal chats come before
        // each other, which std::stable_sort doesn't allow. Ties keep their order in both
        // directions.
        return ascending ? before(a, b) : before(b, a);
    });
}

// Deletes the chat in the cloud and then on the device, and checks twice. The first check asks the
// device store before the chat leaves the lists; the second asks both places afterwards. If the
// cubit is found closed after a check, that check's result is returned and the state is left
// alone. The id is taken by value because the coroutine needs it after the caller has moved on.
QCoro::Task<bool> ChatHistoryCubit::deleteChat(QString chatId) {
    QPointer self(this);
    const std::shared_ptr<ChatHistoryService> store = m_store;
    const std::shared_ptr<CloudHistoryService> cloud = m_cloud;
    try {
        // The cloud goes first: the list is read from there, and a chat that stays there would come back.
        QCoro::Task<> cloudDelete = cloud->deleteSession(chatId);
        // A throw here skips the device delete, so the local copy is kept when the cloud request
        // fails.
        co_await std::move(cloudDelete);
        QCoro::Task<> localDelete = store->deleteChatHistory(chatId);
        co_await std::move(localDelete);
        QCoro::Task<bool> deletedCheck = verifyChatDeleted(chatId);
        const bool deleted = co_await std::move(deletedCheck);
        if (!self || isClosed()) {
            co_return deleted;
        }
        if (!deleted) {
            publishError(QStringLiteral("Failed to delete chat history: Chat still exists in storage"));
            co_return false;
        }

        ChatHistoryState next = state();
        const auto ofChat = [&chatId](const ChatHistory& chat) { return chat.chatId == chatId; };
        // Taking the chat out of both lists keeps their order, so no new filtering or sorting is
        // needed.
        next.savedChatHistories.removeIf(ofChat);
        next.filteredChatHistories.removeIf(ofChat);
        next.errorMessage.clear();
        emit(std::move(next));

        QCoro::Task<bool> consistencyCheck = verifyStorageState(chatId);
        const bool consistent = co_await std::move(consistencyCheck);
        if (!self || isClosed()) {
            co_return consistent;
        }
        if (!consistent) {
            // Something stored the chat again meanwhile: the list shows what the cloud holds now.
            co_await loadSavedChats();
            if (self && !self->isClosed()) {
                // Comes after the reload because a successful load clears errorMessage. If the
                // load failed, this text replaces its message.
                publishError(
                    QStringLiteral("Storage state was inconsistent after deletion - refreshed from storage"));
            }
            co_return false;
        }
        co_return true;
    } catch (...) {
        const QString text = currentErrorText();
        if (self && !self->isClosed()) {
            publishError(QStringLiteral("Error deleting chat history: ") + text);
        }
        co_return false;
    }
}

// Asks the device store alone; the cloud's side is looked at later, in verifyStorageState.
QCoro::Task<bool> ChatHistoryCubit::verifyChatDeleted(QString chatId) {
    const std::shared_ptr<ChatHistoryService> store = m_store;
    QCoro::Task<bool> lookup = store->chatHistoryExists(chatId);
    const bool stillStored = co_await std::move(lookup);
    co_return !stillStored;
}

QCoro::Task<> ChatHistoryCubit::refreshFromStorage() {
    QPointer self(this);
    const std::shared_ptr<ChatHistoryService> store = m_store;
    // The filter values of this moment are put back after the read, over any changed while it ran.
    // loadSavedChats differs here: it keeps the later search, date and sort values.
    const ChatHistoryState remembered = state();
    ChatHistoryState loading = state();
    loading.isLoading = true;
    emit(std::move(loading));
    try {
        QList<ChatHistory> chats = co_await readDeviceChats(store, m_cloud);
        if (!self || isClosed()) {
            co_return;
        }
        ChatHistoryState refreshed = withBrowserFilterValues(state(), remembered);
        refreshed.savedChatHistories = std::move(chats);
        refreshed.isLoading = false;
        publishFiltered(std::move(refreshed));
    } catch (...) {
        const QString text = currentErrorText();
        if (self && !self->isClosed()) {
            // Just the flag and the error change, so the list shown before the refresh stays.
            ChatHistoryState failed = state();
            failed.isLoading = false;
            failed.errorMessage = QStringLiteral("Failed to refresh from storage: ") + text;
            emit(std::move(failed));
        }
    }
}

// True just when neither the device nor the cloud has the chat. A lookup that throws counts as
// false, so deleteChat then reloads the list, and its own message replaces the one published here.
QCoro::Task<bool> ChatHistoryCubit::verifyStorageState(QString deletedChatId) {
    QPointer self(this);
    const std::shared_ptr<ChatHistoryService> store = m_store;
    const std::shared_ptr<CloudHistoryService> cloud = m_cloud;
    try {
        QCoro::Task<bool> localLookup = store->chatHistoryExists(deletedChatId);
        const bool storedOnDevice = co_await std::move(localLookup);
        QCoro::Task<std::optional<CloudChatSession>> cloudLookup = cloud->getSession(deletedChatId);
        const std::optional<CloudChatSession> inCloud = co_await std::move(cloudLookup);
        co_return !storedOnDevice && !inCloud;
    } catch (...) {
        const QString text = currentErrorText();
        if (self && !self->isClosed()) {
            publishError(QStringLiteral("Error verifying storage state: ") + text);
        }
        co_return false;
    }
}

// Reads the device's chats and brings them in line with the cloud's listing. Cloud failures are
// just logged, so the chats can still be listed offline, while a failure of the device read
// reaches the caller. The services come by value, which keeps them alive for as long as the
// coroutine runs.
QCoro::Task<QList<ChatHistory>> ChatHistoryCubit::readDeviceChats(
    std::shared_ptr<ChatHistoryService> store, std::shared_ptr<CloudHistoryService> cloud) {
    // Chats stored before each account kept its own are this account's when its cloud history holds them.
    const QStringList unowned = store->unownedChatIds();
    if (!unowned.isEmpty()) {
        try {
            QStringList own;
            for (const CloudChatSession& session : co_await cloud->getSessionsWithIds(unowned)) {
                own.append(session.id);
            }
            // Just the ids the cloud returned are adopted: with a, b and c unowned and a and c
            // returned, b is not handed over.
            co_await store->adoptChats(own);
        } catch (...) {
            logWarning(
                QStringLiteral("ChatHistoryCubit: Chats stored before accounts were kept apart wait for "
                               "another try: ") +
                currentLoggableErrorText());
        }
    }
    // Has to follow the adoption, so that the store answers with its outcome in place.
    QList<ChatHistory> chats = co_await store->getAllChatHistories();
    QStringList ids;
    for (const ChatHistory& chat : chats) {
        ids.append(chat.chatId);
    }
    QHash<QString, CloudChatSession> inCloud;
    // Tells a cloud that answered and holds none of the chats from one that didn't answer; inCloud
    // is empty in both cases.
    bool cloudAnswered = false;
    if (!ids.isEmpty()) {
        try {
            for (CloudChatSession& session : co_await cloud->getSessionsWithIds(ids)) {
                inCloud.insert(session.id, std::move(session));
            }
            cloudAnswered = true;
        } catch (...) {
            logWarning(QStringLiteral("ChatHistoryCubit: The cloud could not say which chats it holds: ") +
                       currentLoggableErrorText());
        }
    }
    // A chat the cloud holds is listed as the cloud lists it, whichever source the list came from; the
    // count is the chat's own. Without the cloud's answer a chat keeps its stored privacy flag.
    for (ChatHistory& chat : chats) {
        const auto session = inCloud.constFind(chat.chatId);
        if (session != inCloud.constEnd()) {
            chat.name = session->title;
            chat.isPrivate = false;
            chat.metadata.insert(kMessageCountKey, session->messageCount);
            continue;
        }
        // A chat missing from the cloud's answer becomes private even if stored as public. Without
        // an answer cloudAnswered is false and the stored flag stands.
        chat.isPrivate = chat.isPrivate || cloudAnswered;
        chat.metadata.insert(kMessageCountKey, static_cast<int>(chat.messageCount()));
    }
    co_return chats;
}

int ChatHistoryCubit::messageCountOf(const ChatHistory& chat) {
    const QJsonValue listed = chat.metadata.value(kMessageCountKey);
    // A missing or non-numeric entry falls back to counting the messages the chat holds.
    return listed.isDouble() ? listed.toInt() : static_cast<int>(chat.messageCount());
}

ChatHistoryStats ChatHistoryCubit::getStats() const {
    ChatHistoryStats stats;
    // Goes over the full list, so chats hidden by the filters are counted too.
    for (const ChatHistory& chat : state().savedChatHistories) {
        ++stats.totalChats;
        stats.privateChats += chat.isPrivate ? 1 : 0;
        stats.totalMessages += messageCountOf(chat);
        stats.chatsWithAttachments += chat.hasAttachments() ? 1 : 0;
    }
    return stats;
}

void ChatHistoryCubit::publishError(const QString& text) {
    ChatHistoryState next = state();
    next.errorMessage = text;
    // Emitted directly, because publishFiltered would clear the message just set. The lists and
    // the loading flag stay as they are.
    emit(std::move(next));
}
