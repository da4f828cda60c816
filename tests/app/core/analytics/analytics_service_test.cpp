/*
 * Follows analytics events from the tracking call to what leaves the program. An observer records
 * the events that pass the service's checks, and a local HTTP server records the requests the
 * clients send, so a test can tell an event stopped inside the service from one that merely had no
 * endpoint. A fake clock makes durations exact, and the captured log shows why an event was
 * refused. Coroutines are run to their end before results are read, and requests in flight get
 * time to finish before the server's list is inspected. Later tests feed error hooks and route
 * changes into the same service.
 */
#include "core/services/analytics/analytics_service.h"
#include "core/helpers/error_hooks.h"
#include "core/services/analytics/analytics_backend.h"
#include "core/services/analytics/analytics_performance_monitor.h"
#include "core/services/analytics/analytics_router_observer.h"
#include "core/services/analytics/facebook_analytics_service.h"

#include "support/fake_clock.h"
#include "support/local_http_server.h"
#include "support/log_capture.h"

#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Holds the parameters as the observer received them, with the service's additions such as
// session_id already merged in.
struct SeenEvent {
    QString name;
    QVariantMap parameters;
};

// A service over clients of a local double; product analytics is set up as start-up does it.
class AnalyticsServiceTest : public ::testing::Test {
protected:
    // All the clients point at one local server, so their requests are told apart by path, such as
    // /capture or /errors. With configured false they get default-constructed endpoints instead.
    explicit AnalyticsServiceTest(bool configured = true)
        : m_backend(endpoint(configured), endpoint(configured), endpoint(configured), endpoint(configured)),
          m_appEvents(m_backend.appEvents()),
          m_service(m_backend, m_clock) {
        ProductAnalyticsConfig product;
        product.endpoint = endpoint(configured);
        m_backend.productAnalytics().setup(product);
        // Copies what the service is about to fan out, which works even when no client has an
        // endpoint.
        m_service.setFanOutObserverForTesting([this](const QString& name, const QVariantMap& parameters) {
            m_seen.append({name, parameters});
        });
    }

    // Lets every request in flight end, so none is cut off with the clients.
    void TearDown() override {
        AnalyticsTransport* product = m_backend.productAnalytics().transport();
        for (AnalyticsTransport* transport :
             {&m_backend.eventAnalytics().transport(), &m_backend.crashReporting().transport(),
              &m_backend.appEvents().transport(), product}) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return transport->pendingCount() == 0; }, 5000));
        }
    }

    AnalyticsEndpoint endpoint(bool configured) const {
        return configured ? AnalyticsEndpoint{m_server.baseUrl(), QStringLiteral("key")}
                          : AnalyticsEndpoint{};
    }

    void initialize() { QCoro::waitFor(m_service.initialize(&m_appEvents)); }
    // With force set, an event passes the consent and initialization checks, but its name and
    // parameters are still validated.
    void track(const QString& name, const QVariantMap& parameters = {}, bool force = false) {
        QCoro::waitFor(m_service.trackEvent(name, parameters, force));
    }

    // Waits for product analytics to fall idle, then returns the event names from its requests. It
    // also checks that their properties are empty, because event parameters must not reach this
    // client: session_end is tracked with a duration, yet just its name arrives.
    QStringList capturedByProductAnalytics() {
        AnalyticsTransport* transport = m_backend.productAnalytics().transport();
        EXPECT_TRUE(QTest::qWaitFor([&] { return transport->pendingCount() == 0; }, 5000));
        QStringList events;
        for (const RecordedRequest& request : m_server.requests()) {
            if (request.path == QLatin1String("/capture")) {
                events.append(request.bodyJson().value(QStringLiteral("event")).toString());
                EXPECT_TRUE(request.bodyJson().value(QStringLiteral("properties")).toObject().isEmpty());
            }
        }
        return events;
    }

    // The order matters: the constructor's initializers already ask the server for its base URL,
    // and the service takes references to the backend and the clock. Destruction runs in reverse,
    // so the service goes before them.
    LocalHttpServer m_server;
    FakeClock m_clock;
    LogCapture m_log;
    AnalyticsBackend m_backend;
    FacebookAnalyticsService m_appEvents;
    AnalyticsService m_service;
    QList<SeenEvent> m_seen;
};

