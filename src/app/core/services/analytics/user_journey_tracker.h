#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>

class AnalyticsService;

/// Holds tables of user journeys and funnels; nothing fills them yet.
class UserJourneyTracker {
public:
    static UserJourneyTracker& instance();
    explicit UserJourneyTracker(AnalyticsService& analytics);

    void initialize();
    void dispose();

private:
    AnalyticsService& m_analytics;
    QHash<QString, QVariantMap> m_journeys;
    QHash<QString, QVariantMap> m_funnels;
};
