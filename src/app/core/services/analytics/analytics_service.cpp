/*
 * Sends app events to the analytics clients and keeps the session, screen and consent state behind
 * them. Screen views, journey steps, errors and session events all pass through trackEventNow(),
 * which checks set-up and consent, adds the common parameters, validates and fans out. Failures
 * are logged and turned into error reports by recordError(), with a flag that stops the two from
 * calling each other endlessly. initialize() clears the consent, so updateUserConsent(true) has to
 * come after it before unforced events pass. The public coroutines mostly wrap plain methods
 * ending in Now.
 */
#include "core/services/analytics/analytics_service.h"

#include "core/helpers/error_hooks.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/services/analytics/analytics_backend.h"
#include "core/services/analytics/analytics_event_validator.h"
#include "core/services/analytics/analytics_failure_log.h"
#include "core/services/analytics/facebook_analytics_service.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSysInfo>

namespace {

// Renders a map on one line for error reports, in key order, for example {a: 1, b: [2,3]}.
QString mapText(const QVariantMap& map) {
    QStringList entries;
    for (auto it = map.begin(); it != map.end(); ++it) {
        entries.append(it.key() + QStringLiteral(": ") + AnalyticsEventValidator::textForm(it.value()));
    }
    return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
}

}  // namespace

AnalyticsService& AnalyticsService::instance() {
    // The back end is constructed first and so destroyed after the service, which keeps plain
    // pointers to its clients.
    static AnalyticsService service(AnalyticsBackend::instance());
    return service;
}

AnalyticsService::AnalyticsService(AnalyticsBackend& backend, Clock& clock)
    : m_backend(backend), m_clock(clock) {}

qint64 AnalyticsService::nowMs() const {
    return m_clock.now().microsecondsSinceEpoch() / 1000;
}

QString AnalyticsService::appVersion() const {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("unknown") : version;
}

// Runs once: after a success, further calls only log a warning. After a failure m_initialized is
// still false, so the call can be repeated.
QCoro::Task<> AnalyticsService::initialize(FacebookAnalyticsService* appEvents) {
    if (m_initialized) {
        logWarning(QStringLiteral("Analytics service already initialized"));
        co_return;
    }
    try {
        logInfo(QStringLiteral("Initializing Analytics Service..."));
        m_analyticsEnabled = true;
        m_crashReportingEnabled = true;
        m_performanceEnabled = true;
        m_consentGiven = false;
        m_userId.reset();
        m_appEvents = appEvents;
        if (m_appEvents != nullptr) {
            co_await m_appEvents->initialize(false);
        }
        finishInitialize();
    } catch (...) {
        const QString error = exceptionText(std::current_exception());
        logError(QStringLiteral("Failed to initialize Analytics Service: ") + error);
        // The crash client may not be set up yet at this point; recordError() then skips it and
        // still sends its forced event.
        recordError(QStringLiteral("analytics_initialization_failed"), error, {});
    }
}

// Sets up each client in its own try block, so that a failure switches off that facility alone and
// the rest of the start goes on.
void AnalyticsService::finishInitialize() {
    {
        if (m_analyticsEnabled && m_consentGiven) {
            try {
                m_eventAnalytics = &m_backend.eventAnalytics();
                m_eventAnalytics->setCollectionEnabled(m_collectionEnabled);
            } catch (...) {
                logAnalyticsFailure(QStringLiteral("Failed to set up event analytics"));
                m_analyticsEnabled = false;
            }
        }
        if (m_crashReportingEnabled) {
            try {
                m_crashReporting = &m_backend.crashReporting();
                // A crash report carries what the user was doing: it waits for the consent events wait for.
                m_crashReporting->setCollectionEnabled(m_collectionEnabled && m_consentGiven);
                // The handlers hold a plain pointer to a client the back end owns and remain
                // installed after disposeNow(), so the back end must outlive them.
                CrashReportingClient* crash = m_crashReporting;
                ErrorHooks::setFrameworkErrorHandler([crash](const FrameworkError& error) {
                    crash->recordError({.reason = QStringLiteral("framework_error"),
                                        .error = error.error,
                                        .stackTrace = error.stackTrace,
                                        .information = {},
                                        .fatal = true});
                });
                ErrorHooks::setPlatformErrorHandler([crash](const QString& error, const QString& stackTrace) {
                    crash->recordError({.reason = QStringLiteral("platform_error"),
                                        .error = error,
                                        .stackTrace = stackTrace,
                                        .information = {},
                                        .fatal = true});
                    return true;
                });
            } catch (...) {
                logAnalyticsFailure(QStringLiteral("Failed to set up crash reporting"));
                m_crashReportingEnabled = false;
            }
        }
        if (m_performanceEnabled) {
            try {
                m_performance = &m_backend.performance();
                m_performance->setCollectionEnabled(m_collectionEnabled);
            } catch (...) {
                logAnalyticsFailure(QStringLiteral("Failed to set up performance reporting"));
                m_performanceEnabled = false;
            }
        }

        // Starts the session before the first event, since trackEventNow() puts m_sessionId into
        // each one.
        startNewSession();
        setInitialUserProperties();

        m_initialized = true;
        logInfo(QStringLiteral("Analytics Service initialized successfully"));
        // Not forced, so trackEventNow() holds it to both the initialized check and the consent
        // check.
        trackEventNow(QStringLiteral("app_open"),
                      {{QStringLiteral("app_version"), appVersion()},
                       {QStringLiteral("platform"), QSysInfo::kernelType()},
                       {QStringLiteral("timestamp"), nowMs()}},
                      false);
    }
}

