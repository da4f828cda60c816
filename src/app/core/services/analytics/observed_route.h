#pragma once

#include <QString>

#include <optional>

/// What the analytics route observer needs to know of a route.
struct ObservedRoute {
    /// The route's name or path from its settings; absent when it has none.
    std::optional<QString> name;
    /// The name of the route's type, such as "DialogRoute".
    QString typeName;
    /// Whether the route is the router's standard page route, which tells nothing by its type.
    bool standardPage = false;
    /// Whether the route is the first on its navigator.
    bool isFirst = false;
};
