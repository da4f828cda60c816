#include "app/shared/kit_harness.h"
#include "shared/services/network_image_loader.h"
#include "shared/widgets/zuno_header.h"
#include "shared/widgets/zuno_image.h"
#include "shared/widgets/zuno_shimmer.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "support/fake_clock.h"
#include "support/local_http_server.h"
#include "support/png_bytes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

QByteArray png(QSize size, QColor color) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return encodePng(image);
}

class NetworkImageTest : public ::testing::Test {
protected:
    NetworkImageTest() {
        server.on(QStringLiteral("GET"), QStringLiteral("/logo.png"),
                  ScriptedReply::png(png({64, 32}, QColor(0x10a37f))));
        loader = std::make_unique<NetworkImageLoader>(cache.path());
    }

    QString address(const QString& path) const { return server.baseUrl().toString() + path; }

    ZunoImage* image(const QString& url, QWidget* parent = nullptr) {
        ZunoImage::Options options;
        options.imageUrl = url;
        options.loader = loader.get();
        auto* widget = new ZunoImage(options, parent);
        widget->setFixedSize(24, 24);
        return widget;
    }

    static bool settle(const ZunoImage* widget) {
        return QTest::qWaitFor([widget] { return widget->state() != ZunoImage::State::loading; }, 10'000);
    }

    QTemporaryDir cache;
    LocalHttpServer server;
    std::unique_ptr<NetworkImageLoader> loader;
};

TEST_F(NetworkImageTest, LoadsThePictureAndServesTheSecondLoadFromTheCache) {
    KitHarness harness({320, 120});
    auto* row = new QHBoxLayout;
    harness.layout->addLayout(row);
    auto* first = image(address(QStringLiteral("/logo.png")));
    row->addWidget(first);
    ASSERT_TRUE(settle(first));
    EXPECT_EQ(first->state(), ZunoImage::State::loaded);
    EXPECT_EQ(first->image().size(), QSize(64, 32));
    EXPECT_FALSE(first->fromCache());

    auto* second = image(address(QStringLiteral("/logo.png")));
    row->addWidget(second);
    ASSERT_TRUE(settle(second));
    EXPECT_EQ(second->state(), ZunoImage::State::loaded);
    EXPECT_TRUE(second->fromCache());
    EXPECT_EQ(server.requests().size(), 1) << "the second load never reached the server";

    loader = std::make_unique<NetworkImageLoader>(cache.path());
    auto* afterRestart = image(address(QStringLiteral("/logo.png")));
    row->addWidget(afterRestart);
    ASSERT_TRUE(settle(afterRestart));
    EXPECT_TRUE(afterRestart->fromCache());
    EXPECT_EQ(server.requests().size(), 1);
    row->addStretch();
    harness.snap(QStringLiteral("zuno_image_loaded"));
}

TEST_F(NetworkImageTest, ShowsTheShimmerWhileLoading) {
    ScriptedReply slow = ScriptedReply::png(png({24, 24}, Qt::red));
    slow.delay = 400ms;
    server.on(QStringLiteral("GET"), QStringLiteral("/slow.png"), slow);
    KitHarness harness({200, 100});
    auto* widget = harness.add(image(address(QStringLiteral("/slow.png"))));
    harness.root->show();
    EXPECT_EQ(widget->state(), ZunoImage::State::loading);
    auto* shimmer = widget->findChild<ZunoShimmer*>();
    ASSERT_NE(shimmer, nullptr);
    EXPECT_TRUE(shimmer->isVisible());
    EXPECT_FALSE(widget->findChild<ZunoSVGIcon*>(QStringLiteral("zunoImageFallback"))->isVisible());
    ASSERT_TRUE(settle(widget));
    EXPECT_EQ(widget->state(), ZunoImage::State::loaded);
    EXPECT_FALSE(shimmer->isVisible());
}

struct FailureCase {
    const char* name;
    /// A path on the local server when it starts with "/", else the whole address.
    const char* target;
    int expectedRequests;
};

class ZunoImageFailure : public NetworkImageTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ZunoImageFailure, ShowsTheFallbackGlyphNotAnEmptyBox) {
    server.on(QStringLiteral("GET"), QStringLiteral("/missing.png"),
              ScriptedReply::text(QStringLiteral("no"), 404));
    server.on(QStringLiteral("GET"), QStringLiteral("/page.html"),
              ScriptedReply::text(QStringLiteral("<html>")));
    const QString target = QString::fromUtf8(GetParam().target);
    KitHarness harness({200, 100});
    auto* widget = harness.add(image(target.startsWith(u'/') ? address(target) : target));
    ASSERT_TRUE(settle(widget));
    harness.root->show();
    EXPECT_EQ(widget->state(), ZunoImage::State::failed);
    auto* fallback = widget->findChild<ZunoSVGIcon*>(QStringLiteral("zunoImageFallback"));
    EXPECT_TRUE(fallback->isVisible());
    EXPECT_EQ(fallback->options().size, 16);
    EXPECT_EQ(fallback->geometry().center(), widget->rect().center());
    EXPECT_FALSE(widget->findChild<ZunoShimmer*>()->isVisible());
    EXPECT_EQ(server.requests().size(), GetParam().expectedRequests);
    harness.snap(QStringLiteral("zuno_image_failed_%1").arg(QString::fromUtf8(GetParam().name)));
}