void AnalyticsService::startNewSession() {
    // The id is the start time in milliseconds: 1700000000123456 microseconds gives
    // "1700000000123".
    m_sessionId = QString::number(nowMs());
    m_sessionStart = m_clock.now();
    logDebug(QStringLiteral("New session started: ") + m_sessionId);
}

void AnalyticsService::setInitialUserProperties() {
    // The event client is a null pointer until finishInitialize() has set it up.
    if (!m_analyticsEnabled || m_eventAnalytics == nullptr) {
        return;
    }
    try {
        m_eventAnalytics->setUserProperty(QStringLiteral("app_version"), appVersion());
        m_eventAnalytics->setUserProperty(
            QStringLiteral("first_open_date"),
            m_clock.now().toDateTime().toLocalTime().toString(Qt::ISODateWithMs));
        logInfo(QStringLiteral("Initial user properties set"));
    } catch (...) {
        logAnalyticsFailure(QStringLiteral("Failed to set initial user properties"));
    }
}

// The arguments are taken by value so that the coroutine owns them. As nothing is awaited, the
// event has been handled when the call returns, and a caller may drop the task.
QCoro::Task<> AnalyticsService::trackEvent(QString eventName, QVariantMap parameters, bool forceTrack) {
    trackEventNow(eventName, parameters, forceTrack);
    co_return;
}

// The one way out for events. forceTrack skips the set-up and consent checks but not the
// validation; an event that fails validation is logged and dropped without an error report.
void AnalyticsService::trackEventNow(const QString& eventName, const QVariantMap& parameters,
                                     bool forceTrack) {
    if (!m_initialized && !forceTrack) {
        logWarning(QStringLiteral("Analytics service not initialized, queuing event: ") + eventName);
        return;
    }
    if (!m_consentGiven && !forceTrack) {
        logDebug(QStringLiteral("User consent not given, skipping event: ") + eventName);
        return;
    }
    try {
        if (!AnalyticsEventValidator::isValidEventName(eventName)) {
            logWarning(QStringLiteral("Invalid event name: ") + eventName);
            return;
        }
        QVariantMap full{{QStringLiteral("session_id"), m_sessionId},
                         {QStringLiteral("timestamp"), nowMs()},
                         {QStringLiteral("user_id"), m_userId ? QVariant(*m_userId) : QVariant()}};
        // Caller entries go in last and win over the common ones. Validation sees the merged map,
        // so of the 25 allowed parameters 22 remain for the caller's own keys.
        for (auto it = parameters.begin(); it != parameters.end(); ++it) {
            full.insert(it.key(), it.value());
        }
        if (!AnalyticsEventValidator::isValidEventParameters(full)) {
            logWarning(QStringLiteral("Invalid event parameters for: ") + eventName);
            return;
        }
        // Observer and clients share one try block: when one of them throws, those after it do not
        // get the event.
        if (m_fanOutObserver) {
            m_fanOutObserver(eventName, full);
        }
        if (m_analyticsEnabled && m_eventAnalytics != nullptr) {
            m_eventAnalytics->logEvent(eventName, full);
        }
        if (m_appEvents != nullptr) {
            m_appEvents->logEvent(eventName, full);
        }
        // This client receives the name alone, without the parameters.
        m_backend.productAnalytics().capture(eventName);
    } catch (...) {
        const QString error = exceptionText(std::current_exception());
        logError(QStringLiteral("Failed to track event: ") + eventName + QStringLiteral(": ") + error);
        // Set only while recordError() runs. Without this check a client that keeps throwing would
        // lead from here to recordError() and back again.
        if (m_recordingError) {
            // The failing event was itself an error report; reporting this failure would only fail again.
            return;
        }
        recordError(
            QStringLiteral("event_tracking_failed"), error, {},
            {{QStringLiteral("event_name"), eventName}, {QStringLiteral("parameters"), mapText(parameters)}});
    }
}

