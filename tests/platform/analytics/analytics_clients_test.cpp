/*
 * Runs the analytics clients against a local HTTP server and checks what they send and how they
 * report the outcome. A call such as logEvent() returns at once whether the event was taken; the
 * request then travels through the client's AnalyticsTransport, whose finished signal tells
 * whether it succeeded. The tests therefore script a reply, make the call, settle the transport
 * and only then read the recorded requests. Clients with an incomplete endpoint, with collection
 * switched off or not yet set up must refuse the call and send nothing.
 */
#include "platform/analytics/crash_reporting_client.h"
#include "platform/analytics/event_analytics_client.h"
#include "platform/analytics/feedback_client.h"
#include "platform/analytics/product_analytics_client.h"

#include "support/local_http_server.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class AnalyticsClientsTest : public ::testing::Test {
protected:
    AnalyticsEndpoint endpoint() const { return {m_server.baseUrl(), QStringLiteral("test-key")}; }

    // Waits on the event loop until `transport` has nothing in flight.
    static bool settle(AnalyticsTransport& transport) {
        // Requests run on the event loop of this same thread, so the server has nothing to show
        // until the loop has turned. The result is false if something is still in flight after
        // five seconds.
        return QTest::qWaitFor([&] { return transport.pendingCount() == 0; }, 5000);
    }

    LocalHttpServer m_server;
};

TEST_F(AnalyticsClientsTest, EventGoesOutWithItsKeyAndWithoutEmptyValues) {
    m_server.on(QStringLiteral("POST"), QStringLiteral("/events"), ScriptedReply::text(QString()));
    EventAnalyticsClient client(endpoint());
    QSignalSpy finished(&client.transport(), &AnalyticsTransport::finished);

    // The invalid QVariant stands for a value the caller does not have. It is left out of the
    // body, not sent as null.
    ASSERT_TRUE(client.logEvent(
        QStringLiteral("screen_view"),
        {{QStringLiteral("screen_name"), QStringLiteral("home")}, {QStringLiteral("user_id"), QVariant()}}));
    ASSERT_TRUE(settle(client.transport()));

    ASSERT_EQ(m_server.requests().size(), 1);
    const RecordedRequest request = m_server.lastRequest();
    EXPECT_EQ(request.headers.value(QStringLiteral("authorization")), QStringLiteral("Bearer test-key"));
    EXPECT_EQ(request.bodyJson().value(QStringLiteral("name")).toString(), QStringLiteral("screen_view"));
    const QJsonObject params = request.bodyJson().value(QStringLiteral("params")).toObject();
    EXPECT_EQ(params.value(QStringLiteral("screen_name")).toString(), QStringLiteral("home"));
    EXPECT_FALSE(params.contains(QStringLiteral("user_id")));
    ASSERT_EQ(finished.size(), 1);
    // The second argument of the signal is the success flag.
    EXPECT_TRUE(finished.at(0).at(1).toBool());
}

TEST_F(AnalyticsClientsTest, RefusedRequestIsReportedAsFailed) {
    m_server.on(QStringLiteral("POST"), QStringLiteral("/errors"),
                ScriptedReply::text(QStringLiteral("no"), 401));
    CrashReportingClient client(endpoint());
    QSignalSpy finished(&client.transport(), &AnalyticsTransport::finished);

    // The call returns true although the server will refuse with 401: it reports only that the
    // error was taken for sending. The refusal shows later, in the finished signal.
    ASSERT_TRUE(client.recordError({.reason = QStringLiteral("event_tracking_failed"),
                                    .error = QStringLiteral("boom"),
                                    .stackTrace = {},
                                    .information = {QStringLiteral("event_name: x")},
                                    .fatal = false}));
    ASSERT_TRUE(settle(client.transport()));

    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished.at(0).at(1).toBool());
    EXPECT_EQ(m_server.lastRequest().bodyJson().value(QStringLiteral("information")).toArray().size(), 1);
}

struct UnconfiguredCase {
    const char* name;
    bool withUrl;
    bool withKey;
};

