/*
 * Drives the logo cell through its whole lookup: a model id is first matched against the logo
 * files named in a temporary manifest, and a provider that matches none of them goes through the
 * search front to a local HTTP server. The fixture builds the cache, the worker manager and the
 * front, and registers the front in the locator that each cell receives. A typical test adds a
 * cell, shows its window, waits for the settled signal and then reads which display the cell
 * chose. The manifest path is shared static state, so it is set before a cell exists and cleared
 * on teardown.
 */
#include "shared/widgets/logo_loading_widget.h"
#include "app/data/local_store_fixture.h"
#include "app/shared/kit_harness.h"
#include "data/services/logo/enhanced_logo_cache_manager.h"
#include "data/services/logo/isolate_logo_service.h"
#include "data/services/logo/logo_asset_table.h"
#include "data/services/logo/logo_isolate_manager.h"
#include "support/local_http_server.h"
#include "support/recording_performance_monitor.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

using Display = LogoLoadingWidget::Display;

class LogoLoadingWidgetTest : public LocalStoreFixture {
protected:
    void SetUp() override {
        LocalStoreFixture::SetUp();
        // "zzzab" exists only as a colour variant, so one row can check that the cell shows the
        // real file and not a path made from the name.
        useManifest(
            QStringLiteral("[\"assets/svg/ai-logos/openai.svg\", \"assets/svg/ai-logos/acmex.svg\", "
                           "\"assets/svg/ai-logos/zzzab-color.svg\", \"assets/svg/ai-logos/default.svg\"]"));
        // The manager runs on the system clock while the cache gets the fixture's clock, so worker
        // time-outs here follow real time.
        m_manager = std::make_shared<LogoIsolateManager>(
            m_monitor,
            LogoSearchSettings{m_server.baseUrl().toString(), QStringLiteral("k"), QStringLiteral("p")},
            Clock::system());
        m_cache = std::make_shared<EnhancedLogoCacheManager>(m_locator.get<Box>(), m_monitor, m_clock);
        const auto front = std::make_shared<IsolateLogoService>(m_cache, m_manager, m_monitor);
        // The cells find the front through the locator. The factory returns the instance built
        // above, so they share m_cache, which the tests read directly.
        m_locator.registerLazySingleton<IsolateLogoService>([front] { return front; });
        // By default a search finds nothing; tests that need hits or a delay script this route
        // again.
        m_server.on("GET", "/search", ScriptedReply::raw(200, "[]"));
    }
    void TearDown() override {
        // The cells go first, while the services they use still exist. The locator then lets go of
        // the front before the manager and the cache are released.
        m_harness.reset();
        QCoro::waitFor(m_locator.reset());
        m_manager.reset();
        m_cache.reset();
        // Without this the next test in the process would still read a manifest from this test's
        // folder.
        LogoAssetTable::resetForTesting();
    }

