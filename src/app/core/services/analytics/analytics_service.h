#pragma once

#include "platform/time/clock.h"
#include "platform/time/timestamp.h"

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class AnalyticsBackend;
class CrashReportingClient;
class EventAnalyticsClient;
class FacebookAnalyticsService;
class PerformanceReportingClient;

/// The one entry point of the app's own analytics: sets up the outside facilities, keeps the session,
/// validates every event and hands it to each sink, tracks screens and navigation steps, and reports
/// application errors. Ordinary events need the user's consent; forced ones pass without it. No operation
/// throws. UI thread only.
class AnalyticsService {
public:
    /// Longest text an "app_error" event carries in one parameter; longer texts are cut to it.
    static constexpr int kMaxErrorTextLength = 100;
    /// `text` cut to kMaxErrorTextLength.
    static QString shortenedErrorText(const QString& text) { return text.left(kMaxErrorTextLength); }

    /// The process-wide service over the process-wide back end, created on first use.
    static AnalyticsService& instance();

    explicit AnalyticsService(AnalyticsBackend& backend, Clock& clock = Clock::system());

    /// Sets up crash and performance reporting (and event analytics when consent is given), starts a
    /// session and tracks "app_open". `appEvents` is kept and initialised with tracking disabled.
    QCoro::Task<> initialize(FacebookAnalyticsService* appEvents);
    /// Validates, enriches with "session_id", "timestamp" and "user_id" and fans the event out; dropped
    /// when invalid, before initialisation or without consent unless `forceTrack`.
    QCoro::Task<> trackEvent(QString eventName, QVariantMap parameters = {}, bool forceTrack = false);
    /// Ends the timing of the current screen, starts this one's and tracks "screen_view".
    QCoro::Task<> trackScreenView(QString screenName, QVariantMap parameters = {},
                                  std::optional<QString> screenClass = std::nullopt);
    /// Tracks one "screen_navigation" step.
    QCoro::Task<> trackUserJourney(QString stepName, QString previousScreen, QString navigationMethod,
                                   QVariantMap parameters = {});
    QCoro::Task<> updateUserConsent(bool consent);
    /// Forgets the named trace.
    QCoro::Task<> stopTrace(QString name);
    /// Ends the current screen's timing and the session; a later initialize runs again.
    QCoro::Task<> dispose();

    bool isInitialized() const { return m_initialized; }
    bool isConsentGiven() const { return m_consentGiven; }
    bool isAnalyticsEnabled() const { return m_analyticsEnabled; }
    bool isCrashReportingEnabled() const { return m_crashReportingEnabled; }
    bool isPerformanceEnabled() const { return m_performanceEnabled; }
    const QString& sessionId() const { return m_sessionId; }
    const std::optional<QString>& currentScreen() const { return m_currentScreen; }

    /// Called with every event as it is fanned out, before the sinks; a test uses it to make a sink fail.
    void setFanOutObserverForTesting(std::function<void(const QString&, const QVariantMap&)> observer);

private:
    void finishInitialize();
    void trackScreenViewNow(const QString& screenName, const QVariantMap& parameters,
                            const std::optional<QString>& screenClass);
    void trackUserJourneyNow(const QString& stepName, const QString& previousScreen,
                             const QString& navigationMethod, const QVariantMap& parameters);
    void updateUserConsentNow(bool consent);
    void disposeNow();
    void trackEventNow(const QString& eventName, const QVariantMap& parameters, bool forceTrack);
    void recordError(const QString& errorCode, const QString& error, const QString& stackTrace,
                     const QVariantMap& additionalData = {});
    void endScreenTiming(const QString& screenName);
    void startNewSession();
    void setInitialUserProperties();
    QString appVersion() const;
    qint64 nowMs() const;

    AnalyticsBackend& m_backend;
    Clock& m_clock;
    bool m_initialized = false;
    bool m_analyticsEnabled = true;
    bool m_crashReportingEnabled = true;
    bool m_performanceEnabled = true;
    bool m_consentGiven = false;
    bool m_collectionEnabled = true;
    EventAnalyticsClient* m_eventAnalytics = nullptr;
    CrashReportingClient* m_crashReporting = nullptr;
    PerformanceReportingClient* m_performance = nullptr;
    FacebookAnalyticsService* m_appEvents = nullptr;
    std::optional<QString> m_userId;
    QString m_sessionId;
    std::optional<Timestamp> m_sessionStart;
    std::optional<QString> m_currentScreen;
    QHash<QString, Timestamp> m_screenStartTimes;
    QHash<QString, QString> m_activeTraces;
    // Set while an error is being reported, so that a failing sink cannot report its own failure again.
    bool m_recordingError = false;
    std::function<void(const QString&, const QVariantMap&)> m_fanOutObserver;
};
