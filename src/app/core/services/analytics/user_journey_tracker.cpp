/*
 * Keeps journey and funnel tables for a process-wide tracker, built over the shared analytics
 * service at first use; dispose empties both tables, while initialize just writes a log line.
 */
#include "core/services/analytics/user_journey_tracker.h"

#include "core/helpers/log_helper.h"
#include "core/services/analytics/analytics_service.h"

UserJourneyTracker& UserJourneyTracker::instance() {
    static UserJourneyTracker tracker(AnalyticsService::instance());
    return tracker;
}

UserJourneyTracker::UserJourneyTracker(AnalyticsService& analytics) : m_analytics(analytics) {}

void UserJourneyTracker::initialize() {
    logInfo(QStringLiteral("User Journey Tracker initialized"));
}

void UserJourneyTracker::dispose() {
    m_journeys.clear();
    m_funnels.clear();
    logInfo(QStringLiteral("User Journey Tracker disposed"));
}
