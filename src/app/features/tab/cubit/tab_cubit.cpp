/*
 * Publishes the tab state: init() fills both tab lists, sets isAuthorized and keeps currentTab,
 * while tabReload() changes currentTab alone.
 */
#include "features/tab/cubit/tab_cubit.h"

#include "features/tab/router_helper.h"

QCoro::Task<> TabCubit::init() {
    updateTabs();
    co_return;
}

void TabCubit::updateTabs() {
    TabState next =
        state().copyWith(std::nullopt, true, RouterHelper::getTabs(false), RouterHelper::getTabs(true));
    next.status = TabStatus::initial;
    safeEmit(std::move(next));
}

void TabCubit::tabReload(MainTabs tab) {
    emit(state().copyWith(tab));
}
