#pragma once

#include "data/models/chat_history.h"
#include "features/favorite/cubit/chat_history_date_filter.h"
#include "features/favorite/cubit/chat_history_sort_criteria.h"

#include <QList>
#include <QString>

/// The chat-history tab: every loaded chat, the ones that pass the filters in sort order, and the
/// filter and sort values.
struct ChatHistoryState {
    QList<ChatHistory> savedChatHistories{};
    QList<ChatHistory> filteredChatHistories{};
    QString searchQuery{};
    /// A load or refresh is running.
    bool isLoading = false;
    /// The text of the last failure; empty when the last operation succeeded.
    QString errorMessage{};
    bool showPrivateChats = true;
    bool showPublicChats = true;
    ChatHistoryDateFilter dateFilter = ChatHistoryDateFilter::all;
    ChatHistorySortCriteria sortCriteria = ChatHistorySortCriteria::updatedAt;
    /// False puts the latest, largest or last in code order first.
    bool sortAscending = false;

    /// Whether a search, a privacy chip or a date filter narrows the list; the sort does not count.
    bool hasActiveFilters() const {
        return !searchQuery.isEmpty() || !showPrivateChats || !showPublicChats ||
               dateFilter != ChatHistoryDateFilter::all;
    }

    bool operator==(const ChatHistoryState&) const = default;
};
