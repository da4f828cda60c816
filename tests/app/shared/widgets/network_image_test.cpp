/*
 * Loads pictures from local servers and checks what the image, shimmer and header widgets show,
 * and which addresses are asked at all. One fixture pairs a scripted server with a loader that
 * counts it as its own origin; another points the app's configuration at one of two servers.
 * Loading is asynchronous, so the tests wait until a widget leaves its loading state before they
 * judge it. The servers' request counts tell a cached or refused picture from a fetched one. The
 * address rules are also tested without any request.
 */
#include "app/shared/kit_harness.h"
#include "platform/config/app_config.h"
#include "platform/config/config_keys.h"
#include "shared/services/network_image_loader.h"
#include "shared/widgets/zuno_header.h"
#include "shared/widgets/zuno_image.h"
#include "shared/widgets/zuno_shimmer.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "support/fake_clock.h"
#include "support/local_http_server.h"
#include "support/png_bytes.h"

#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QProcessEnvironment>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The fill comes first because a new QImage has undefined pixels; the result is the encoded file,
// ready to be a server's reply.
QByteArray png(QSize size, QColor color) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return encodePng(image);
}

class NetworkImageTest : public ::testing::Test {
protected:
    // The server is already running when this body starts, as a member, so its address can go into
    // the loader's origins. The loader is made here and not in its declaration for that reason.
    NetworkImageTest() {
        server.on(QStringLiteral("GET"), QStringLiteral("/logo.png"),
                  ScriptedReply::png(png({64, 32}, QColor(0x10a37f))));
        loader = std::make_unique<NetworkImageLoader>(cache.path(), ownOrigins());
    }

    /// The local picture host as the app's own.
    PictureOrigins ownOrigins() const {
        // The slash ends the host part, so the origin covers each path of the server. The flag
        // marks it as local; without it an address on this computer would be refused.
        return PictureOrigins({{QUrl(server.baseUrl().toString() + u'/'), true}});
    }

    QString address(const QString& path) const { return server.baseUrl().toString() + path; }

    // The widget is given a plain pointer to the loader, which stays owned by the fixture. The
    // fixed size keeps the layout from changing the 24 by 24 box that the fallback test measures.
    ZunoImage* image(const QString& url, QWidget* parent = nullptr) {
        ZunoImage::Options options;
        options.imageUrl = url;
        options.loader = loader.get();
        auto* widget = new ZunoImage(options, parent);
        widget->setFixedSize(24, 24);
        return widget;
    }

