#pragma once

#include "core/di/service_locator.h"
#include "core/language/language_cubit.h"
#include "core/links/app_links.h"
#include "core/services/auth/supabase_auth_service.h"
#include "core/services/cloud/supabase_storage_service.h"
#include "core/services/file_picker.h"
#include "core/services/onboarding_service.h"
#include "core/services/performance/performance_monitoring_service.h"
#include "core/state/cubit_scope.h"
#include "data/repositories/supabase_community_repository.h"
#include "features/account/cubit/account_cubit.h"
#include "features/account/page/account_page.h"
#include "features/auth/cubit/auth_cubit.h"
#include "features/tab/cubit/tab_cubit.h"
#include "l10n/localization_scope.h"
#include "platform/analytics/product_analytics_client.h"
#include "platform/backend/backend_client.h"
#include "platform/config/app_config.h"
#include "platform/desktop/url_launcher.h"
#include "shared/services/dialogs.h"
#include "shared/services/global_message_service.h"
#include "shared/services/toast_host.h"
#include "shared/widgets/zuno_bottom_sheet.h"
#include "shared/widgets/zuno_message_toast.h"
#include "start/router/main_router.h"
#include "start/router/zuno_router.h"
#include "start/theme/theme_scope.h"
#include "start/theme/zuno_theme.h"

#include "app/shared/routed_window.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/fake_secure_store.h"
#include "support/local_backend/local_backend.h"
#include "support/recording_url_launcher.h"
#include "support/screenshot.h"
#include "support/settle_events.h"
#include "support/theme_screenshots.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProcessEnvironment>
#include <QTest>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <coroutine>
#include <memory>
#include <stdexcept>

/// Resumes after the events queued before it, as the backend's answers let the real service's events
/// through before its results.
struct AccountScreensNextTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

/// An authentication service whose operations end as a test says, for outcomes the local backend
/// cannot be made to give (a cancelled or an offline sign-in). Its events arrive queued like the real
/// service's.
class ScriptedSignInService final : public AuthService {
public:
    AuthResult signInResult =
        AuthResult::failure(QStringLiteral("Sign in was cancelled."), AuthErrorType::cancelled);
    AuthResult deleteResult = AuthResult::succeeded(std::nullopt);
    std::optional<AppUser> user;
    QString unavailableReason;
    int signInCalls = 0;
    int deleteCalls = 0;

    QCoro::Task<> initialize() override { co_return; }
    const std::optional<AppUser>& currentUser() const override { return user; }
    bool isLoading() const override { return false; }
    QCoro::Task<bool> isAuthenticated() override { co_return user.has_value(); }
    QCoro::Task<AuthResult> signInWithGoogle() override {
        ++signInCalls;
        if (signInResult.user) {
            user = signInResult.user;
            publishAuthState(AppAuthStateAuthenticated{*user});
        } else {
            publishAuthState(AppAuthStateUnauthenticated{});
        }
        co_await AccountScreensNextTurn{};
        co_return signInResult;
    }
    QCoro::Task<> signOut() override {
        user.reset();
        publishAuthState(AppAuthStateUnauthenticated{});
        co_await AccountScreensNextTurn{};
    }
    QCoro::Task<AuthResult> deleteAccount() override {
        ++deleteCalls;
        publishAuthState(AppAuthStateUnauthenticated{});
        co_await AccountScreensNextTurn{};
        co_return deleteResult;
    }
    QCoro::Task<AuthResult> updateProfile(QString, QString, std::optional<QString>) override {
        co_return AuthResult::failure(QStringLiteral("unused"), AuthErrorType::unknown);
    }
    void dispose() override {}
    QString signInUnavailableReason() const override { return unavailableReason; }
};

