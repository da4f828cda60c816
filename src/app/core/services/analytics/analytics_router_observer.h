#pragma once

#include "core/services/analytics/observed_route.h"

#include <QStringList>

#include <optional>

class AnalyticsService;

/// Turns route changes into screen-view and navigation events. A router calls the four notifications.
class AnalyticsRouterObserver {
public:
    static constexpr int kMaxRouteNameLength = 40;

    explicit AnalyticsRouterObserver(AnalyticsService& analytics);

    void didPush(const ObservedRoute& route, const std::optional<ObservedRoute>& previousRoute);
    /// `previousRoute` is the route shown again; without one nothing happens.
    void didPop(const ObservedRoute& route, const std::optional<ObservedRoute>& previousRoute);
    void didReplace(const std::optional<ObservedRoute>& newRoute,
                    const std::optional<ObservedRoute>& oldRoute);
    /// Drops the route's name from the screen stack; sends nothing.
    void didRemove(const ObservedRoute& route);

    const QStringList& screenStack() const { return m_screenStack; }

    static QString routeName(const ObservedRoute& route);
    /// "/community/post/42?tab=1" → "community_{id}": no leading slash, no query, identifiers folded,
    /// "/" and "-" as "_", lower case, at most 40 characters.
    static QString cleanRouteName(const QString& name);

private:
    void trackRouteChange(const ObservedRoute& route, const std::optional<ObservedRoute>& otherRoute,
                          const QString& method);

    AnalyticsService& m_analytics;
    QStringList m_screenStack;
};
