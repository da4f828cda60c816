/*
 * Holds one stacked navigator for each tab branch inside an outer stack that shows one branch at a
 * time. A branch's navigator is made by ensureBranch() when first needed and then kept, so its
 * pages survive a switch; a null entry means not built yet.
 */
#include "start/router/navigation_shell.h"

#include <QStackedWidget>
#include <QVBoxLayout>

NavigationShell::NavigationShell(int branchCount, QWidget* parent)
    : QWidget(parent), m_navigators(std::size_t(qMax(0, branchCount))) {
    setObjectName(QStringLiteral("navigationShell"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_branches = new QStackedWidget(this);
    m_branches->setObjectName(QStringLiteral("shellBranches"));
    layout->addWidget(m_branches);
}

bool NavigationShell::isBranchBuilt(int index) const {
    return branchNavigator(index) != nullptr;
}

QStackedWidget* NavigationShell::branchNavigator(int index) const {
    if (index < 0 || index >= branchCount()) {
        return nullptr;
    }
    return m_navigators[std::size_t(index)];
}

QStackedWidget* NavigationShell::ensureBranch(int index) {
    if (QStackedWidget* existing = branchNavigator(index)) {
        return existing;
    }
    auto* navigator = new QStackedWidget(m_branches);
    navigator->setObjectName(QStringLiteral("branchNavigator%1").arg(index));
    m_branches->addWidget(navigator);
    m_navigators[std::size_t(index)] = navigator;
    return navigator;
}

void NavigationShell::showBranch(int index) {
    m_branches->setCurrentWidget(ensureBranch(index));
    m_currentIndex = index;
}

void NavigationShell::setState(RouterState state) {
    m_state = std::move(state);
    // Emitted after the state is stored, so listeners already read the new one.
    Q_EMIT locationChanged();
}