// Reports a handled error twice: in full to the crash client as non-fatal, and as an "app_error"
// event with shortened texts, because the validator would drop the event over one value of more
// than 100 characters.
void AnalyticsService::recordError(const QString& errorCode, const QString& error, const QString& stackTrace,
                                   const QVariantMap& additionalData) {
    if (m_recordingError) {
        return;
    }
    m_recordingError = true;
    try {
        if (m_crashReportingEnabled && m_crashReporting != nullptr) {
            QStringList information;
            for (auto it = additionalData.begin(); it != additionalData.end(); ++it) {
                information.append(it.key() + QStringLiteral(": ") +
                                   AnalyticsEventValidator::textForm(it.value()));
            }
            m_crashReporting->recordError({.reason = errorCode,
                                           .error = error,
                                           .stackTrace = stackTrace,
                                           .information = information,
                                           .fatal = false});
        }
        QVariantMap parameters{
            {QStringLiteral("error_code"), errorCode},
            {QStringLiteral("error_message"), AnalyticsService::shortenedErrorText(error)}};
        // Additional entries replace error_code or error_message if they use those keys. Values
        // other than strings go in unshortened.
        for (auto it = additionalData.begin(); it != additionalData.end(); ++it) {
            const QVariant& value = it.value();
            const bool text = value.typeId() == QMetaType::QString;
            parameters.insert(
                it.key(), text ? QVariant(AnalyticsService::shortenedErrorText(value.toString())) : value);
        }
        // Forced, because errors are also recorded when initialize() fails, before m_initialized
        // is set, and a plain event would be dropped then.
        trackEventNow(QStringLiteral("app_error"), parameters, true);
    } catch (...) {
        logAnalyticsFailure(QStringLiteral("Failed to record error"));
    }
    // Reached after a failure too, since the catch above swallows it; if the flag stayed set,
    // later errors would be ignored.
    m_recordingError = false;
}

QCoro::Task<> AnalyticsService::trackScreenView(QString screenName, QVariantMap parameters,
                                                std::optional<QString> screenClass) {
    trackScreenViewNow(screenName, parameters, screenClass);
    co_return;
}

// Closes the timing of the screen being left, then makes the new one current. The event follows
// last, so a failure while sending does not lose the new screen's start time.
void AnalyticsService::trackScreenViewNow(const QString& screenName, const QVariantMap& parameters,
                                          const std::optional<QString>& screenClass) {
    try {
        // Has to come before the insert below. When the same screen is shown again, the reverse
        // order would measure about 0 ms and erase the new start.
        if (m_currentScreen) {
            endScreenTiming(*m_currentScreen);
        }
        m_screenStartTimes.insert(screenName, m_clock.now());
        m_currentScreen = screenName;
        QVariantMap full{{QStringLiteral("screen_name"), screenName},
                         {QStringLiteral("screen_class"), screenClass ? QVariant(*screenClass) : QVariant()}};
        for (auto it = parameters.begin(); it != parameters.end(); ++it) {
            full.insert(it.key(), it.value());
        }
        trackEventNow(QStringLiteral("screen_view"), full, false);
        m_backend.productAnalytics().screen(screenName);
        logDebug(QStringLiteral("Screen view tracked: ") + screenName);
    } catch (...) {
        logAnalyticsFailure(QStringLiteral("Failed to track screen view: ") + screenName);
    }
}

// Sends how long a screen was shown and forgets its start, so one showing is not counted twice. A
// screen without a recorded start sends nothing.
void AnalyticsService::endScreenTiming(const QString& screenName) {
    const auto start = m_screenStartTimes.constFind(screenName);
    if (start == m_screenStartTimes.constEnd()) {
        return;
    }
    // The clock difference is in microseconds: 2,500,000 becomes 2500 ms.
    const qint64 elapsedMs = (m_clock.now() - *start).count() / 1000;
    m_screenStartTimes.erase(start);
    trackEventNow(
        QStringLiteral("user_engagement"),
        {{QStringLiteral("screen_name"), screenName}, {QStringLiteral("engagement_time_msec"), elapsedMs}},
        false);
}

