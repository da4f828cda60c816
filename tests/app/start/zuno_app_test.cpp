/*
 * Runs the real root app over the real container registrations and checks which objects are
 * shared, what pages find through CubitScope, and how clicks, deep links and unknown locations
 * move the router. The base fixture fills the container in SetUp, and show() then builds the app
 * and lets pending events settle before a test looks at it. The signed-in fixture first puts a
 * local backend into the configuration and a session into the secure store, then uses a fake clock
 * to decide when the splash screen moves on. Container, configuration and secure store outlast a
 * single test, so each TearDown undoes them, with the app destroyed first.
 */
#include "start/zuno_app.h"
#include "core/language/language_cubit.h"
#include "core/services/auth/auth_service.h"
#include "core/services/transcription/audio_recording_service.h"
#include "core/services/transcription/google_speech_service.h"
#include "core/services/transcription/realtime_transcription_service.h"
#include "core/services/voting_tutorial_service.h"
#include "core/state/cubit_scope.h"
#include "data/local/persona_storage_service.h"
#include "data/services/web_deep_research_data_source.h"
#include "data/services/web_deep_research_repository.h"
#include "data/services/web_deep_research_service.h"
#include "features/auth/cubit/auth_cubit.h"
#include "features/auth/page/splash_screen.h"
#include "features/home/cubit/context_cubit.h"
#include "features/home/cubit/home_cubit.h"
#include "features/home/cubit/persona_cubit.h"
#include "features/home/file_attachment/file_attachment_cubit.h"
#include "features/tab/cubit/tab_cubit.h"
#include "features/tab/page/tab_page.h"
#include "features/tab/widgets/adaptive_page_template_with_sidebar.h"
#include "features/tab/widgets/mobile_bottom_navigation_bar.h"
#include "features/tab/widgets/overlay_menu_controller.h"
#include "features/tab/widgets/web_left_sidebar.h"
#include "features/tab/widgets/web_navigation_element.h"
#include "start/di/di.h"
#include "start/router/main_router.h"
#include "start/router/zuno_router.h"

#include "core/services/auth/supabase_auth_service.h"
#include "platform/config/app_config.h"
#include "platform/config/config_keys.h"
#include "platform/securestore/secure_store.h"

#include "support/fake_clock.h"
#include "support/local_backend/backend_sign_in.h"
#include "support/log_capture.h"
#include "support/screenshot.h"
#include "support/settle_events.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The root app over a fresh container filled by the real registrations.
class ZunoAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The locator is shared by the whole process, so registrations left by an earlier test are
        // dropped before init adds them again. waitFor runs the event loop until the coroutine
        // ends, which lets SetUp stay an ordinary function.
        QCoro::waitFor(serviceLocator().reset());
        QCoro::waitFor(di::init());
    }
    void TearDown() override {
        // The app goes while the container is still filled, and the events its destruction posted
        // are delivered before the services are reset. With the order turned round, widgets could
        // outlive the services they use.
        app.reset();
        QCoreApplication::processEvents();
        QCoro::waitFor(serviceLocator().reset());
    }

    // The size is set before the window is shown, so the first layout already has the width under
    // test: 1000 brings the desktop frame, 420 the mobile one.
    void show(QSize size) {
        app = std::make_unique<ZunoApp>();
        app->resize(size);
        app->show();
        settle();
    }
    static void settle() { settleEvents(); }
    ZunoRouter& router() { return app->mainRouter().router(); }
    // Looks the holder up from the navigator, as a page below it would. Asking the container
    // instead would make a new TabCubit on every call.
    std::shared_ptr<TabCubit> tabs() { return CubitScope::of<TabCubit>(router().navigator()); }
    // Gives null when no tab page is under the navigator, so tests call it after the signed-in
    // show() has reached a tab.
    TabPage* tabPage() { return router().navigator()->findChild<TabPage*>(); }
    // Presses the middle of the widget in its own coordinates and settles, so that navigation
    // started by the click is done before the next check.
    static void click(QWidget* widget) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settle();
    }

    // Null until show() runs. A test may reset it early to see what outlives the app; the reset in
    // TearDown then has nothing left to do.
    std::unique_ptr<ZunoApp> app;
};

