/*
 * Adds a sort criterion to a chip and turns taps into sort requests. A tap leaves the chip as it
 * is and just calls m_onSort; the highlight and arrow change when setCurrent is called with the
 * new criterion and direction.
 */
#include "features/favorite/widgets/sort_chip.h"

namespace {

HistoryChip::Options sortChipOptions(const QString& label, ChatHistorySortCriteria criteria) {
    HistoryChip::Options options;
    options.objectName = QStringLiteral("sortChip_") + toString(criteria);
    options.label = label;
    return options;
}

}  // namespace

SortChip::SortChip(const QString& label, ChatHistorySortCriteria criteria, ChatHistorySortCriteria current,
                   bool ascending, SortCallback onSort, QWidget* parent)
    : HistoryChip(sortChipOptions(label, criteria), parent),
      m_criteria(criteria),
      m_current(current),
      m_ascending(ascending),
      m_onSort(std::move(onSort)) {
    // The base chip is built without a handler and gets it here, once the members that tapped
    // reads are set.
    setTapHandler([this] { tapped(); });
    setCurrent(current, ascending);
}

void SortChip::setCurrent(ChatHistorySortCriteria current, bool ascending) {
    m_current = current;
    m_ascending = ascending;
    const bool selected = current == m_criteria;
    setState(selected, !selected ? Arrow::none : (ascending ? Arrow::up : Arrow::down));
}

void SortChip::tapped() {
    if (!m_onSort) {
        return;
    }
    if (m_current == m_criteria) {
        // If this criterion is current and ascending, a tap asks for descending, and the next one,
        // after setCurrent, for ascending.
        m_onSort(m_criteria, !m_ascending);
    } else {
        m_onSort(m_criteria, false);
    }
}