QCoro::Task<> AnalyticsService::trackUserJourney(QString stepName, QString previousScreen,
                                                 QString navigationMethod, QVariantMap parameters) {
    trackUserJourneyNow(stepName, previousScreen, navigationMethod, parameters);
    co_return;
}

// Reads m_currentScreen, so the screen view of the same navigation should be tracked first.
// step_number is sent without a value, which the validator accepts.
void AnalyticsService::trackUserJourneyNow(const QString& stepName, const QString& previousScreen,
                                           const QString& navigationMethod, const QVariantMap& parameters) {
    QVariantMap full{
        {QStringLiteral("flow_name"), QStringLiteral("app_navigation")},
        {QStringLiteral("step_number"), QVariant()},
        {QStringLiteral("step_name"), stepName},
        {QStringLiteral("previous_screen"), previousScreen},
        {QStringLiteral("navigation_method"), navigationMethod},
        {QStringLiteral("screen_name"), m_currentScreen ? QVariant(*m_currentScreen) : QVariant()}};
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        full.insert(it.key(), it.value());
    }
    trackEventNow(QStringLiteral("screen_navigation"), full, false);
}

QCoro::Task<> AnalyticsService::updateUserConsent(bool consent) {
    updateUserConsentNow(consent);
    co_return;
}

// Applies the choice to whichever clients are already set up; m_collectionEnabled keeps it for
// finishInitialize(), which hands it to clients set up later.
void AnalyticsService::updateUserConsentNow(bool consent) {
    try {
        m_consentGiven = consent;
        m_collectionEnabled = consent;
        if (m_eventAnalytics != nullptr) {
            m_eventAnalytics->setCollectionEnabled(consent);
        }
        if (m_crashReporting != nullptr) {
            m_crashReporting->setCollectionEnabled(consent);
        }
        if (m_performance != nullptr) {
            m_performance->setCollectionEnabled(consent);
        }
        // Forced so that a withdrawal is reported as well: m_consentGiven is already false by now
        // and would hold a plain event back.
        trackEventNow(QStringLiteral("user_consent_updated"),
                      {{QStringLiteral("consent_given"), consent}, {QStringLiteral("timestamp"), nowMs()}},
                      true);
        logInfo(QStringLiteral("User consent updated: ") +
                (consent ? QStringLiteral("true") : QStringLiteral("false")));
    } catch (...) {
        logAnalyticsFailure(QStringLiteral("Failed to update user consent"));
    }
}

QCoro::Task<> AnalyticsService::stopTrace(QString name) {
    // Forgets the trace without sending anything.
    m_activeTraces.remove(name);
    co_return;
}

QCoro::Task<> AnalyticsService::dispose() {
    disposeNow();
    co_return;
}

// Ends the running screen and session while events can still pass. The order matters, as the notes
// below explain.
void AnalyticsService::disposeNow() {
    try {
        m_activeTraces.clear();
        if (m_currentScreen) {
            // This engagement event is not forced, so it has to go out before m_initialized is
            // cleared.
            endScreenTiming(*m_currentScreen);
        }
        if (m_sessionStart) {
            const qint64 durationMs = (m_clock.now() - *m_sessionStart).count() / 1000;
            trackEventNow(QStringLiteral("session_end"),
                          {{QStringLiteral("session_id"), m_sessionId},
                           {QStringLiteral("session_duration_ms"), durationMs}},
                          true);
        }
        // Comes after session_end, which is still captured through this client.
        m_backend.productAnalytics().reset();
        m_initialized = false;
        logInfo(QStringLiteral("Analytics Service disposed"));
    } catch (...) {
        logAnalyticsFailure(QStringLiteral("Error disposing Analytics Service"));
    }
}

// The observer sees each event that passed the checks, with its merged parameters, before the
// clients do. An empty function switches it off; an exception from it counts as a tracking failure
// and keeps the event from the clients.
void AnalyticsService::setFanOutObserverForTesting(
    std::function<void(const QString&, const QVariantMap&)> observer) {
    m_fanOutObserver = std::move(observer);
}
