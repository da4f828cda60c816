/*
 * Gives the sort keys of the history list their text names from one constant table, which
 * toString() reads through the shared names object.
 */
#include "features/favorite/cubit/chat_history_sort_criteria.h"

#include <array>

namespace {

using SortCriteriaEntry = EnumNames<ChatHistorySortCriteria>::Entry;
constexpr std::array kSortCriteriaEntries{
    SortCriteriaEntry{ChatHistorySortCriteria::name, "name"},
    SortCriteriaEntry{ChatHistorySortCriteria::updatedAt, "updatedAt"},
    SortCriteriaEntry{ChatHistorySortCriteria::createdAt, "createdAt"},
    SortCriteriaEntry{ChatHistorySortCriteria::messageCount, "messageCount"},
};

}  // namespace

const EnumNames<ChatHistorySortCriteria>& chatHistorySortCriteriaNames() {
    // Built at compile time with static storage, so the returned reference stays valid for the
    // whole run.
    static constexpr EnumNames<ChatHistorySortCriteria> names("ChatHistorySortCriteria",
                                                              kSortCriteriaEntries);
    return names;
}

QString toString(ChatHistorySortCriteria value) {
    return chatHistorySortCriteriaNames().nameOf(value);
}
