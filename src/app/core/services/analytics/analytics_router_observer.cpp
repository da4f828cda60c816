/*
 * Follows the router's notifications with a stack of cleaned screen names and reports each change
 * to AnalyticsService. Push, pop and replace meet in trackRouteChange(), which updates the stack
 * and then sends a screen view followed by a journey step. The stack holds names and not routes,
 * so two routes that clean to the same name cannot be told apart in it.
 */
#include "core/services/analytics/analytics_router_observer.h"

#include "core/services/analytics/analytics_service.h"

#include <QRegularExpression>

AnalyticsRouterObserver::AnalyticsRouterObserver(AnalyticsService& analytics) : m_analytics(analytics) {}

void AnalyticsRouterObserver::didPush(const ObservedRoute& route,
                                      const std::optional<ObservedRoute>& previousRoute) {
    trackRouteChange(route, previousRoute, QStringLiteral("push"));
}

void AnalyticsRouterObserver::didPop(const ObservedRoute& route,
                                     const std::optional<ObservedRoute>& previousRoute) {
    if (previousRoute) {
        // The roles swap on a pop: the uncovered route becomes the current screen and the popped
        // one is reported as the previous screen.
        trackRouteChange(*previousRoute, route, QStringLiteral("pop"));
    }
}

void AnalyticsRouterObserver::didReplace(const std::optional<ObservedRoute>& newRoute,
                                         const std::optional<ObservedRoute>& oldRoute) {
    if (newRoute) {
        trackRouteChange(*newRoute, oldRoute, QStringLiteral("replace"));
    }
}

void AnalyticsRouterObserver::didRemove(const ObservedRoute& route) {
    // With duplicate names, removeOne() takes the entry nearest the bottom of the stack.
    m_screenStack.removeOne(routeName(route));
}

void AnalyticsRouterObserver::trackRouteChange(const ObservedRoute& route,
                                               const std::optional<ObservedRoute>& otherRoute,
                                               const QString& method) {
    const QString name = routeName(route);
    const QString previous = otherRoute ? routeName(*otherRoute) : QString();
    // The stack changes before anything is sent, so depth and path describe the state after the
    // navigation: pushing "b" onto "a" reports depth 2 and "a > b". Pop and replace leave an empty
    // stack empty.
    if (method == QLatin1String("push")) {
        m_screenStack.append(name);
    } else if (method == QLatin1String("pop")) {
        if (!m_screenStack.isEmpty()) {
            m_screenStack.removeLast();
        }
    } else if (!m_screenStack.isEmpty()) {
        m_screenStack.last() = name;
    }
    // This call goes first because it makes the name the service's current screen, which
    // trackUserJourney() then reads for its screen_name.
    m_analytics.trackScreenView(
        name,
        {{QStringLiteral("navigation_method"), method},
         {QStringLiteral("previous_screen"), previous},
         {QStringLiteral("navigation_stack_depth"), m_screenStack.size()},
         {QStringLiteral("navigation_stack"), m_screenStack.join(QStringLiteral(" > "))}},
        route.typeName);
    m_analytics.trackUserJourney(
        name, previous, method,
        {{QStringLiteral("route_type"), route.typeName}, {QStringLiteral("is_modal"), !route.isFirst}});
}

QString AnalyticsRouterObserver::routeName(const ObservedRoute& route) {
    if (route.name) {
        return cleanRouteName(*route.name);
    }
    if (route.standardPage) {
        return QStringLiteral("unknown_page");
    }
    // Lower-casing comes before the removal, which is case-sensitive: "SettingsRoute" becomes
    // "settingsroute" and then "settings".
    return route.typeName.toLower().remove(QStringLiteral("route"));
}

QString AnalyticsRouterObserver::cleanRouteName(const QString& name) {
    // The match takes in the segment before the identifier as well, so "community/post/42" turns
    // into "community/{id}" and "post" is gone.
    static const QRegularExpression identifier(QStringLiteral("/[^/]+/(\\d+|[a-f0-9-]{36})"));
    QString cleaned = name.startsWith(QLatin1Char('/')) ? name.mid(1) : name;
    if (cleaned.isEmpty()) {
        return QStringLiteral("home");
    }
    const qsizetype query = cleaned.indexOf(QLatin1Char('?'));
    if (query >= 0) {
        cleaned.truncate(query);
    }
    // Identifiers must be folded before the separators change, because the pattern looks for "/"
    // and for the hyphens of a 36-character identifier. The length is cut last, on the final text.
    cleaned.replace(identifier, QStringLiteral("/{id}"));
    cleaned.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('-'), QLatin1Char('_'));
    return cleaned.toLower().left(kMaxRouteNameLength);
}