/// A service that cannot tell whether anyone is signed in ("keyring locked"), so each status check
/// of the sign-in holder ends in the same error without a code.
class StatusCheckFailingService final : public AuthService {
public:
    QCoro::Task<> initialize() override { co_return; }
    const std::optional<AppUser>& currentUser() const override { return m_none; }
    bool isLoading() const override { return false; }
    QCoro::Task<bool> isAuthenticated() override {
        throw std::runtime_error("keyring locked");
        co_return false;
    }
    QCoro::Task<AuthResult> signInWithGoogle() override { co_return AuthResult::succeeded(std::nullopt); }
    QCoro::Task<> signOut() override { co_return; }
    QCoro::Task<AuthResult> deleteAccount() override { co_return AuthResult::succeeded(std::nullopt); }
    QCoro::Task<AuthResult> updateProfile(QString, QString, std::optional<QString>) override {
        co_return AuthResult::succeeded(std::nullopt);
    }
    void dispose() override {}

private:
    std::optional<AppUser> m_none;
};

/// Every shown label of `root` is whole: a wrapped one as tall as its lines, a single line as wide as
/// its text, and each within the window across, and also down unless the window scrolls.
inline void expectShownLabelsWhole(const QWidget* root, bool windowScrolls) {
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(root) || label->text().isEmpty()) {
            continue;
        }
        if (label->wordWrap()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << label->objectName().toStdString() << " is cut: " << label->text().toStdString();
        } else {
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
                << label->objectName().toStdString() << " is cut: " << label->text().toStdString();
        }
        const QRect onScreen(label->mapTo(root, QPoint(0, 0)), label->size());
        const QRect window =
            windowScrolls ? QRect(0, onScreen.y(), root->width(), onScreen.height()) : root->rect();
        EXPECT_TRUE(window.contains(onScreen))
            << label->objectName().toStdString() << " lies outside the window";
    }
}

/// The app as far as the sign-in and account screens need it: the local backend, the real
/// authentication service over it (or a scripted one), the container's services, the app's router and
/// a themed window with a toast host, all on a fake clock.
struct AccountScreensWorld : RoutedScreensWorld {
    explicit AccountScreensWorld(std::shared_ptr<AuthService> scripted = nullptr, QSize size = kDesktop,
                                 bool backendConfigured = true) {
        QCoro::waitFor(serviceLocator().reset());
        Dialogs::clearHistory();
        FilePicker::clearHistory();
        AppConfig::setCurrent(
            AppConfig::load(QProcessEnvironment(), QStringLiteral("/nonexistent/config.json")));
        backend.setNow(clock.now().toDateTime());
        if (scripted) {
            service = std::move(scripted);
            // The community reads and uploads go to the local backend, signed out.
            ownClient = std::make_unique<BackendClient>(BackendConfig{backend.baseUrl(), backend.anonKey()},
                                                        nullptr, &clock);
            client = ownClient.get();
        } else {
            SupabaseAuthService::Parts parts;
            parts.backend =
                backendConfigured ? BackendConfig{backend.baseUrl(), backend.anonKey()} : BackendConfig{};
            parts.clock = &clock;
            parts.secureStore = &store;
            parts.launcher = &browser;
            parts.links = links;
            auto real = std::make_shared<SupabaseAuthService>(std::move(parts));
            awaitTask(real->initialize());
            client = real->backendClient();
            service = real;
        }
        auth = std::make_shared<AuthCubit>(service);
        ServiceLocator& locator = serviceLocator();
        locator.registerLazySingleton<AuthService>([this] { return service; });
        locator.registerLazySingleton<AuthCubit>([this] { return auth; });
        locator.registerLazySingleton<OnboardingService>(
            [] { return std::make_shared<OnboardingService>(); });
        locator.registerLazySingleton<SupabaseCommunityRepository>(
            [this] { return std::make_shared<SupabaseCommunityRepository>(client); });
        locator.registerFactory<AccountCubit>([this, &locator] {
            return std::make_shared<AccountCubit>(service, locator.get<SupabaseCommunityRepository>());
        });
        locator.registerLazySingleton<SupabaseStorageService>([this] {
            return std::make_shared<SupabaseStorageService>(client, clock,
                                                            PerformanceMonitoringService::instance());
        });

        router = std::make_shared<MainRouter>(service, std::make_shared<OnboardingService>(), links);
        router->setClock(clock);
        router->setProductAnalytics(productAnalytics);
        CubitScope* scope = frameRoutedWindow(root, theme, tabs);
        scope->provide<AuthCubit>(auth, false);
        scope->provide<LanguageCubit>(language, false);
        toasts = showRoutedWindow(root.get(), *router, clock, size);
    }