// The root app for a user whose session was kept from an earlier run: the start-up restores it from
// the keyring against the local backend, and the sign-in screen forwards to the home tab.
class SignedInZunoAppTest : public ZunoAppTest {
protected:
    // The configuration and the kept session are in place before the base SetUp fills the
    // container, so the registrations and the start-up already meet the local backend and a stored
    // session.
    void SetUp() override {
        QProcessEnvironment environment;
        environment.insert(AppConfig::environmentVariable(ConfigKeys::kBackendUrl),
                           m_backend.baseUrl().toString());
        environment.insert(AppConfig::environmentVariable(ConfigKeys::kBackendAnonKey), m_backend.anonKey());
        // The environment holds just the two values inserted above and the file path does not
        // exist, so settings from the machine running the tests cannot leak in.
        AppConfig::setCurrent(AppConfig::load(environment, QStringLiteral("/nonexistent/config.json")));
        BackendClient client(BackendConfig{m_backend.baseUrl(), m_backend.anonKey()});
        const BackendResult<BackendSession> session =
            signInWithCode(m_backend, client, QString::fromLatin1(LocalBackend::kAdaId));
        // A fatal failure in SetUp makes gtest skip the test body but still run TearDown. The
        // check also guards session.value() below, which needs a successful result.
        ASSERT_TRUE(session.isOk());
        const QString kept =
            QString::fromUtf8(QJsonDocument(session.value().toJson()).toJson(QJsonDocument::Compact));
        // The write answers with an optional error, so an empty result means the session was
        // stored.
        ASSERT_FALSE(QCoro::waitFor(SecureStore::platformDefault().write(kSessionItem, kept)).has_value());
        ZunoAppTest::SetUp();
        // The router exists only once the base SetUp has filled the container, and it needs the
        // fake clock before show(), because the splash delay starts there.
        serviceLocator().get<MainRouter>()->setClock(m_clock);
    }
    // The app and container go first, then the stored session and the process-wide configuration.
    // If either stayed behind, a later test in the same process would start with this fixture's
    // user or backend.
    void TearDown() override {
        ZunoAppTest::TearDown();
        QCoro::waitFor(SecureStore::platformDefault().remove(kSessionItem));
        AppConfig::setCurrent(
            AppConfig::load(QProcessEnvironment(), QStringLiteral("/nonexistent/config.json")));
    }

    // Shows the root app and lets the sign-in screen forward to the home tab.
    void show(QSize size) {
        // The base show() is not virtual; this one hides it for tests of this fixture. After it
        // the app must still be on /splash, since the fake clock has not moved yet.
        ZunoAppTest::show(size);
        ASSERT_EQ(router().currentLocation(), QStringLiteral("/splash"));
        // Advances by exactly the splash screen's own constant, so a changed delay needs no change
        // here and the test spends no real time waiting.
        m_clock.advance(SplashScreen::kSignedInAtStartDelay);
        settle();
    }

    // Taken from the auth service's constant, so the fixture writes the same item that the service
    // reads.
    const QString kSessionItem = QString::fromLatin1(SupabaseAuthService::kSessionItemName);
    LocalBackend m_backend;
    FakeClock m_clock;
};

TEST_F(ZunoAppTest, ContainerMakesTabHoldersAnewAndSharesTheRest) {
    ServiceLocator& locator = serviceLocator();
    // Both pointers are held while they are compared, so two different addresses mean two objects
    // rather than one freed and made again.
    const auto first = locator.get<TabCubit>();
    const auto second = locator.get<TabCubit>();
    EXPECT_NE(first, second);
    const QList<MainTabs> all{MainTabs::home, MainTabs::chatHistory, MainTabs::discovery, MainTabs::account};
    // Compares the whole starting state at once. A field added to TabState has to be considered
    // here too.
    EXPECT_EQ(first->state(), (TabState{TabStatus::initial, MainTabs::home, true, all, all}));
    EXPECT_EQ(locator.get<LanguageCubit>(), locator.get<LanguageCubit>());
    EXPECT_EQ(locator.get<MainRouter>(), locator.get<MainRouter>());
    EXPECT_EQ(locator.get<FileAttachmentCubit>(), locator.get<FileAttachmentCubit>());
    EXPECT_EQ(locator.get<AuthService>(), locator.get<AuthService>());
    EXPECT_NE(locator.get<PersonaCubit>(), locator.get<PersonaCubit>());
    EXPECT_NE(locator.get<ContextCubit>(), locator.get<ContextCubit>());
    EXPECT_EQ(locator.get<PersonaStorageService>(), locator.get<PersonaStorageService>());
    EXPECT_EQ(locator.get<VotingTutorialService>(), locator.get<VotingTutorialService>());
    EXPECT_EQ(locator.get<WebDeepResearchService>(), locator.get<WebDeepResearchService>());
    EXPECT_TRUE(locator.get<WebDeepResearchService>()->repository().dataSource()->isEmpty());
}

