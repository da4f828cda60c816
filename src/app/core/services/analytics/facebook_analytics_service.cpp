/*
 * Forwards named events to the app-events client while tracking is both enabled and initialised,
 * and does nothing otherwise. Calls to the client sit in try blocks whose handlers log the
 * failure, so a failing client does not disturb the caller. initialize has to succeed with
 * tracking enabled before the other operations have an effect, and dispose flushes and clears the
 * user data before it closes that gate again.
 */
#include "core/services/analytics/facebook_analytics_service.h"

#include "core/helpers/log_helper.h"
#include "core/services/analytics/analytics_backend.h"
#include "core/services/analytics/analytics_failure_log.h"

#include "platform/analytics/app_events_client.h"

FacebookAnalyticsService& FacebookAnalyticsService::instance() {
    static FacebookAnalyticsService service(AnalyticsBackend::instance().appEvents());
    return service;
}

FacebookAnalyticsService::FacebookAnalyticsService(AppEventsClient& client) : m_client(client) {}

QCoro::Task<> FacebookAnalyticsService::initialize(bool enabled) {
    if (m_initialized) {
        logWarning(QStringLiteral("Facebook Analytics already initialized"));
        co_return;
    }
    try {
        m_enabled = enabled;
        // Leaves m_initialized false, so a later initialize(true) still goes through instead of
        // stopping at the warning above.
        if (!enabled) {
            logInfo(QStringLiteral("Facebook Analytics tracking disabled"));
            co_return;
        }
        m_client.setAdvertiserTracking(true, true);
        // Set before logAppLaunch, which checks isActive and would otherwise drop the launch
        // event.
        m_initialized = true;
        logInfo(QStringLiteral("Facebook Analytics initialized successfully"));
        co_await logAppLaunch();
    } catch (...) {
        logAnalyticsFailure(QStringLiteral("Failed to initialize Facebook Analytics"));
        // When the tracking call above threw, m_initialized is still false, so a later
        // initialize(true) can try again.
        m_enabled = false;
    }
}

QCoro::Task<> FacebookAnalyticsService::logEvent(QString eventName, QVariantMap parameters) {
    if (!isActive()) {
        co_return;
    }
    try {
        m_client.logEvent(eventName, parameters);
    } catch (...) {
        logAnalyticsFailure(QStringLiteral("Failed to log Facebook event: ") + eventName);
    }
}

QCoro::Task<> FacebookAnalyticsService::logCompleteRegistration(QString method) {
    QVariantMap parameters;
    parameters.insert(QStringLiteral("registration_method"), method);
    parameters.insert(QStringLiteral("user_id"), QVariant());
    co_await logEvent(QStringLiteral("fb_mobile_complete_registration"), parameters);
}

QCoro::Task<> FacebookAnalyticsService::logAppLaunch() {
    if (!isActive()) {
        co_return;
    }
    try {
        m_client.logEvent(QStringLiteral("app_launch"), {});
        logDebug(QStringLiteral("Facebook: App launch event logged"));
    } catch (...) {
        logAnalyticsFailure(QStringLiteral("Failed to log app launch event"));
    }
}

QCoro::Task<> FacebookAnalyticsService::flush() {
    if (!isActive()) {
        co_return;
    }
    try {
        m_client.flush();
        logDebug(QStringLiteral("Facebook: Events flushed"));
    } catch (...) {
        logAnalyticsFailure(QStringLiteral("Failed to flush Facebook events"));
    }
}

QCoro::Task<> FacebookAnalyticsService::clearUserData() {
    if (!isActive()) {
        co_return;
    }
    try {
        m_client.clearUserData();
        m_userId.clear();
        logDebug(QStringLiteral("Facebook: User data cleared"));
    } catch (...) {
        logAnalyticsFailure(QStringLiteral("Failed to clear Facebook user data"));
    }
}

QCoro::Task<> FacebookAnalyticsService::dispose() {
    try {
        // flush and clearUserData both do nothing once the service is inactive, so m_initialized
        // is cleared only after them. Flushing first lets waiting events go out before the client
        // forgets the user.
        co_await flush();
        co_await clearUserData();
        m_initialized = false;
        logInfo(QStringLiteral("Facebook Analytics Service disposed"));
    } catch (...) {
        logAnalyticsFailure(QStringLiteral("Error disposing Facebook Analytics Service"));
    }
}
