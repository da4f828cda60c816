#pragma once

#include "start/router/router_state.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QStackedWidget;

/// The view of a shell's branches: one page stack per branch, built on its first visit and kept alive
/// from then on; only the current branch is shown.
class NavigationShell : public QWidget {
    Q_OBJECT

public:
    explicit NavigationShell(int branchCount, QWidget* parent = nullptr);

    int branchCount() const { return int(m_navigators.size()); }
    int currentIndex() const { return m_currentIndex; }
    bool isBranchBuilt(int index) const;
    /// The page stack of branch `index`; null before its first visit.
    QStackedWidget* branchNavigator(int index) const;
    /// The state of the location the router shows now.
    const RouterState& currentState() const { return m_state; }

Q_SIGNALS:
    /// The router moved to another location; currentState() holds it.
    void locationChanged();

private:
    friend class ZunoRouter;

    QStackedWidget* ensureBranch(int index);
    void showBranch(int index);
    void setState(RouterState state);

    QStackedWidget* m_branches = nullptr;
    std::vector<QPointer<QStackedWidget>> m_navigators;
    int m_currentIndex = -1;
    RouterState m_state;
};