    // True means only that loading has ended, well or badly, so callers still have to check the
    // state. After ten seconds without an end it gives false.
    static bool settle(const ZunoImage* widget) {
        return QTest::qWaitFor([widget] { return widget->state() != ZunoImage::State::loading; }, 10'000);
    }

    QTemporaryDir cache;
    LocalHttpServer server;
    // Declared last, so it is destroyed first, while the cache directory and the server still
    // exist.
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
    // The picture keeps its own 64 by 32 pixels although the widget is 24 by 24.
    EXPECT_EQ(first->image().size(), QSize(64, 32));
    EXPECT_FALSE(first->fromCache());

    // The second widget is made after the first has settled; two loads running at once would not
    // show that the cache was used.
    auto* second = image(address(QStringLiteral("/logo.png")));
    row->addWidget(second);
    ASSERT_TRUE(settle(second));
    EXPECT_EQ(second->state(), ZunoImage::State::loaded);
    EXPECT_TRUE(second->fromCache());
    EXPECT_EQ(server.requests().size(), 1) << "the second load never reached the server";

    // A new loader over the same directory has none of the old object's state, as after a restart,
    // so a cached picture now has to come from the disk.
    loader = std::make_unique<NetworkImageLoader>(cache.path(), ownOrigins());
    auto* afterRestart = image(address(QStringLiteral("/logo.png")));
    row->addWidget(afterRestart);
    ASSERT_TRUE(settle(afterRestart));
    EXPECT_TRUE(afterRestart->fromCache());
    // The count covers all three loads: one request for the first and none for the other two.
    EXPECT_EQ(server.requests().size(), 1);
    row->addStretch();
    harness.snap(QStringLiteral("zuno_image_loaded"));
}

TEST_F(NetworkImageTest, ShowsTheShimmerWhileLoading) {
    ScriptedReply slow = ScriptedReply::png(png({24, 24}, Qt::red));
    // The delay holds the reply back long enough for the checks of the loading state to run before
    // the picture arrives.
    slow.delay = 400ms;
    server.on(QStringLiteral("GET"), QStringLiteral("/slow.png"), slow);
    KitHarness harness({200, 100});
    auto* widget = harness.add(image(address(QStringLiteral("/slow.png"))));
    harness.root->show();
    EXPECT_EQ(widget->state(), ZunoImage::State::loading);
    auto* shimmer = widget->findChild<ZunoShimmer*>();
    ASSERT_NE(shimmer, nullptr);
    EXPECT_TRUE(shimmer->isVisible());
    // The fallback exists from the start and is only hidden, so it is looked up by name and asked
    // whether it shows.
    EXPECT_FALSE(widget->findChild<ZunoSVGIcon*>(QStringLiteral("zunoImageFallback"))->isVisible());
    ASSERT_TRUE(settle(widget));
    EXPECT_EQ(widget->state(), ZunoImage::State::loaded);
    EXPECT_FALSE(shimmer->isVisible());
}

struct FailureCase {
    const char* name;
    /// A path on the local server when it starts with "/", else the whole address.
    const char* target;
    // One where the server is asked and its answer is no use, zero where the address is turned
    // down before any request.
    int expectedRequests;
};

// The fixture already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class ZunoImageFailure : public NetworkImageTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ZunoImageFailure, ShowsTheFallbackGlyphNotAnEmptyBox) {
    server.on(QStringLiteral("GET"), QStringLiteral("/missing.png"),
              ScriptedReply::text(QStringLiteral("no"), 404));
    // This path does answer, but with HTML text, so the case fails on what the reply holds and not
    // on a missing page.
    server.on(QStringLiteral("GET"), QStringLiteral("/page.html"),
              ScriptedReply::text(QStringLiteral("<html>")));
    const QString target = QString::fromUtf8(GetParam().target);
    KitHarness harness({200, 100});
    // Only targets with a leading slash are sent to the local server. The empty target has none
    // and reaches the widget as an empty address.
    auto* widget = harness.add(image(target.startsWith(u'/') ? address(target) : target));
    ASSERT_TRUE(settle(widget));
    // A child of a window that is not shown never counts as visible, so the window is shown before
    // the isVisible checks.
    harness.root->show();
    EXPECT_EQ(widget->state(), ZunoImage::State::failed);
    auto* fallback = widget->findChild<ZunoSVGIcon*>(QStringLiteral("zunoImageFallback"));
    EXPECT_TRUE(fallback->isVisible());
    EXPECT_EQ(fallback->options().size, 16);
    // A glyph of 16 in a box of 24 leaves 4 on each side; it covers 4 to 19, whose whole-number
    // centre is 11, as for the box from 0 to 23.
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

// Picture addresses are written by others, so the app asks only its own places for them: the backend's
// storage and the sign-in provider's avatar host. Here the backend runs on this computer (as in tests and a
// local run), with a second local server beside it; a picture shown or refused is seen by who was asked.
struct OriginCase {
    const char* name;
    /// "{backend}" and "{other}" stand for the two servers' addresses, "{port}" for the backend's port.
    const char* address;
    // One flag decides three expectations: the final state, whether the fallback shows and how
    // many requests were made.
    bool fetched;
};

class PictureOrigin : public ::testing::TestWithParam<OriginCase> {
protected:
    PictureOrigin() {
        const ScriptedReply picture = ScriptedReply::png(png({32, 32}, Qt::darkGreen));
        for (LocalHttpServer* server : {&backend, &other}) {
            // Both servers answer any path with a good picture, so a failed state can't be blamed
            // on a missing file; it means the address was refused.
            server->on(QStringLiteral("GET"), QStringLiteral("/*"), picture);
        }
        QProcessEnvironment environment;
        environment.insert(AppConfig::environmentVariable(ConfigKeys::kBackendUrl),
                           backend.baseUrl().toString());
        // This must be done before a test builds its loader, which gets no origins of its own and
        // so depends on the current configuration. The path that does not exist keeps settings
        // from a file out of the result.
        AppConfig::setCurrent(AppConfig::load(environment, QStringLiteral("/nonexistent/config.json")));
    }
    ~PictureOrigin() override {
        // The current configuration outlives the fixture, so it is put back to one built from an
        // empty environment; otherwise later tests would still point at a server that is gone.
        AppConfig::setCurrent(
            AppConfig::load(QProcessEnvironment(), QStringLiteral("/nonexistent/config.json")));
    }

