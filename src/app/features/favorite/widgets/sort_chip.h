#pragma once

#include "features/favorite/cubit/chat_history_sort_criteria.h"
#include "features/favorite/widgets/history_chip.h"

#include <functional>

/// A sort chip: highlighted with its direction's arrow while its criterion is the current one. A tap
/// on the current chip asks for the opposite direction, on another chip for its criterion descending.
class SortChip : public HistoryChip {
    Q_OBJECT

public:
    using SortCallback = std::function<void(ChatHistorySortCriteria, bool ascending)>;

    SortChip(const QString& label, ChatHistorySortCriteria criteria, ChatHistorySortCriteria current,
             bool ascending, SortCallback onSort, QWidget* parent = nullptr);

    ChatHistorySortCriteria criteria() const { return m_criteria; }
    void setCurrent(ChatHistorySortCriteria current, bool ascending);

private:
    void tapped();

    ChatHistorySortCriteria m_criteria;
    ChatHistorySortCriteria m_current;
    bool m_ascending;
    SortCallback m_onSort;
};
