/*
 * Carries the tab state as a plain value: a new state is made by copying the old one through
 * copyWith(), and two states are equal only when all five fields match.
 */
#pragma once

#include "features/tab/cubit/main_tabs.h"

#include <QList>

#include <optional>

enum class TabStatus { initial };

/// The current main tab and the tab lists of the sidebar (webTabs) and the bottom bar (mobileTabs).
struct TabState {
    TabStatus status = TabStatus::initial;
    MainTabs currentTab = MainTabs::home;
    bool isAuthorized = false;
    QList<MainTabs> webTabs;
    QList<MainTabs> mobileTabs;

    bool operator==(const TabState&) const = default;

    // An argument left out keeps the current value, and status is carried over as it is.
    // mobileTabs comes before webTabs here, the reverse of the field order; both have the same
    // type, so a swap would still compile.
    TabState copyWith(std::optional<MainTabs> currentTab = std::nullopt,
                      std::optional<bool> isAuthorized = std::nullopt,
                      std::optional<QList<MainTabs>> mobileTabs = std::nullopt,
                      std::optional<QList<MainTabs>> webTabs = std::nullopt) const {
        TabState next = *this;
        next.currentTab = currentTab.value_or(this->currentTab);
        next.isAuthorized = isAuthorized.value_or(this->isAuthorized);
        next.mobileTabs = mobileTabs.value_or(this->mobileTabs);
        next.webTabs = webTabs.value_or(this->webTabs);
        return next;
    }
};