// The speech model loads only when the transcription screen first asks for it.
TEST_F(ZunoAppTest, ContainerHoldsOneIdleRecorderAndSpeechService) {
    ServiceLocator& locator = serviceLocator();
    EXPECT_EQ(locator.get<AudioRecordingService>(), locator.get<AudioRecordingService>());
    EXPECT_EQ(locator.get<GoogleSpeechService>(), locator.get<GoogleSpeechService>());
    // Fetching the services must have no effect of its own: no recording starts and the speech
    // service stays uninitialised.
    EXPECT_FALSE(locator.get<AudioRecordingService>()->isRecording());
    EXPECT_FALSE(locator.get<GoogleSpeechService>()->isInitialized());
    EXPECT_FALSE(locator.get<RealtimeTranscriptionService>()->isRealtimeTranscriptionAvailable());
}

TEST_F(ZunoAppTest, HandsTheSignInHolderToEveryScreenSignedOutWithoutABackend) {
    show(QSize(1200, 800));
    const std::shared_ptr<AuthCubit> auth = CubitScope::of<AuthCubit>(router().navigator());
    ASSERT_NE(auth, nullptr);
    // Identity matters, not equal state: a sign-in made through the container's holder has to be
    // seen by every page that looks it up in the scope.
    EXPECT_EQ(auth, serviceLocator().get<AuthCubit>());
    // Start-up's status check has run: nobody is signed in, and nothing is under way.
    EXPECT_EQ(auth->state().status, ZunoStatus::success);
    EXPECT_FALSE(auth->isAuthenticated());
    EXPECT_FALSE(serviceLocator().get<AuthService>()->isLoading());
}

TEST_F(ZunoAppTest, EveryScreenReachesTheOneAttachmentHolder) {
    show({1000, 720});
    const auto attachments = serviceLocator().get<FileAttachmentCubit>();
    EXPECT_EQ(CubitScope::of<FileAttachmentCubit>(router().navigator()), attachments);
    const auto voiceTarget = CubitScope::of<SelectedFilesTarget>(router().navigator());
    // The scope offers the holder under its interface type. Both sides are compared as that
    // interface, because a base part of an object may have another address than the object itself.
    EXPECT_EQ(voiceTarget.get(), static_cast<SelectedFilesTarget*>(attachments.get()));
    // Destroys the app early while the local pointer keeps the holder readable, so isClosed()
    // tells whether the app closed something it only borrows.
    app.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(attachments->isClosed()) << "the holder outlives the root app";
}

TEST_F(ZunoAppTest, OneChatEngineServesEveryScreenAndTheVoiceOverlay) {
    // The container makes a new HomeCubit on each request, so the shared engine has to be fetched
    // from the app's scope below.
    EXPECT_NE(serviceLocator().get<HomeCubit>(), serviceLocator().get<HomeCubit>());
    show(QSize(1200, 800));
    const auto engine = CubitScope::of<HomeCubit>(router().navigator());
    ASSERT_NE(engine, nullptr);
    const auto voiceTarget = CubitScope::of<VoiceInputTarget>(router().navigator());
    EXPECT_EQ(voiceTarget.get(), static_cast<VoiceInputTarget*>(engine.get()));
    // Written through the interface and read back through the engine, which shows that dictated
    // text reaches the state the pages use.
    voiceTarget->updateVoiceInputText(QStringLiteral("dictated"));
    EXPECT_EQ(engine->state().voiceInputText, QStringLiteral("dictated"));
    // The start-up ran: the parameters are at their defaults.
    EXPECT_EQ(engine->state().modelParameters, AIModelParameters());
}

