#pragma once

#include "core/di/service_locator.h"
#include "data/repositories/supabase_community_repository.h"
#include "features/community/logic/feed_cubit.h"
#include "features/discovery/page/discovery_page.h"
#include "platform/config/app_config.h"
#include "platform/config/config_keys.h"
#include "shared/services/dialogs.h"
#include "shared/services/sheets.h"
#include "start/router/main_router.h"
#include "start/router/zuno_router.h"

#include "app/data/community_world.h"
#include "app/shared/routed_window.h"
#include "support/desktop_wait.h"
#include "support/fake_clock.h"
#include "support/local_http_server.h"
#include "support/png_bytes.h"
#include "support/settle_events.h"

#include <QImage>
#include <QProcessEnvironment>
#include <QTest>

#include <memory>

/// The community pages as the app shows them: the local backend with Ada signed in (her repository in
/// the container), a local picture host, the app's router and a themed window with a toast host.
struct CommunityPagesWorld : RoutedScreensWorld {
    explicit CommunityPagesWorld(QSize size = kDesktop) {
        QCoro::waitFor(serviceLocator().reset());
        Dialogs::clearHistory();
        Sheets::clearHistory();
        pictures.on(QStringLiteral("GET"), QStringLiteral("/placeholder.png"),
                    ScriptedReply::png(encodePng(pictureOf(Qt::darkCyan))));
        pictures.on(QStringLiteral("GET"), QStringLiteral("/ada.png"),
                    ScriptedReply::png(encodePng(pictureOf(Qt::darkMagenta))));
        configure(QStringLiteral("https://community.example/"));
        serviceLocator().registerLazySingleton<SupabaseCommunityRepository>([this] { return repository; });
        openWindow(size);
    }

    ~CommunityPagesWorld() {
        closeWindow();
        QCoro::waitFor(serviceLocator().reset());
        settleEvents();
    }

    /// The deployment's values for these pages, with `siteUrl` as the community site's address (none when
    /// empty).
    void configure(const QString& siteUrl) const {
        QProcessEnvironment environment;
        environment.insert(AppConfig::environmentVariable(ConfigKeys::kComposerPlaceholderImageUrl),
                           placeholderUrl());
        if (!siteUrl.isEmpty()) {
            environment.insert(AppConfig::environmentVariable(ConfigKeys::kCommunitySiteUrl), siteUrl);
        }
        AppConfig::setCurrent(AppConfig::load(environment, QStringLiteral("/nonexistent/config.json")));
    }

    /// A new router and window over the same backend, as a new start makes them.
    void openWindow(QSize size = kDesktop) {
        router = std::make_shared<MainRouter>(nullptr, nullptr, nullptr);
        router->setClock(clock);
        frameRoutedWindow(root, theme, tabs);
        toasts = showRoutedWindow(root.get(), *router, clock, size);
    }

    QString placeholderUrl() const {
        return pictures.baseUrl().toString() + QStringLiteral("/placeholder.png");
    }

    static QImage pictureOf(Qt::GlobalColor color) {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(color);
        return image;
    }

    /// Opens the discovery tab and pushes `location` above it.
    void open(const QString& location) {
        router->router().go(QStringLiteral("/discovery"));
        settleEvents();
        router->router().push(location);
        settleEvents();
    }

    template <typename Condition>
    static bool waitFor(Condition done) {
        return QTest::qWaitFor(done, kDesktopWaitMs);
    }

    /// Opens the discovery tab and waits until its feed holds what `loaded` asks for.
    template <typename Loaded>
    DiscoveryPage* openDiscovery(Loaded loaded) {
        router->router().go(QStringLiteral("/discovery"));
        settleEvents();
        auto* page = find<DiscoveryPage>(QStringLiteral("discoveryPage"));
        EXPECT_NE(page, nullptr);
        if (page) {
            EXPECT_TRUE(waitFor([page, &loaded] { return loaded(page->cubit().state()); }));
            settleEvents();
        }
        return page;
    }

    CommunityWorld community;
    std::shared_ptr<SupabaseCommunityRepository> repository = community.adaRepository;
    LocalHttpServer pictures;
    FakeClock clock;
};
