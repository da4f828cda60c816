#pragma once

#include "core/state/cubit.h"
#include "features/tab/cubit/tab_state.h"

#include <QCoroTask>

/// Holds the current main tab; the tab route builders move it, the sidebar and the bottom bar follow it.
class TabCubit : public Cubit<TabState> {
    Q_OBJECT

public:
    explicit TabCubit(QObject* parent = nullptr) : Cubit<TabState>(TabState{}, parent) {}

    /// Fills both tab lists; completes after that one step.
    QCoro::Task<> init();
    /// Makes `tab` the current tab.
    void tabReload(MainTabs tab);

private:
    void updateTabs();
};