INSTANTIATE_TEST_SUITE_P(Failures, ZunoImageFailure,
                         ::testing::Values(FailureCase{"not_found", "/missing.png", 1},
                                           FailureCase{"not_a_picture", "/page.html", 1},
                                           FailureCase{"file_address", "file:///etc/hostname", 0},
                                           FailureCase{"data_address", "data:image/png;base64,AAAA", 0},
                                           FailureCase{"empty_address", "", 0}),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ZunoShimmerTest, IsA40SquareInTheSurfaceColourThatSweepsWhileShown) {
    FakeClock clock;
    KitHarness harness({200, 100});
    auto* shimmer = harness.add(new ZunoShimmer(nullptr, clock));
    EXPECT_EQ(shimmer->sizeHint(), QSize(40, 40));
    const QColor surface = ZunoTheme::darkThemeData().colorScheme.surface;
    EXPECT_EQ(shimmer->baseColor(), surface);
    EXPECT_EQ(shimmer->highlightColor(), surface);
    harness.snap(QStringLiteral("zuno_shimmer"));
    ASSERT_TRUE(shimmer->isRunning());
    clock.advance(750ms);
    EXPECT_NEAR(shimmer->phase(), 0.5, 0.02);
    shimmer->hide();
    EXPECT_FALSE(shimmer->isRunning());
    EXPECT_EQ(clock.pendingCalls(), 0u);
}

class ZunoHeaderTest : public NetworkImageTest {};

TEST_F(ZunoHeaderTest, ShowsThePictureBeforeTheTitle) {
    server.on(QStringLiteral("GET"), QStringLiteral("/emoji.png"),
              ScriptedReply::png(png({44, 44}, QColor(0xffcc33))));
    KitHarness harness({600, 200});
    ZunoHeader::Options options;
    options.title = QStringLiteral("Discover");
    options.imageUrl = address(QStringLiteral("/emoji.png"));
    options.loader = loader.get();
    auto* header = harness.add(new ZunoHeader(options));
    harness.layout->addStretch();
    ASSERT_TRUE(QTest::qWaitFor([header] { return header->hasPicture(); }, 10'000));
    harness.snap(QStringLiteral("zuno_header"));
    EXPECT_EQ(header->height(), 80);
    EXPECT_EQ(header->titleLabel()->text(), QStringLiteral("Discover"));
    auto* picture = header->findChild<QLabel*>(QStringLiteral("headerPicture"));
    EXPECT_EQ(picture->height(), 22);
    EXPECT_LT(picture->geometry().right(), header->titleLabel()->geometry().left());
    EXPECT_EQ(header->titleLabel()->font().weight(), QFont::Black);
}

TEST_F(ZunoHeaderTest, CutsALongTitleWithAnEllipsis) {
    KitHarness harness({360, 200});
    ZunoHeader::Options options;
    options.title = QStringLiteral("A very long section title that cannot fit");
    auto* header = harness.add(new ZunoHeader(options));
    harness.snap(QStringLiteral("zuno_header_long_title"));
    EXPECT_TRUE(header->titleLabel()->text().endsWith(QChar(0x2026)));
    EXPECT_LE(header->titleLabel()->geometry().right(), header->width());
}

TEST_F(ZunoHeaderTest, FloatsAwayWithTheContentAndComesBackAtOnce) {
    KitHarness harness({400, 400});
    ZunoHeader::Options options;
    options.title = QStringLiteral("History");
    auto* header = harness.add(new ZunoHeader(options));
    auto* area = harness.add(new QScrollArea);
    auto* content = new QWidget;
    content->setMinimumHeight(2000);
    area->setWidget(content);
    header->attachTo(area);
    harness.root->show();
    QScrollBar* bar = area->verticalScrollBar();
    bar->setValue(30);
    EXPECT_EQ(header->visibleExtent(), 50);
    bar->setValue(400);
    EXPECT_EQ(header->visibleExtent(), 0);
    bar->setValue(380);
    EXPECT_EQ(header->visibleExtent(), 20) << "floating: any scroll back shows it again";
    bar->setValue(0);
    EXPECT_EQ(header->visibleExtent(), 80);
}

}  // namespace
