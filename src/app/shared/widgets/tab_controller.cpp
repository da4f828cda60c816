/*
 * Holds a clamped tab index and signals real changes to it.
 */
#include "shared/widgets/tab_controller.h"

#include <algorithm>

// The clamp reads `m_length`, so that member must stay declared before `m_index`.
TabController::TabController(int length, int initialIndex, QObject* parent)
    : QObject(parent), m_length(std::max(1, length)), m_index(std::clamp(initialIndex, 0, m_length - 1)) {}

void TabController::animateTo(int index) {
    const int target = std::clamp(index, 0, m_length - 1);
    if (target == m_index) {
        return;
    }
    // Stored before the signal, so listeners calling `index()` see the new tab.
    m_index = target;
    Q_EMIT indexChanged(m_index);
}
