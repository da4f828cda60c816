/*
 * Catches errors through the process-wide hooks, keeps a bounded history of them and passes each
 * on to AnalyticsService as an event. Both hooks end in recordError(), which updates the count and
 * the history first and sends afterwards. Nothing is caught until initialize() has run, and the
 * events are unforced, so the service must be initialized and have consent before they leave.
 */
#include "core/services/analytics/analytics_performance_monitor.h"

#include "core/helpers/error_hooks.h"
#include "core/helpers/log_helper.h"
#include "core/services/analytics/analytics_service.h"

#include <QCryptographicHash>

namespace {

// A stable hash of the stack's text: the first 8 bytes of its SHA-1, in hex.
QString stackTraceHash(const QString& stackTrace) {
    // Eight bytes give 16 hex characters, so equal stacks can be matched without sending a trace
    // that would exceed the validator's limit of 100 characters.
    return QString::fromLatin1(
        QCryptographicHash::hash(stackTrace.toUtf8(), QCryptographicHash::Sha1).left(8).toHex());
}

}  // namespace

AnalyticsPerformanceMonitor& AnalyticsPerformanceMonitor::instance() {
    // The service is constructed first as the argument, so at exit it is destroyed after the
    // monitor that refers to it.
    static AnalyticsPerformanceMonitor monitor(AnalyticsService::instance());
    return monitor;
}

AnalyticsPerformanceMonitor::AnalyticsPerformanceMonitor(AnalyticsService& analytics, Clock& clock)
    : m_analytics(analytics), m_clock(clock) {}

void AnalyticsPerformanceMonitor::initialize() {
    // Both handlers capture this, and dispose() does not remove them, so the monitor has to
    // outlive the hooks.
    ErrorHooks::setFrameworkErrorHandler([this](const FrameworkError& error) {
        recordError(error.error, error.stackTrace, QString::fromLatin1(kFrameworkErrorType),
                    {{QStringLiteral("library"), error.library},
                     {QStringLiteral("context"), error.context},
                     {QStringLiteral("silent"), error.silent}});
    });
    ErrorHooks::setPlatformErrorHandler([this](const QString& error, const QString& stackTrace) {
        recordError(error, stackTrace, QString::fromLatin1(kPlatformErrorType));
        return true;
    });
    logInfo(QStringLiteral("Analytics Performance Monitor initialized"));
}

void AnalyticsPerformanceMonitor::recordError(const QString& error, const QString& stackTrace,
                                              const QString& errorType, const QVariantMap& context) {
    // Counts each recorded error, including those the history has since dropped: after 150 errors
    // the count is 150 while the list holds numbers 51 to 150.
    ++m_errorCount;
    m_errorReports.append({errorType, error, stackTrace, m_clock.now(), context});
    while (m_errorReports.size() > kMaxErrorReports) {
        m_errorReports.removeFirst();
    }
    QVariantMap parameters{{QStringLiteral("error_type"), errorType},
                           {QStringLiteral("error_message"), AnalyticsService::shortenedErrorText(error)},
                           {QStringLiteral("error_count"), m_errorCount},
                           {QStringLiteral("stack_trace_hash"),
                            stackTrace.isEmpty() ? QVariant() : QVariant(stackTraceHash(stackTrace))}};
    // Context entries replace a standard parameter of the same key. Strings are shortened because
    // a single overlong value makes the validator reject the whole event.
    for (auto it = context.begin(); it != context.end(); ++it) {
        const QVariant& value = it.value();
        parameters.insert(it.key(), value.typeId() == QMetaType::QString
                                        ? QVariant(AnalyticsService::shortenedErrorText(value.toString()))
                                        : value);
    }
    m_analytics.trackEvent(QStringLiteral("app_error"), parameters);
    logError(QStringLiteral("Error recorded: ") + errorType + QStringLiteral(" - ") + error);
}

// The error count and the installed hooks stay as they are; an error arriving later is still
// recorded.
void AnalyticsPerformanceMonitor::dispose() {
    m_screenStartTimes.clear();
    m_operationMetrics.clear();
    m_errorReports.clear();
    logInfo(QStringLiteral("Analytics Performance Monitor disposed"));
}
