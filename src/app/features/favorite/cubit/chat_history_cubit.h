#pragma once

#include "core/state/cubit.h"
#include "features/favorite/cubit/chat_history_state.h"
#include "features/favorite/cubit/chat_history_stats.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>

class ChatHistoryService;
class Clock;
class CloudHistoryService;
struct CloudChatMessage;
struct CloudChatSession;
struct UnifiedChatMessageModel;

/// The state of the chat-history tab: loads the signed-in user's chats from the cloud history, searches,
/// filters and sorts them, and deletes a chat from the cloud and the device. No operation throws: a
/// failure becomes the state's `errorMessage`. States that would arrive after close are dropped.
class ChatHistoryCubit final : public Cubit<ChatHistoryState> {
    Q_OBJECT

public:
    ChatHistoryCubit(std::shared_ptr<ChatHistoryService> store, std::shared_ptr<CloudHistoryService> cloud,
                     const Clock& clock, QObject* parent = nullptr);
    ~ChatHistoryCubit() override;

    /// Replaces the list by the cloud's chats, each with its newest 100 messages; a chat whose messages
    /// cannot be read is left out. Both privacy chips are switched on; the other filters stay.
    QCoro::Task<> loadSavedChats();
    /// Keeps the chats whose name, or one of whose last 50 messages, contains `query` in any case.
    void searchChats(const QString& query);
    void filterByDate(ChatHistoryDateFilter filter);
    void filterByPrivacy(bool showPrivate, bool showPublic);
    void sortChatHistories(ChatHistorySortCriteria criteria, bool ascending);
    /// No search, both privacy chips, every date, latest update first.
    void clearAllFilters();
    /// Deletes the chat from the cloud and from the device and takes it off the list. True only when it
    /// is gone from both; otherwise `errorMessage` says why.
    QCoro::Task<bool> deleteChat(QString chatId);
    /// Replaces the list by the account's chats stored on the device, keeping the filter and sort values;
    /// a chat the cloud history also holds shows the cloud's title, count and synced state.
    QCoro::Task<> refreshFromStorage();
    /// Whether `deletedChatId` is gone from the cloud and from the device.
    QCoro::Task<bool> verifyStorageState(QString deletedChatId);
    /// Counts over every loaded chat, filters aside.
    ChatHistoryStats getStats() const;

    /// The number of messages the chat has, also where the list holds only the newest of them.
    static int messageCountOf(const ChatHistory& chat);
    /// Orders `chats` by `criteria`, the largest or latest first unless `ascending`.
    static void sortHistories(QList<ChatHistory>& chats, ChatHistorySortCriteria criteria, bool ascending);

private:
    static ChatHistory convertCloudSessionToLocal(const CloudChatSession& session,
                                                  const QList<CloudChatMessage>& messages);
    static UnifiedChatMessageModel convertCloudMessageToLocal(const CloudChatMessage& message);
    /// The account's chats on the device, after taking up the ones stored before accounts were kept apart
    /// that its cloud history holds; each listed as the cloud lists it when the cloud holds it.
    static QCoro::Task<QList<ChatHistory>> readDeviceChats(std::shared_ptr<ChatHistoryService> store,
                                                           std::shared_ptr<CloudHistoryService> cloud);
    /// `next` with its filtered list rebuilt from its chats and values, and without error.
    ChatHistoryState withFiltersApplied(ChatHistoryState next) const;
    void publishFiltered(ChatHistoryState next);
    static bool searchInMessages(const QList<UnifiedChatMessageModel>& messages, const QString& query);
    QCoro::Task<bool> verifyChatDeleted(QString chatId);
    void publishError(const QString& text);

    std::shared_ptr<ChatHistoryService> m_store;
    std::shared_ptr<CloudHistoryService> m_cloud;
    const Clock& m_clock;
};