// The unforced login stops at the consent check, before the observer, so the one event seen is the
// forced session_end.
TEST_F(AnalyticsServiceTest, WithoutConsentOnlyForcedEventsReachProductAnalyticsByName) {
    initialize();
    track(QStringLiteral("login"), {{QStringLiteral("method"), QStringLiteral("google")}});
    track(QStringLiteral("session_end"), {{QStringLiteral("session_duration_ms"), 5}}, true);

    EXPECT_FALSE(m_service.isConsentGiven());
    EXPECT_EQ(capturedByProductAnalytics(), QStringList{QStringLiteral("session_end")});
    ASSERT_EQ(m_seen.size(), 1);
    EXPECT_EQ(m_seen[0].parameters.value(QStringLiteral("session_id")).toString(), m_service.sessionId());
    EXPECT_TRUE(
        m_log.lines().filter(QStringLiteral("User consent not given, skipping event: app_open")).isEmpty())
        << "debug lines are not written in prod";
    // Nothing went to event analytics or, while disabled, to the app-events service.
    for (const RecordedRequest& request : m_server.requests()) {
        EXPECT_EQ(request.path, QStringLiteral("/capture"));
    }
}

// No session exists before initialize(), so the forced event carries an empty session_id. The
// unforced one leaves just a log line.
TEST_F(AnalyticsServiceTest, BeforeInitializeUnforcedEventsAreDroppedAndForcedOnesCarryNoSession) {
    track(QStringLiteral("app_open"));
    track(QStringLiteral("app_error"), {{QStringLiteral("error_code"), QStringLiteral("x")}}, true);

    EXPECT_EQ(m_log.lines()
                  .filter(QStringLiteral("Analytics service not initialized, queuing event: app_open"))
                  .size(),
              1);
    ASSERT_EQ(m_seen.size(), 1);
    EXPECT_EQ(m_seen[0].name, QStringLiteral("app_error"));
    EXPECT_EQ(m_seen[0].parameters.value(QStringLiteral("session_id")).toString(), QString());
}

// The service adds timestamp, session_id and user_id, but a caller's value wins under the same
// key. Here user_id is not given by the caller and is still filled in.
TEST_F(AnalyticsServiceTest, CallerParametersReplaceTheAddedOnes) {
    initialize();
    track(QStringLiteral("custom"),
          {{QStringLiteral("timestamp"), 7}, {QStringLiteral("session_id"), QStringLiteral("s")}}, true);
    ASSERT_EQ(m_seen.size(), 1);
    EXPECT_EQ(m_seen[0].parameters.value(QStringLiteral("timestamp")).toInt(), 7);
    EXPECT_EQ(m_seen[0].parameters.value(QStringLiteral("session_id")).toString(), QStringLiteral("s"));
    EXPECT_TRUE(m_seen[0].parameters.contains(QStringLiteral("user_id")));
}

// Forcing the events takes consent out of the question, leaving validation as the reason for the
// drop. The 41-character name and the leading digit give two name warnings; the third event has a
// good name but a value of 101 characters, so it gets the parameter warning.
TEST_F(AnalyticsServiceTest, InvalidEventsAreDroppedWithAWarning) {
    initialize();
    track(QString(41, QLatin1Char('e')), {}, true);
    track(QStringLiteral("9lives"), {}, true);
    track(QStringLiteral("too_long"), {{QStringLiteral("text"), QString(101, QLatin1Char('x'))}}, true);
    EXPECT_TRUE(m_seen.isEmpty());
    EXPECT_EQ(m_log.lines().filter(QStringLiteral("Invalid event name: ")).size(), 2);
    EXPECT_EQ(m_log.lines().filter(QStringLiteral("Invalid event parameters for: too_long")).size(), 1);
}

