#pragma once

#include "platform/time/clock.h"
#include "platform/time/timestamp.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

class AnalyticsService;

/// Takes over the process-wide error hooks and reports every uncaught error as an "app_error" event.
class AnalyticsPerformanceMonitor {
public:
    static constexpr int kMaxErrorReports = 100;
    static constexpr char kFrameworkErrorType[] = "framework_error";
    static constexpr char kPlatformErrorType[] = "platform_error";

    struct ErrorReport {
        QString type;
        QString error;
        QString stackTrace;
        Timestamp time;
        QVariantMap context;
    };

    static AnalyticsPerformanceMonitor& instance();

    explicit AnalyticsPerformanceMonitor(AnalyticsService& analytics, Clock& clock = Clock::system());

    /// Installs the framework and platform error hooks.
    void initialize();
    void dispose();

    int errorCount() const { return m_errorCount; }
    /// Newest last, at most kMaxErrorReports.
    const QList<ErrorReport>& errorReports() const { return m_errorReports; }

private:
    void recordError(const QString& error, const QString& stackTrace, const QString& errorType,
                     const QVariantMap& context = {});

    AnalyticsService& m_analytics;
    Clock& m_clock;
    int m_errorCount = 0;
    QList<ErrorReport> m_errorReports;
    QHash<QString, Timestamp> m_screenStartTimes;
    QHash<QString, QVariantMap> m_operationMetrics;
};