TEST_F(SignedInZunoAppTest, StartsOnTheHomeTabWithTheSidebarOnDesktop) {
    show({1000, 720});
    EXPECT_EQ(router().currentLocation(), QStringLiteral("/home"));
    EXPECT_EQ(tabs()->state().currentTab, MainTabs::home);
    // The lookup from the app's root and the one from the navigator must meet the same holder,
    // otherwise sidebar and pages could disagree about the current tab.
    EXPECT_EQ(tabs(), CubitScope::of<TabCubit>(app.get()));
    ASSERT_NE(tabPage()->pageTemplate(), nullptr);
    TestScreenshots::save(app.get(), QStringLiteral("tab_shell_desktop"));

    AdaptivePageTemplateWithSidebar* page = tabPage()->pageTemplate();
    click(page->menuButton());
    ASSERT_TRUE(page->menuController()->isOpen());
    // isOpen() is already true while the panel is still sliding. The pixel check below needs its
    // final position, so the test waits up to two seconds for progress to reach 1.0.
    ASSERT_TRUE(QTest::qWaitFor([page] { return page->menuController()->progress() == 1.0; }, 2000));
    settle();
    TestScreenshots::save(app.get(), QStringLiteral("tab_shell_desktop_sidebar"));
    // The panel blurs the page behind it: the close glyph of the menu button under its corner does not
    // show through. The area is the glyph's upper left, clear of the panel's logo.
    const QImage shown = app->grab().toImage();
    // Starts 6 pixels in from the button's corner, mapped to the app's coordinates to match the
    // grabbed image. QRect's bottom and right are inclusive, so the loops visit 12 by 14, or 168,
    // pixels.
    const QRect glyph(page->menuButton()->mapTo(app.get(), QPoint(6, 6)), QSize(12, 14));
    int brightest = 0;
    for (int y = glyph.top(); y <= glyph.bottom(); ++y) {
        for (int x = glyph.left(); x <= glyph.right(); ++x) {
            brightest = std::max(brightest, shown.pixelColor(x, y).lightness());
        }
    }
    // Lightness runs from 0 to 255. The maximum is tested rather than an average, because a thin
    // glyph stroke would hardly raise an average.
    EXPECT_LE(brightest, 6);

    const QList<WebNavigationElement*> entries = page->sidebar()->entries();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_TRUE(entries[0]->isCurrent());
    EXPECT_EQ(entries[2]->title(), QStringLiteral("Discovery"));
    click(entries[2]);

    EXPECT_EQ(router().currentLocation(), QStringLiteral("/discovery"));
    EXPECT_EQ(tabs()->state().currentTab, MainTabs::discovery);
    // Choosing an entry also closes the panel. It may still be sliding out at this point, so it
    // must already let mouse events through to the page below.
    EXPECT_FALSE(page->menuController()->isOpen());
    EXPECT_TRUE(page->sidebar()->testAttribute(Qt::WA_TransparentForMouseEvents))
        << "the closing panel still takes taps";
}

TEST_F(SignedInZunoAppTest, BottomBarSelectsTabsOnMobile) {
    show({420, 820});
    MobileBottomNavigationBar* bar = tabPage()->bottomBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->entries().size(), 4);
    EXPECT_EQ(bar->selectedIndex(), 0);
    TestScreenshots::save(app.get(), QStringLiteral("tab_shell_mobile"));

    // Entry 3 is the account tab. The same bar pointer is read after the click, so the test relies
    // on the bar surviving a tab switch.
    click(bar->entries()[3]);
    EXPECT_EQ(router().currentLocation(), QStringLiteral("/account"));
    EXPECT_EQ(tabs()->state().currentTab, MainTabs::account);
    EXPECT_EQ(bar->selectedIndex(), 3);
}

TEST_F(SignedInZunoAppTest, UnknownLocationShowsTheErrorPageAndLogsIt) {
    show({1000, 720});
    LogCapture capture;
    // The capture is set up just before this call so that it catches the router's message. The
    // page is checked without settling, so go() must have replaced it by the time it returns.
    router().go(QStringLiteral("/nothing-here"));
    EXPECT_EQ(router().currentPage()->objectName(), QStringLiteral("maintenancePage"));
    EXPECT_TRUE(
        capture.lines().contains(QStringLiteral("[E] quillox: app/start/router/main_router.cpp | The error "
                                                "page is displayed. The redirect didn't work.")));

    auto* home = router().currentPage()->findChild<QWidget*>(QStringLiteral("maintenanceHome"));
    ASSERT_NE(home, nullptr);
    click(home);
    EXPECT_EQ(router().currentLocation(), QStringLiteral("/home"));
}

TEST_F(SignedInZunoAppTest, DeepLinkPushesThePostDetail) {
    show({1000, 720});
    // Three slashes leave the host empty and make /post/abc the path, which the router turns into
    // /discovery/detail/abc.
    app->mainRouter().handleDeepLink(QUrl(QStringLiteral("com.halvora:///post/abc")));
    EXPECT_EQ(router().currentPage()->objectName(), QStringLiteral("postDetailPage"));
    EXPECT_EQ(router().currentLocation(), QStringLiteral("/discovery/detail/abc"));
    // Here login-callback is the host and the path is empty. Such a link belongs to the sign-in
    // and must leave the current location alone.
    app->mainRouter().handleDeepLink(QUrl(QStringLiteral("com.halvora://login-callback?code=x")));
    EXPECT_EQ(router().currentLocation(), QStringLiteral("/discovery/detail/abc"))
        << "the callback navigated";
}

}  // namespace