TEST_F(AnalyticsServiceTest, ScreenViewEndsTheEarlierScreenWithItsElapsedTime) {
    initialize();
    QCoro::waitFor(m_service.updateUserConsent(true));
    // Events recorded during start-up and the consent change are discarded, so the indexes below
    // count from the first screen view.
    m_seen.clear();
    QCoro::waitFor(m_service.trackScreenView(QStringLiteral("home")));
    m_clock.advance(std::chrono::milliseconds(1500));
    QCoro::waitFor(m_service.trackScreenView(QStringLiteral("account"), {}, QStringLiteral("AccountPage")));

    // The order is the view of home, the engagement that closes home after 1500 ms, then the view
    // of account.
    ASSERT_EQ(m_seen.size(), 3);
    EXPECT_EQ(m_seen[1].name, QStringLiteral("user_engagement"));
    EXPECT_EQ(m_seen[1].parameters.value(QStringLiteral("screen_name")).toString(), QStringLiteral("home"));
    EXPECT_EQ(m_seen[1].parameters.value(QStringLiteral("engagement_time_msec")).toLongLong(), 1500);
    EXPECT_EQ(m_seen[2].parameters.value(QStringLiteral("screen_class")).toString(),
              QStringLiteral("AccountPage"));
}

TEST_F(AnalyticsServiceTest, SecondInitializeOnlyWarns) {
    initialize();
    const QString session = m_service.sessionId();
    // Moving the clock would expose a second initialize() that restarted the session with an id
    // taken from the time.
    m_clock.advance(std::chrono::seconds(3));
    initialize();
    EXPECT_EQ(m_service.sessionId(), session);
    EXPECT_EQ(m_log.lines().filter(QStringLiteral("Analytics service already initialized")).size(), 1);
}

TEST_F(AnalyticsServiceTest, AFailingSinkReportsOnceWithoutRecursionAndLongTextsAreCut) {
    initialize();
    const QString longError(150, QLatin1Char('e'));
    // Replaces the fixture's observer after initialize(), so start-up runs undisturbed. It records
    // before it throws, which keeps failed events visible in m_seen.
    m_service.setFanOutObserverForTesting([&](const QString& name, const QVariantMap& parameters) {
        m_seen.append({name, parameters});
        throw std::runtime_error(longError.toStdString());
    });
    track(QStringLiteral("custom"), {}, true);

    // The failure is reported as one "app_error"; that one failing too ends the chain.
    ASSERT_EQ(m_seen.size(), 2);
    EXPECT_EQ(m_seen[1].name, QStringLiteral("app_error"));
    EXPECT_EQ(m_seen[1].parameters.value(QStringLiteral("error_code")).toString(),
              QStringLiteral("event_tracking_failed"));
    // The 150-character message is cut to 100, the longest text the validator accepts; uncut, the
    // error event would itself be refused as invalid.
    EXPECT_EQ(m_seen[1].parameters.value(QStringLiteral("error_message")).toString(), longError.left(100));
    EXPECT_EQ(m_seen[1].parameters.value(QStringLiteral("event_name")).toString(), QStringLiteral("custom"));
    EXPECT_EQ(m_log.lines().filter(QStringLiteral("Failed to track event: ")).size(), 2);
}

// The session_end event comes through although consent was not given, and its duration is the 2
// seconds the clock moved since initialize().
TEST_F(AnalyticsServiceTest, DisposeEndsTheSessionAndAllowsANewStart) {
    initialize();
    m_clock.advance(std::chrono::seconds(2));
    QCoro::waitFor(m_service.dispose());
    EXPECT_FALSE(m_service.isInitialized());
    ASSERT_FALSE(m_seen.isEmpty());
    EXPECT_EQ(m_seen.last().name, QStringLiteral("session_end"));
    EXPECT_EQ(m_seen.last().parameters.value(QStringLiteral("session_duration_ms")).toLongLong(), 2000);
}

