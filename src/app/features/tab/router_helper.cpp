/*
 * Ties each main tab to one fixed path and looks it up both ways: tab to path for navigation, path
 * to tab by trying pathOf() on the items() in turn. The order of items() is also the order
 * getTabs() returns, and its first entry sets the default path.
 */
#include "features/tab/router_helper.h"

#include "core/helpers/log_helper.h"

#include <optional>

namespace {

std::optional<QString> pathOf(MainTabs tab) {
    switch (tab) {
        case MainTabs::home:
            return QStringLiteral("/home");
        case MainTabs::chatHistory:
            return QStringLiteral("/chat-history");
        case MainTabs::discovery:
            return QStringLiteral("/discovery");
        case MainTabs::account:
            return QStringLiteral("/account");
    }
    return std::nullopt;
}

}  // namespace

QList<MainTabs> RouterHelper::items() {
    return {MainTabs::home, MainTabs::chatHistory, MainTabs::discovery, MainTabs::account};
}

QList<MainTabs> RouterHelper::getTabs(bool) {
    return items();
}

QString RouterHelper::routePathFromMainTab(MainTabs tab) {
    const std::optional<QString> path = pathOf(tab);
    // A tab needs both a place in items() and a case in pathOf(), else it leads to "/home".
    if (!items().contains(tab) || !path) {
        logWarning(
            QStringLiteral("RouterHelper: Missing mainTab: %1 in available tabs list. Redirect to default")
                .arg(toString(tab)));
        return defaultMainRoutePath();
    }
    return *path;
}

QString RouterHelper::defaultMainRoutePath() {
    return *pathOf(items().first());
}

std::optional<MainTabs> RouterHelper::tabFromPath(const QString& path) {
    for (MainTabs tab : items()) {
        // The match is exact: "/home" gives home, "/home/1" gives none.
        if (pathOf(tab) == path) {
            return tab;
        }
    }
    return std::nullopt;
}
