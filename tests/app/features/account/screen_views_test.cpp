#include "app/features/account/account_screens_world.h"

#include "features/auth/page/splash_screen.h"
#include "platform/analytics/product_analytics_client.h"

#include "support/local_http_server.h"

#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The router of the sign-in and account screens, its screen views going to a local product-analytics
// double.
class ScreenViews : public ::testing::Test {
protected:
    void setUpProductAnalytics(AnalyticsEndpoint endpoint) {
        ProductAnalyticsConfig config;
        config.endpoint = std::move(endpoint);
        m_world.productAnalytics.setup(config);
    }

    // Lets the screens settle and waits until every request started so far has arrived.
    void allSent() {
        settleEvents();
        if (AnalyticsTransport* transport = m_world.productAnalytics.transport()) {
            EXPECT_TRUE(QTest::qWaitFor([transport] { return transport->pendingCount() == 0; }, 5000));
        }
    }

    // The screens product analytics was told of, in the order they arrived, once every request has.
    QStringList recordedScreens() {
        allSent();
        QStringList screens;
        for (const RecordedRequest& request : m_server.requests()) {
            const QJsonObject body = request.bodyJson();
            EXPECT_EQ(body.value(QStringLiteral("event")).toString(), QStringLiteral("$screen"));
            screens.append(body.value(QStringLiteral("properties"))
                               .toObject()
                               .value(QStringLiteral("$screen_name"))
                               .toString());
        }
        return screens;
    }

    ZunoRouter& router() { return m_world.router->router(); }

    LocalHttpServer m_server;
    AccountScreensWorld m_world;
};

TEST_F(ScreenViews, EveryPageANavigationShowsIsRecordedUnderItsName) {
    setUpProductAnalytics({m_server.baseUrl(), QStringLiteral("key")});
    m_world.start();
    // Each view's request may take its own connection, so the next page waits until the last one has
    // arrived: the server then sees them in the order they were sent.
    router().go(QStringLiteral("/account"));
    allSent();
    ASSERT_EQ(m_world.location(), QStringLiteral("/splash")) << "signed out, the account redirects";

    m_world.signIn();
    m_world.advance(SplashScreen::kSignedInDelay);
    allSent();
    router().go(QStringLiteral("/account"));
    allSent();
    router().push(QStringLiteral("/account/feed"));
    allSent();
    router().pop();
    allSent();
    router().go(QStringLiteral("/onboarding"));
    allSent();
    router().refresh();
    settleEvents();

    EXPECT_EQ(recordedScreens(), (QStringList{QStringLiteral("/splash"), QStringLiteral("/home"),
                                              QStringLiteral("/account"), QStringLiteral("/account/feed"),
                                              QStringLiteral("/account"), QStringLiteral("/onboarding")}));
}

TEST_F(ScreenViews, NothingIsSentBeforeProductAnalyticsIsSetUpOrWithoutAnEndpoint) {
    m_world.start();
    m_world.signIn();
    m_world.advance(SplashScreen::kSignedInDelay);
    setUpProductAnalytics({});
    router().go(QStringLiteral("/onboarding"));
    settleEvents();

    EXPECT_EQ(recordedScreens(), QStringList());
}

TEST_F(ScreenViews, ThePageForAnUnknownLocationHasNoNameAndRecordsNothing) {
    setUpProductAnalytics({m_server.baseUrl(), QStringLiteral("key")});
    m_world.start();
    router().go(QStringLiteral("/nothing-here"));
    settleEvents();

    EXPECT_EQ(recordedScreens(), QStringList{QStringLiteral("/splash")});
}

}  // namespace