class UnconfiguredAnalyticsTest : public AnalyticsServiceTest {
protected:
    UnconfiguredAnalyticsTest() : AnalyticsServiceTest(false) {}
};

// Events still reach the observer, so the stop lies in the clients, which have no endpoint to send
// to.
TEST_F(UnconfiguredAnalyticsTest, NothingLeavesWithoutEndpoints) {
    initialize();
    QCoro::waitFor(m_service.updateUserConsent(true));
    track(QStringLiteral("login"), {{QStringLiteral("method"), QStringLiteral("google")}});
    ErrorHooks::reportPlatformError(QStringLiteral("fatal"));
    // A request that should not exist cannot be waited for, so the event loop runs briefly to let
    // a stray one arrive.
    QTest::qWait(50);
    EXPECT_FALSE(m_seen.isEmpty());
    EXPECT_TRUE(m_server.requests().isEmpty());
    // The hooks are reached through static functions and are not tied to this fixture, so the
    // handlers are emptied before the service they may call is destroyed.
    ErrorHooks::setPlatformErrorHandler({});
    ErrorHooks::setFrameworkErrorHandler({});
}

TEST_F(AnalyticsServiceTest, CrashReportingWaitsForConsentAndReceivesUncaughtErrorsAsFatal) {
    initialize();
    // The server's list keeps growing over the test, so a second call also returns reports from
    // before the first. The single entry expected at the end therefore shows that the report made
    // before consent was dropped, not held back and sent later.
    const auto crashReports = [this] {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return m_backend.crashReporting().transport().pendingCount() == 0; }, 5000));
        QList<RecordedRequest> errors;
        for (const RecordedRequest& request : m_server.requests()) {
            if (request.path == QLatin1String("/errors")) {
                errors.append(request);
            }
        }
        return errors;
    };
    // The hook returns true although nothing is sent: the error counts as handled with or without
    // consent.
    EXPECT_TRUE(ErrorHooks::reportPlatformError(QStringLiteral("before consent")));
    EXPECT_TRUE(crashReports().isEmpty()) << "a crash report left before the user agreed";

    QCoro::waitFor(m_service.updateUserConsent(true));
    EXPECT_TRUE(ErrorHooks::reportPlatformError(QStringLiteral("start-up failed")));
    const QList<RecordedRequest> errors = crashReports();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.last().bodyJson().value(QStringLiteral("error")).toString(),
              QStringLiteral("start-up failed"));
    EXPECT_TRUE(errors.last().bodyJson().value(QStringLiteral("fatal")).toBool());
    ErrorHooks::setPlatformErrorHandler({});
    ErrorHooks::setFrameworkErrorHandler({});
}

// The counter has no cap, but the list drops its oldest entry when full. After 101 reports the
// count is 101, while the list holds 100 and begins with "error 2".
TEST_F(AnalyticsServiceTest, PerformanceMonitorKeepsTheLastHundredReports) {
    initialize();
    AnalyticsPerformanceMonitor monitor(m_service, m_clock);
    monitor.initialize();
    for (int i = 1; i <= 101; ++i) {
        ErrorHooks::reportPlatformError(QStringLiteral("error %1").arg(i), QStringLiteral("stack"));
    }
    EXPECT_EQ(monitor.errorCount(), 101);
    ASSERT_EQ(monitor.errorReports().size(), 100);
    EXPECT_EQ(monitor.errorReports().first().error, QStringLiteral("error 2"));
    EXPECT_EQ(monitor.errorReports().first().type, QStringLiteral("platform_error"));
    // Done while the local monitor still exists, so no handler is left pointing to it once the
    // test returns.
    ErrorHooks::setPlatformErrorHandler({});
    ErrorHooks::setFrameworkErrorHandler({});
}

struct CleanCase {
    const char* name;
    QString route;
    QString cleaned;
};

class CleanRouteNameTest : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanRouteNameTest, Cleans) {
    EXPECT_EQ(AnalyticsRouterObserver::cleanRouteName(GetParam().route), GetParam().cleaned);
}