    QString address(const char* pattern) const {
        return QString::fromUtf8(pattern)
            .replace(QStringLiteral("{backend}"), backend.baseUrl().toString())
            .replace(QStringLiteral("{other}"), other.baseUrl().toString())
            .replace(QStringLiteral("{port}"), QString::number(backend.port()));
    }

    QTemporaryDir cache;
    LocalHttpServer backend;
    LocalHttpServer other;
};

TEST_P(PictureOrigin, OnlyTheAppsOwnPlacesAreAskedAndTheRestShowThePlaceholder) {
    NetworkImageLoader loader(cache.path());
    KitHarness harness({200, 100});
    ZunoImage::Options options;
    options.imageUrl = address(GetParam().address);
    options.loader = &loader;
    auto* image = harness.add(new ZunoImage(options));
    image->setFixedSize(32, 32);
    ASSERT_TRUE(QTest::qWaitFor([image] { return image->state() != ZunoImage::State::loading; }, 10'000));
    EXPECT_EQ(image->state(), GetParam().fetched ? ZunoImage::State::loaded : ZunoImage::State::failed);
    // isVisibleTo tells whether the glyph would show if the widget did, so the answer does not
    // depend on the window being shown.
    EXPECT_EQ(image->findChild<ZunoSVGIcon*>(QStringLiteral("zunoImageFallback"))->isVisibleTo(image),
              !GetParam().fetched);
    // The requests of both servers are added up, so a picture fetched from the wrong one is
    // noticed too.
    EXPECT_EQ(backend.requests().size() + other.requests().size(), GetParam().fetched ? 1 : 0);
}

// Most refused cases differ from the allowed one in a single respect, such as port, host name or
// user part. In the climbing case the two ".." steps remove "v1" and "storage", so the path really
// is "/rest/v1/a.png", outside the storage.
INSTANTIATE_TEST_SUITE_P(
    Addresses, PictureOrigin,
    ::testing::Values(
        OriginCase{"backend_storage", "{backend}/storage/v1/object/public/post-images/a.png", true},
        OriginCase{"backend_outside_its_storage", "{backend}/rest/v1/profiles?select=avatar_url", false},
        OriginCase{"climbing_out_of_the_storage", "{backend}/storage/v1/../../rest/v1/a.png", false},
        OriginCase{"other_local_port", "{other}/storage/v1/object/public/post-images/a.png", false},
        OriginCase{"other_local_name", "http://localhost:{port}/storage/v1/object/public/post-images/a.png",
                   false},
        OriginCase{"private_address", "https://10.20.30.40/storage/v1/object/public/post-images/a.png",
                   false},
        OriginCase{"plain_http_outside_host", "http://198.51.100.7/a.png", false},
        OriginCase{"avatar_host_over_plain_http", "http://lh3.googleusercontent.com/a/photo", false},
        OriginCase{"address_with_user_part", "http://user@127.0.0.1:{port}/storage/v1/object/public/a.png",
                   false}),
    [](const ::testing::TestParamInfo<OriginCase>& info) { return std::string(info.param.name); });

// An allowed host name still leads nowhere near this computer or a private network unless the origin is a
// local one: the check is made on the addresses the name resolves to, before anything is sent.
TEST(PictureOriginLookup, AHostNameLeadingToThisComputerIsNotAskedUnlessTheOriginIsLocal) {
    LocalHttpServer server;
    server.on(QStringLiteral("GET"), QStringLiteral("/a.png"), ScriptedReply::png(png({8, 8}, Qt::blue)));
    // The name and the port match the origin exactly, so the only thing left to refuse is where
    // the name leads.
    const QUrl named(QStringLiteral("http://localhost:%1/a.png").arg(server.port()));
    const QUrl origin(QStringLiteral("http://localhost:%1/").arg(server.port()));
    QTemporaryDir cache;
    // The refused run has to come first. The server and the cache are shared by both runs, so
    // after an allowed one the count would already be 1 and the picture could come from the cache.
    for (const bool local : {false, true}) {
        NetworkImageLoader loader(cache.path(), PictureOrigins({{origin, local}}));
        // waitFor runs the event loop until the coroutine has finished, so the result and the
        // request count are final on the next lines.
        const NetworkImage image = QCoro::waitFor(loader.load(named));
        EXPECT_EQ(image.isOk(), local) << "local origin: " << local << ", " << image.error.toStdString();
        EXPECT_EQ(server.requests().size(), local ? 1 : 0) << "local origin: " << local;
    }
}

// The origins a deployment gives, read as the app reads them; none of these is asked for.
struct ConfiguredCase {
    const char* name;
    const char* address;
    // Whether some origin covers the address; the test reads only that and not which origin it is.
    bool allowed;
};

class ConfiguredOrigins : public ::testing::TestWithParam<ConfiguredCase> {};

TEST_P(ConfiguredOrigins, AllowOnlyTheStorageTheAvatarHostAndTheDeploymentsPlaces) {
    // A default QProcessEnvironment is empty, so variables set on the machine that runs the tests
    // have no say.
    QProcessEnvironment environment;
    environment.insert(AppConfig::environmentVariable(ConfigKeys::kBackendUrl),
                       QStringLiteral("https://project.backend.example"));
    environment.insert(AppConfig::environmentVariable(ConfigKeys::kLogoSearchUrl),
                       QStringLiteral("https://logos.example/v1"));
    environment.insert(AppConfig::environmentVariable(ConfigKeys::kDiscoveryEmojiUrl),
                       QStringLiteral("https://emoji.example/wave.webp"));
    const PictureOrigins origins =
        PictureOrigins::fromConfig(AppConfig::load(environment, QStringLiteral("/nonexistent/config.json")));
    // originOf gives an optional, and an empty one means the address belongs to no permitted
    // place.
    EXPECT_EQ(origins.originOf(QUrl(QString::fromUtf8(GetParam().address))).has_value(), GetParam().allowed);
}

// The three settings are read with different reach. The backend is allowed only below its storage
// path, the emoji only as that exact picture, and the logo service on its whole host, since
// "/img/openai.png" passes though the setting says "/v1". Text before an "@" is a user name, so
// that case really leads to tracker.example, and host names ignore capitals.
INSTANTIATE_TEST_SUITE_P(
    Addresses, ConfiguredOrigins,
    ::testing::Values(
        ConfiguredCase{"storage", "https://project.backend.example/storage/v1/object/public/avatars/a.png",
                       true},
        ConfiguredCase{"storage_over_plain_http",
                       "http://project.backend.example/storage/v1/object/public/a.png", false},
        ConfiguredCase{"storage_on_another_port",
                       "https://project.backend.example:8443/storage/v1/object/a.png", false},
        ConfiguredCase{"backend_api", "https://project.backend.example/auth/v1/user", false},
        ConfiguredCase{"avatar_host", "https://lh3.googleusercontent.com/a/ACg8ocK=s96-c", true},
        ConfiguredCase{"avatar_host_in_capitals", "https://LH3.googleusercontent.com/a/photo", true},
        ConfiguredCase{"avatar_host_as_user_part", "https://lh3.googleusercontent.com@tracker.example/a",
                       false},
        ConfiguredCase{"avatar_host_as_name_start", "https://lh3.googleusercontent.com.tracker.example/a",
                       false},
        ConfiguredCase{"deployments_picture", "https://emoji.example/wave.webp", true},
        ConfiguredCase{"beside_the_deployments_picture", "https://emoji.example/other.webp", false},
        ConfiguredCase{"logo_service", "https://logos.example/img/openai.png", true},
        ConfiguredCase{"logo_service_over_plain_http", "http://logos.example/img/openai.png", false},
        ConfiguredCase{"tracker", "https://tracker.example/pixel.png", false}),
    [](const ::testing::TestParamInfo<ConfiguredCase>& info) { return std::string(info.param.name); });

// Which hosts count as public, for origins that are not local; the ranges are those of RFC 1918, 6598,
// 3927, 4193, 4291 and 5735.
TEST(PictureOriginAddresses, OnlyGlobalAddressesArePublic) {
    for (const char* address :
         {"127.0.0.1", "127.9.9.9", "::1", "0.0.0.0", "::", "10.1.2.3", "172.16.0.1", "172.31.255.255",
          "192.168.1.1", "100.64.0.1", "169.254.169.254", "fe80::1", "fc00::1", "fd12:3456::1",
          "::ffff:127.0.0.1", "::ffff:192.168.0.1", "224.0.0.1", "255.255.255.255"}) {
        EXPECT_FALSE(PictureOrigins::isPublic(QHostAddress(QString::fromLatin1(address)))) << address;
    }
    for (const char* address :
         {"8.8.8.8", "172.32.0.1", "142.250.185.97", "2001:4860:4860::8888", "::ffff:8.8.4.4"}) {
        EXPECT_TRUE(PictureOrigins::isPublic(QHostAddress(QString::fromLatin1(address)))) << address;
    }
}

TEST(ZunoShimmerTest, IsA40SquareInTheSurfaceColourThatSweepsWhileShown) {
    // Declared before the harness, the clock outlives the shimmer that was given it.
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
    // Half a sweep after 750 ms means a whole one takes 1500 ms; the tolerance of 0.02 is worth 30
    // ms.
    EXPECT_NEAR(shimmer->phase(), 0.5, 0.02);
    shimmer->hide();
    EXPECT_FALSE(shimmer->isRunning());
    // Hiding must also withdraw the call that was due on the clock, or a shimmer nobody sees would
    // go on waking the app.
    EXPECT_EQ(clock.pendingCalls(), 0u);
}

// Adds nothing to the fixture; it gives the header tests the same server, cache and loader under a
// name of their own.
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
    // The picture arrives after the header is built, so the geometry below is read only once it is
    // in place.
    ASSERT_TRUE(QTest::qWaitFor([header] { return header->hasPicture(); }, 10'000));
    harness.snap(QStringLiteral("zuno_header"));
    EXPECT_EQ(header->height(), 80);
    EXPECT_EQ(header->titleLabel()->text(), QStringLiteral("Discover"));
    auto* picture = header->findChild<QLabel*>(QStringLiteral("headerPicture"));
    // The served picture is 44 high and shown at 22, so it has two picture pixels for each layout
    // pixel.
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
    // 0x2026 is the single ellipsis character. The label holds the cut text itself, not the full
    // title from the options.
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
    // Content of 2000 in a window of 400 leaves at least 1600 to scroll, so the values set below
    // are all within the bar's range.
    content->setMinimumHeight(2000);
    area->setWidget(content);
    header->attachTo(area);
    harness.root->show();
    QScrollBar* bar = area->verticalScrollBar();
    bar->setValue(30);
    // The header gives up as much as was scrolled: 80 less 30 leaves 50. The jump to 400 would
    // take it below zero, and it stops at 0.
    EXPECT_EQ(header->visibleExtent(), 50);
    bar->setValue(400);
    EXPECT_EQ(header->visibleExtent(), 0);
    bar->setValue(380);
    // Only the distance scrolled back counts, not the position: from 400 to 380 brings back 20
    // although the content is still far from its top.
    EXPECT_EQ(header->visibleExtent(), 20) << "floating: any scroll back shows it again";
    bar->setValue(0);
    // Going back another 380 would give 400, and the extent stops at the full height of 80.
    EXPECT_EQ(header->visibleExtent(), 80);
}

}  // namespace