class UnconfiguredEndpointTest : public AnalyticsClientsTest,
                                 public ::testing::WithParamInterface<UnconfiguredCase> {};

TEST_P(UnconfiguredEndpointTest, SendsNothing) {
    // The server runs in every case, so with "no_key" a request sent by mistake would reach it and
    // be recorded.
    const AnalyticsEndpoint missing{GetParam().withUrl ? m_server.baseUrl() : QUrl(),
                                    GetParam().withKey ? QStringLiteral("key") : QString()};
    EventAnalyticsClient events(missing);
    CrashReportingClient crashes(missing);
    FeedbackClient feedback(missing);
    ProductAnalyticsClient product;
    ProductAnalyticsConfig config;
    config.endpoint = missing;
    // With lifecycle events on, setup() records an opening event by itself, so this also checks
    // that setup() sends nothing without a full endpoint.
    config.captureApplicationLifecycleEvents = true;
    product.setup(config);

    EXPECT_FALSE(events.logEvent(QStringLiteral("app_open"), {}));
    EXPECT_FALSE(crashes.recordError({}));
    EXPECT_FALSE(feedback.submit(QStringLiteral("Nice app")));
    EXPECT_FALSE(product.capture(QStringLiteral("app_error")));
    // Gives a request sent by mistake the time to arrive before the list is found empty.
    QTest::qWait(50);
    EXPECT_TRUE(m_server.requests().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Endpoints, UnconfiguredEndpointTest,
                         ::testing::Values(UnconfiguredCase{"no_url", false, true},
                                           UnconfiguredCase{"no_key", true, false},
                                           UnconfiguredCase{"neither", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnalyticsClientsTest, CollectionSwitchedOffSendsNothing) {
    EventAnalyticsClient client(endpoint());
    client.setCollectionEnabled(false);
    EXPECT_FALSE(client.logEvent(QStringLiteral("app_open"), {}));
    EXPECT_FALSE(client.setUserProperty(QStringLiteral("app_version"), QStringLiteral("1.0")));
    // Nothing was queued, so there is nothing to wait for here.
    EXPECT_EQ(client.transport().pendingCount(), 0);
}

TEST_F(AnalyticsClientsTest, ProductAnalyticsCapturesOnlyAfterSetUpAndRecordsTheOpening) {
    ProductAnalyticsClient client;
    EXPECT_FALSE(client.capture(QStringLiteral("app_error")));

    ProductAnalyticsConfig config;
    config.endpoint = endpoint();
    config.captureApplicationLifecycleEvents = true;
    config.sessionReplay = true;
    client.setup(config);
    ASSERT_TRUE(client.capture(QStringLiteral("app_error")));
    // Unlike the other clients, this one gives its transport as a pointer, which is used here only
    // after setup().
    ASSERT_TRUE(settle(*client.transport()));

    const QList<RecordedRequest> requests = m_server.requests();
    ASSERT_EQ(requests.size(), 2);
    QStringList events;
    for (const RecordedRequest& request : requests) {
        EXPECT_EQ(request.path, QStringLiteral("/capture"));
        events.append(request.bodyJson().value(QStringLiteral("event")).toString());
    }
    // The two requests may arrive in either order. Sorting goes by character code, which puts the
    // capital A of "Application Opened" before "app_error".
    events.sort();
    EXPECT_EQ(events, (QStringList{QStringLiteral("Application Opened"), QStringLiteral("app_error")}));
    // A missing member reads as an empty object too, so this accepts a body with no properties at
    // all.
    EXPECT_TRUE(requests.at(0).bodyJson().value(QStringLiteral("properties")).toObject().isEmpty());
}

TEST_F(AnalyticsClientsTest, ResetStartsANewAnonymousId) {
    ProductAnalyticsClient client;
    // The id exists without setup(), so reset() can be checked without a server.
    const QString first = client.distinctId();
    client.reset();
    EXPECT_NE(client.distinctId(), first);
    EXPECT_FALSE(client.distinctId().isEmpty());
}

}  // namespace