    ~AccountScreensWorld() {
        closeWindow();
        QCoro::waitFor(serviceLocator().reset());
        auth->close();
        settleEvents();
    }

    void advance(std::chrono::milliseconds delta) {
        clock.advance(delta);
        settleEvents();
    }

    /// Runs the start-up's status check, then starts the router at its first location.
    void start() {
        awaitTask(auth->checkAuthStatus());
        settleEvents();
        router->router().start();
        settleEvents();
    }

    /// Signs `userId` in the way the app does, the browser played by the test.
    void signIn(const QString& userId = QString::fromLatin1(LocalBackend::kAdaId)) {
        QCoro::Task<> pending = auth->signInWithGoogle();
        settleEvents();
        deliverCallback(userId);
        awaitTask(std::move(pending));
        settleEvents();
    }

    void deliverCallback(const QString& userId) {
        const QUrl authorize = browser.opened.last();
        const QString redirectTo =
            QUrlQuery(authorize).queryItemValue(QStringLiteral("redirect_to"), QUrl::FullyDecoded);
        const QString code = backend.makeAuthCode(
            userId, QUrlQuery(authorize).queryItemValue(QStringLiteral("code_challenge"), QUrl::FullyDecoded),
            redirectTo);
        QUrl link(redirectTo);
        QUrlQuery query(link);
        query.addQueryItem(QStringLiteral("code"), code);
        link.setQuery(query);
        Q_EMIT links->linkReceived(link);
        waitFor([this] { return auth->isAuthenticated(); });
        settleEvents();
    }

    /// Lets the event loop run until `done` holds, for answers of the local backend; false when it does
    /// not within five seconds.
    template <typename Condition>
    static bool waitFor(Condition done) {
        return QTest::qWaitFor(done, 5000);
    }

    /// Shows an account page of its own in place of the router's pages, for states the routes do not
    /// reach (a page without a user); it is loaded once the backend has answered.
    AccountPage* mountAccountPage() {
        router->router().navigator()->hide();
        auto* page = new AccountPage(auth, language);
        root->layout()->addWidget(page);
        settleEvents();
        waitFor([page] { return page->accountCubit().state().status != AccountStatus::loading; });
        settleEvents();
        return page;
    }

    /// Whether the sheet's panel is painted at its lower left corner, inside the content's margin:
    /// the surface colour of the theme, not the page behind it.
    bool sheetPanelIsOpaque(const ZunoBottomSheet* sheet) const {
        const QRect panel = sheet->panelGeometry();
        const QPoint probe = sheet->mapTo(root.get(), QPoint(panel.left() + 4, panel.bottom() - 4));
        const QColor seen = root->grab().toImage().pixelColor(probe);
        return seen == theme->theme().colorScheme.surface;
    }

    FakeClock clock;
    /// Where the router's screen views go; it sends nothing until a test sets it up.
    ProductAnalyticsClient productAnalytics;
    LocalBackend backend;
    FakeSecureStore store;
    /// Plays the browser of the sign-in.
    RecordingUrlLauncher browser;
    std::shared_ptr<AppLinks> links = std::make_shared<AppLinks>();
    std::unique_ptr<BackendClient> ownClient;
    BackendClient* client = nullptr;
    std::shared_ptr<AuthService> service;
    std::shared_ptr<AuthCubit> auth;
    std::shared_ptr<LanguageCubit> language = std::make_shared<LanguageCubit>();
};
