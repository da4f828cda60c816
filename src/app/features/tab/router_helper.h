#pragma once

#include "features/tab/cubit/main_tabs.h"

#include <QList>
#include <QString>

#include <optional>

/// The mapping between the main tabs and their locations.
class RouterHelper {
public:
    static QList<MainTabs> items();
    /// The four tabs in their order, whatever `isAuthorized` says.
    static QList<MainTabs> getTabs(bool isAuthorized);
    /// The tab's path; the default path (with a warning) for a tab that is not among items().
    static QString routePathFromMainTab(MainTabs tab);
    static QString defaultMainRoutePath();
    /// The tab whose path is exactly `path`; none for any other path.
    static std::optional<MainTabs> tabFromPath(const QString& path);
};
