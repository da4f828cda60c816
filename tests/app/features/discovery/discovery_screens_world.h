#pragma once

// The discovery tab as the app shows it: the app's router in a themed window with a toast host, the
// community of the local backend on PostgreSQL with Ada signed in, pictures from a local picture host,
// the sign-in holder the author headers follow and the chat engine "Try recipe" hands posts to.

#include "app/data/community_world.h"
#include "app/features/account/account_screens_world.h"
#include "core/di/service_locator.h"
#include "data/services/open_router_service.h"
#include "features/community/logic/feed_cubit.h"
#include "features/discovery/page/discovery_page.h"
#include "features/home/cubit/home_cubit.h"
#include "platform/config/app_config.h"
#include "platform/config/config_keys.h"
#include "shared/services/sheets.h"
#include "shared/utils/random_nickname_generator.h"

#include "support/local_http_server.h"
#include "support/png_bytes.h"

#include <QPainter>

/// A signed-in user as the sign-in holder gives it.
inline AppUser signedInUser(const QString& id, const QString& displayName) {
    AppUser user;
    user.id = id;
    user.email = QStringLiteral("someone@mail.test");
    user.displayName = displayName;
    return user;
}

/// A photo-like JPEG of `size` in `color` with a lighter band, so a crop shows in a screenshot.
inline QByteArray jpegPicture(QSize size, const QColor& color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QPainter painter(&image);
    painter.fillRect(QRect(0, size.height() / 3, size.width(), size.height() / 3), color.lighter(150));
    painter.end();
    return encodeJpeg(image);
}

struct DiscoveryScreensWorld : RoutedScreensWorld {
    static inline const QString kPicturePath = QStringLiteral("/storage/v1/object/public/post-images/");

    explicit DiscoveryScreensWorld(QSize size = kDesktop) {
        QCoro::waitFor(serviceLocator().reset());
        Dialogs::clearHistory();
        Sheets::clearHistory();
        // The picture host plays the backend's storage, the one place post pictures load from.
        QProcessEnvironment environment;
        environment.insert(AppConfig::environmentVariable(ConfigKeys::kBackendUrl),
                           pictures.baseUrl().toString());
        AppConfig::setCurrent(AppConfig::load(environment, QStringLiteral("/nonexistent/config.json")));
        serviceLocator().registerLazySingleton<SupabaseCommunityRepository>(
            [this] { return community.adaRepository; });
        // The recipe flow that "Try recipe" opens is built with the gateway; nothing here generates.
        serviceLocator().registerLazySingleton<OpenRouterService>(
            [] { return std::make_shared<OpenRouterService>(OpenRouterServiceSettings{}); });
        const QList<QColor> colors{QColor(0x3F, 0x51, 0xB5), QColor(0xE9, 0x1E, 0x63),
                                   QColor(0x00, 0x96, 0x88)};
        for (int n = 0; n < colors.size(); ++n) {
            ScriptedReply picture;
            picture.body = jpegPicture({1024, 768}, colors.at(n));
            picture.contentType = "image/jpeg";
            pictures.on(QStringLiteral("GET"), kPicturePath + QStringLiteral("%1.jpg").arg(n), picture);
        }
        pictures.on(QStringLiteral("GET"), kPicturePath + QStringLiteral("missing.jpg"),
                    ScriptedReply::text("gone", 404));

        signIn = std::make_shared<ScriptedSignInService>();
        auth = std::make_shared<AuthCubit>(signIn);
        HomeCubit::Services services;
        services.clock = &clock;
        engine = std::make_shared<HomeCubit>(services);
        router = std::make_shared<MainRouter>(nullptr, nullptr);
        router->setClock(clock);
        CubitScope* scope = frameRoutedWindow(root, theme, tabs);
        scope->provide<HomeCubit>(engine, false);
        scope->provide<AuthCubit>(auth, false);
        toasts = showRoutedWindow(root.get(), *router, clock, size);
    }

    ~DiscoveryScreensWorld() {
        closeWindow();
        engine->close();
        auth->close();
        QCoro::waitFor(serviceLocator().reset());
        settleEvents();
    }

    /// The address of picture `n` (0 to 2) of the picture host, or of one it does not have.
    QString pictureUrl(int n) const {
        return pictures.baseUrl().toString() + kPicturePath + QStringLiteral("%1.jpg").arg(n);
    }
    QString missingPictureUrl() const {
        return pictures.baseUrl().toString() + kPicturePath + QStringLiteral("missing.jpg");
    }

    /// Signs `user` in on the holder the headers read.
    void signInAs(const AppUser& user) {
        signIn->signInResult = AuthResult::succeeded(user);
        awaitTask(auth->signInWithGoogle());
        settleEvents();
    }

    /// Opens the tab and waits until its first load has ended.
    DiscoveryPage* openTab() {
        router->router().go(QStringLiteral("/discovery"));
        settleEvents();
        auto* page = find<DiscoveryPage>(QStringLiteral("discoveryPage"));
        EXPECT_NE(page, nullptr);
        if (page) {
            waitForLoad(page->cubit());
        }
        return page;
    }

    /// Lets the event loop run until the feed's load has ended and what it published is laid out.
    static bool waitForLoad(const FeedCubit& feed) {
        const bool ended = QTest::qWaitFor(
            [&feed] {
                return feed.state().status != FeedStatus::loading &&
                       feed.state().status != FeedStatus::initial;
            },
            10000);
        settleEvents();
        return ended;
    }

    /// Lets the event loop run until `done` holds; false when it does not within ten seconds.
    template <typename Condition>
    static bool waitFor(Condition done) {
        const bool held = QTest::qWaitFor(done, 10000);
        settleEvents();
        return held;
    }

    FakeClock clock{*Timestamp::parseIso8601(QStringLiteral("2026-03-01T12:00:00Z"))};
    CommunityWorld community;
    LocalHttpServer pictures;
    std::shared_ptr<ScriptedSignInService> signIn;
    std::shared_ptr<AuthCubit> auth;
    std::shared_ptr<HomeCubit> engine;
};
