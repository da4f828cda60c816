#pragma once

#include "start/router/route_page.h"
#include "start/router/router_state.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;
class NavigationShell;

/// Builds a route's page; `context` is the navigator widget, inside the app's widget tree.
using PageBuilder = std::function<RoutePage(QWidget* context, const RouterState& state)>;

/// One route: a path (absolute at the top, relative below a parent), its name and page, and child routes.
/// A route below a shell branch with `rootNavigator` covers the whole window instead of showing in the
/// branch.
struct GoRoute {
    QString path;
    QString name;
    PageBuilder pageBuilder;
    bool rootNavigator = false;
    QList<GoRoute> routes;
};

struct ShellBranch {
    QList<GoRoute> routes;
};

/// Builds the widget around the navigation shell, once, when the shell is first shown.
using ShellBuilder =
    std::function<QWidget*(QWidget* context, const RouterState& state, NavigationShell* shell)>;

/// Branches that each keep their own page stack alive while another one is shown.
struct ShellRoute {
    ShellBuilder builder;
    QList<ShellBranch> branches;
};

/// Answers the location to go to instead of `state`'s, or none.
using RedirectCallback = std::function<std::optional<QString>(QWidget* context, const RouterState& state)>;

/// Told each time a navigation (go, push, pop, redirect) brings another page to the top.
class NavigatorObserver {
public:
    virtual ~NavigatorObserver() = default;
    /// `pageName` is the name the route gave its page; empty for a page without one.
    virtual void pageShown(const QString& pageName) = 0;
};

struct RouterConfig {
    /// Tried before the shell's routes, in this order.
    QList<GoRoute> routes;
    std::optional<ShellRoute> shell;
    QString initialLocation = QStringLiteral("/");
    RedirectCallback redirect;
    int redirectLimit = 5;
    /// The page for a location no route matches, or one that needs too many redirects.
    PageBuilder errorPageBuilder;
    std::vector<std::shared_ptr<NavigatorObserver>> observers;
};