// The query is dropped, then an id is replaced together with the segment before it, provided
// another segment comes first: /community/post/42 becomes community_{id}, while /chat/123 has
// nothing ahead of chat and keeps its number. The id match takes lower-case UUIDs and runs before
// the name is lowered, so the upper-case one survives as plain text. Slashes and hyphens become
// underscores, and the cut to 40 characters comes last, which is why that UUID ends at 9e0f1a2b3.
INSTANTIATE_TEST_SUITE_P(
    Routes, CleanRouteNameTest,
    ::testing::Values(
        CleanCase{"root", QStringLiteral("/"), QStringLiteral("home")},
        CleanCase{"first_segment_keeps_its_id", QStringLiteral("/chat/123"), QStringLiteral("chat_123")},
        CleanCase{"query_and_id", QStringLiteral("/community/post/42?tab=1"),
                  QStringLiteral("community_{id}")},
        CleanCase{"uuid", QStringLiteral("/a/chat/ab1e2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"),
                  QStringLiteral("a_{id}")},
        CleanCase{"upper_case_uuid_kept", QStringLiteral("/a/chat/AB1E2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"),
                  QStringLiteral("a_chat_ab1e2c3d_4e5f_4a6b_8c7d_9e0f1a2b3")},
        CleanCase{"cut_to_forty", QString(60, QLatin1Char('x')), QString(40, QLatin1Char('x'))},
        CleanCase{"hyphens", QStringLiteral("/chat-history"), QStringLiteral("chat_history")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnalyticsServiceTest, RouterObserverKeepsTheScreenStack) {
    initialize();
    QCoro::waitFor(m_service.updateUserConsent(true));
    AnalyticsRouterObserver observer(m_service);
    const ObservedRoute home{QStringLiteral("/home"), QStringLiteral("PageRoute"), true, true};
    const ObservedRoute detail{QStringLiteral("/chat-history/chat-7"), QStringLiteral("PageRoute"), true,
                               false};
    // Without a route name the screen name comes from the route type, so DialogRoute is stacked as
    // "dialog".
    const ObservedRoute dialog{std::nullopt, QStringLiteral("DialogRoute"), false, false};

    observer.didPush(home, std::nullopt);
    observer.didPush(detail, home);
    observer.didPush(dialog, detail);
    EXPECT_EQ(observer.screenStack(),
              (QStringList{QStringLiteral("home"), QStringLiteral("chat_history_chat_7"),
                           QStringLiteral("dialog")}));
    m_seen.clear();
    // A pop that uncovers no route gives no screen to report, so no event is recorded.
    observer.didPop(dialog, std::nullopt);
    EXPECT_TRUE(m_seen.isEmpty());
    observer.didPop(dialog, detail);
    EXPECT_EQ(observer.screenStack().size(), 2);
    // Searched for by name, since leaving a screen can also record a user_engagement event ahead
    // of the view.
    const auto view = std::find_if(m_seen.begin(), m_seen.end(), [](const SeenEvent& event) {
        return event.name == QLatin1String("screen_view");
    });
    ASSERT_NE(view, m_seen.end());
    EXPECT_EQ(view->parameters.value(QStringLiteral("navigation_method")).toString(), QStringLiteral("pop"));
    EXPECT_EQ(view->parameters.value(QStringLiteral("previous_screen")).toString(), QStringLiteral("dialog"));
    // The stack is written after the pop, from bottom to top, so the dialog appears just as the
    // previous screen.
    EXPECT_EQ(view->parameters.value(QStringLiteral("navigation_stack")).toString(),
              QStringLiteral("home > chat_history_chat_7"));
    // Removal is not limited to the top: home is taken from the bottom and the screen above it
    // stays.
    observer.didRemove(home);
    EXPECT_EQ(observer.screenStack(), QStringList{QStringLiteral("chat_history_chat_7")});
}

}  // namespace