    // Returns void because ASSERT_TRUE can only leave a function without a result. The file is
    // closed before the table is pointed at it, so that the whole text is on disk when it is read.
    void useManifest(const QString& text) {
        const QString path = m_dir.filePath(QStringLiteral("AssetManifest.json"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        file.close();
        LogoAssetTable::resetForTesting(path);
    }

    LogoLoadingWidget* cell(const QString& modelId) {
        return m_harness->add(new LogoLoadingWidget(modelId, nullptr, m_locator));
    }

    // Shows the window and waits until `widget` has settled `times` times.
    static bool settle(LogoLoadingWidget* widget, int times = 1) {
        // The spy is connected before show(), so a cell that settles while it is being shown is
        // counted too.
        QSignalSpy spy(widget, &LogoLoadingWidget::settled);
        widget->window()->show();
        return QTest::qWaitFor([&] { return spy.size() >= times; }, 5000);
    }

    std::unique_ptr<KitHarness> m_harness = std::make_unique<KitHarness>(QSize{240, 200});
    LocalHttpServer m_server;
    RecordingPerformanceMonitor m_monitor;
    std::shared_ptr<LogoIsolateManager> m_manager;
    std::shared_ptr<EnhancedLogoCacheManager> m_cache;
};

struct LocalCase {
    const char* name;
    QString modelId;
    QString assetPath;
    // Empty for an exact match, which carries no badge.
    QString badge;
};

// Uses WithParamInterface instead of TestWithParam, because the fixture already derives from the
// test base class and must not inherit it twice.
class LocalLogoTest : public LogoLoadingWidgetTest, public ::testing::WithParamInterface<LocalCase> {};

TEST_P(LocalLogoTest, ShowsTheOwnMarkWithItsBadgeAndAsksNothing) {
    LogoLoadingWidget* widget = cell(GetParam().modelId);
    EXPECT_EQ(widget->display(), Display::loading);
    ASSERT_TRUE(settle(widget));
    EXPECT_EQ(widget->display(), Display::local);
    EXPECT_EQ(widget->localAssetPath(), GetParam().assetPath);
    EXPECT_EQ(widget->badgeText(), GetParam().badge);
    EXPECT_TRUE(m_server.requests().isEmpty());
}

// The badge cuts the percentage off and does not round it: "acme" against "acmex" scores
// 0.5777..., which shows as 57%, not 58%.
INSTANTIATE_TEST_SUITE_P(
    Rows, LocalLogoTest,
    ::testing::Values(LocalCase{"exact",
                                QStringLiteral("openai/gpt-5-mini"),
                                QStringLiteral("assets/svg/ai-logos/openai.svg"),
                                {}},
                      LocalCase{"alias", QStringLiteral("gpt/x"),
                                QStringLiteral("assets/svg/ai-logos/openai.svg"), QStringLiteral("95%")},
                      LocalCase{"fuzzy_orange", QStringLiteral("acme/m"),
                                QStringLiteral("assets/svg/ai-logos/acmex.svg"), QStringLiteral("57%")},
                      LocalCase{"fuzzy_red_from_variant_file", QStringLiteral("zzz/m"),
                                QStringLiteral("assets/svg/ai-logos/zzzab-color.svg"),
                                QStringLiteral("45%")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogoLoadingWidgetTest, BadgeColoursFollowTheScore) {
    LogoLoadingWidget* alias = cell(QStringLiteral("gpt/x"));
    LogoLoadingWidget* orange = cell(QStringLiteral("acme/m"));
    LogoLoadingWidget* red = cell(QStringLiteral("zzz/m"));
    ASSERT_TRUE(settle(red));
    const ColorsExtension colors = ColorsExtension::standard();
    // rgb() leaves the alpha out, so the hue is compared here and the 0.8 opacity is checked
    // separately below.
    EXPECT_EQ(alias->badgeColor().rgb(), colors.darkGreen.rgb());
    EXPECT_EQ(orange->badgeColor().rgb(), colors.orange.rgb());
    EXPECT_EQ(red->badgeColor().rgb(), colors.red.rgb());
    EXPECT_NEAR(red->badgeColor().alphaF(), 0.8, 0.01);
    m_harness->snap(QStringLiteral("logo_cells"));
    for (const LogoLoadingWidget* widget : {alias, orange, red}) {
        const QRectF plate = widget->badgeRect();
        // Two limits hold for each badge: the text must fit its plate, and the plate must lie
        // inside the cell, since painting is clipped at the widget's edge.
        EXPECT_LE(QFontMetricsF(widget->badgeFont()).horizontalAdvance(widget->badgeText()), plate.width())
            << qPrintable(widget->badgeText());
        EXPECT_TRUE(QRectF(widget->rect()).contains(plate))
            << qPrintable(widget->badgeText()) << " overhangs the cell, which cuts it";
    }
}

TEST_F(LogoLoadingWidgetTest, EmptyIdEndsInTheErrorMarkAndUnknownProviderInThePlaceholder) {
    LogoLoadingWidget* empty = cell(QString());
    LogoLoadingWidget* unknown = cell(QStringLiteral("qqq/m"));
    ASSERT_TRUE(settle(unknown));
    // settle() watched only the other cell, so this one needs a wait of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return empty->display() != Display::loading; }, 5000));
    EXPECT_EQ(empty->display(), Display::error);
    EXPECT_EQ(unknown->display(), Display::noLogo);
    // Only the part before the slash is sent as the query.
    EXPECT_EQ(m_server.lastRequest().query.value(QStringLiteral("q")), QStringLiteral("qqq"));
}

TEST_F(LogoLoadingWidgetTest, RemoteLogoLoadsOnlyOverHttps) {
    // The hit points back at the plain-http test server, so any attempt to load the image would
    // show up as a second request.
    m_server.on("GET", "/search",
                ScriptedReply::raw(200, "[{\"name\":\"Q\",\"domain\":\"q.com\",\"logo_url\":\"" +
                                            m_server.baseUrl().toString().toUtf8() + "/q.png\"}]"));
    LogoLoadingWidget* widget = cell(QStringLiteral("QQQ/m"));
    ASSERT_TRUE(settle(widget));
    // The display stays remote although the image was refused; the failure is reported by a flag
    // of its own.
    EXPECT_EQ(widget->display(), Display::remote);
    EXPECT_TRUE(widget->remoteImageFailed());
    EXPECT_EQ(m_server.requests().size(), 1) << "the plain-http image address is never fetched";
    // The query keeps the capitals of the model id.
    EXPECT_EQ(m_server.lastRequest().query.value(QStringLiteral("q")), QStringLiteral("QQQ"));
}

TEST_F(LogoLoadingWidgetTest, UnreadableManifestSendsEveryCellToTheSearch) {
    // With the fixture's manifest "openai" would match locally. With no table to match against, it
    // goes to the search, whose empty answer leads to the placeholder.
    LogoAssetTable::resetForTesting(m_dir.filePath(QStringLiteral("missing.json")));
    LogoLoadingWidget* widget = cell(QStringLiteral("openai/gpt-5"));
    ASSERT_TRUE(settle(widget));
    EXPECT_EQ(widget->display(), Display::noLogo);
    EXPECT_EQ(m_server.requests().size(), 1);
}

// The cell shows the answer to its latest lookup only, even when an earlier one ends after it.
TEST_F(LogoLoadingWidgetTest, ShowsOnlyTheAnswerToTheLatestRequest) {
    m_server.on(
        "GET", "/search",
        ScriptedReply::raw(
            200, R"([{"name":"Slow","domain":"s.com","logo_url":"https://img.invalid/s.png"}])", 400ms));
    LogoLoadingWidget* widget = cell(QStringLiteral("slowco/m"));
    widget->window()->show();
    // The first lookup must have reached the server before the id changes, or there would be no
    // late answer to ignore.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.requests().size() == 1; }, 5000));
    QSignalSpy spy(widget, &LogoLoadingWidget::settled);
    widget->setModelId(QStringLiteral("openai/gpt-5"));
    // No event loop runs between setModelId and this line, so a local match has to settle within
    // the call itself.
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(widget->display(), Display::local);

    // The slow answer arrives, is cached by the front, and changes nothing in the cell.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m_cache->getCachedLogo(QStringLiteral("slowco")).has_value(); }, 5000));
    // The cache is filled before the cell could react, so the loop runs a little longer to let a
    // wrong update show itself.
    QTest::qWait(50);
    EXPECT_EQ(widget->display(), Display::local);
    EXPECT_EQ(widget->localAssetPath(), QStringLiteral("assets/svg/ai-logos/openai.svg"));
    EXPECT_EQ(spy.size(), 1);
}

TEST_F(LogoLoadingWidgetTest, RemovedCellAppliesNothing) {
    m_server.on("GET", "/search", ScriptedReply::raw(200, "[]", 200ms));
    // QPointer turns null when the widget is deleted, so the last check never touches freed
    // memory.
    QPointer<LogoLoadingWidget> widget = cell(QStringLiteral("gone/m"));
    widget->window()->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.requests().size() == 1; }, 5000));
    delete widget.data();
    // The answer is due about 200 ms after the request, so it arrives within this wait, when the
    // cell is already gone.
    QTest::qWait(400);
    EXPECT_TRUE(widget.isNull());
}

}  // namespace
