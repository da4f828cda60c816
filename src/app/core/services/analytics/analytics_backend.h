#pragma once

#include "platform/analytics/app_events_client.h"
#include "platform/analytics/crash_reporting_client.h"
#include "platform/analytics/event_analytics_client.h"
#include "platform/analytics/feedback_client.h"
#include "platform/analytics/performance_reporting_client.h"
#include "platform/analytics/product_analytics_client.h"

class AppConfig;

/// The outside analytics facilities, each a client of its endpoint from the configuration. A client
/// whose endpoint or key is not configured sends nothing.
class AnalyticsBackend {
public:
    /// The process-wide back end, built from AppConfig::current() on first use.
    static AnalyticsBackend& instance();
    static AnalyticsBackend fromConfig(const AppConfig& config);

    AnalyticsBackend(AnalyticsEndpoint eventAnalytics, AnalyticsEndpoint crashReporting,
                     AnalyticsEndpoint appEvents, AnalyticsEndpoint feedback);
    AnalyticsBackend(AnalyticsBackend&&) = default;

    EventAnalyticsClient& eventAnalytics() { return *m_eventAnalytics; }
    CrashReportingClient& crashReporting() { return *m_crashReporting; }
    PerformanceReportingClient& performance() { return m_performance; }
    AppEventsClient& appEvents() { return *m_appEvents; }
    ProductAnalyticsClient& productAnalytics() { return *m_productAnalytics; }
    FeedbackClient& feedback() { return *m_feedback; }

    /// The product-analytics set-up of every start: the configured project key and endpoint, debug
    /// output and lifecycle capture on, session replay on with texts and images unmasked.
    static ProductAnalyticsConfig productAnalyticsConfig(const AppConfig& config);

private:
    std::unique_ptr<EventAnalyticsClient> m_eventAnalytics;
    std::unique_ptr<CrashReportingClient> m_crashReporting;
    PerformanceReportingClient m_performance;
    std::unique_ptr<AppEventsClient> m_appEvents;
    std::unique_ptr<ProductAnalyticsClient> m_productAnalytics;
    std::unique_ptr<FeedbackClient> m_feedback;
};
