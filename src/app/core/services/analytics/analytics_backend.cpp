/*
 * Builds the process's analytics clients from configured addresses and keys. The first call of
 * instance() reads AppConfig::current(), so the configuration must be in place by then. The
 * product analytics client is created without an endpoint; its settings are put together
 * separately by productAnalyticsConfig.
 */
#include "core/services/analytics/analytics_backend.h"

#include "platform/config/app_config.h"
#include "platform/config/config_keys.h"

namespace {

AnalyticsEndpoint endpoint(const AppConfig& config, const char* urlKey, const char* apiKey) {
    return {QUrl(config.value(urlKey)), config.value(apiKey)};
}

}  // namespace

AnalyticsBackend& AnalyticsBackend::instance() {
    // Kept past the end of main: its clients may still be sending while the application object goes.
    static auto* backend = new AnalyticsBackend(fromConfig(AppConfig::current()));
    return *backend;
}

AnalyticsBackend AnalyticsBackend::fromConfig(const AppConfig& config) {
    // The four arguments have the same type, so a swapped pair would still compile and give a
    // client the wrong address and key. Their order must match the constructor's.
    return AnalyticsBackend(
        endpoint(config, ConfigKeys::kAnalyticsUrl, ConfigKeys::kAnalyticsApiKey),
        endpoint(config, ConfigKeys::kCrashReportingUrl, ConfigKeys::kCrashReportingApiKey),
        endpoint(config, ConfigKeys::kAppEventsUrl, ConfigKeys::kAppEventsApiKey),
        endpoint(config, ConfigKeys::kFeedbackUrl, ConfigKeys::kFeedbackApiKey));
}

AnalyticsBackend::AnalyticsBackend(AnalyticsEndpoint eventAnalytics, AnalyticsEndpoint crashReporting,
                                   AnalyticsEndpoint appEvents, AnalyticsEndpoint feedback)
    : m_eventAnalytics(std::make_unique<EventAnalyticsClient>(std::move(eventAnalytics))),
      m_crashReporting(std::make_unique<CrashReportingClient>(std::move(crashReporting))),
      m_appEvents(std::make_unique<AppEventsClient>(std::move(appEvents))),
      m_productAnalytics(std::make_unique<ProductAnalyticsClient>()),
      m_feedback(std::make_unique<FeedbackClient>(std::move(feedback))) {}

// Only the endpoint comes from the configuration. The switches are fixed here, so changing replay
// or its masking takes a new build.
ProductAnalyticsConfig AnalyticsBackend::productAnalyticsConfig(const AppConfig& config) {
    ProductAnalyticsConfig product;
    product.endpoint =
        endpoint(config, ConfigKeys::kProductAnalyticsUrl, ConfigKeys::kProductAnalyticsApiKey);
    product.debug = true;
    product.captureApplicationLifecycleEvents = true;
    product.sessionReplay = true;
    product.sessionReplayMaskAllTexts = false;
    product.sessionReplayMaskAllImages = false;
    return product;
}
