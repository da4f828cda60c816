/*
 * Builds the app's route table when router() is first read and decides, from a path and the
 * sign-in state, whether a visitor goes to the sign-in screen. The helpers each return a route or
 * a list of routes, and buildRouter() joins them with the full-window pages, the tab shell, the
 * error page and the redirect. A page builder collects what the page needs and hands
 * MultiplatformPage::create() a callable that makes the widget later. Incoming links pass through
 * handleDeepLink(), which asks deepLinkTarget() for a location and pushes it.
 */
#include "start/router/main_router.h"

#include "core/auth/auth_state_source.h"
#include "core/helpers/log_helper.h"
#include "core/language/language_cubit.h"
#include "core/links/app_links.h"
#include "core/models/app_mode.h"
#include "core/services/analytics/analytics_backend.h"
#include "core/services/onboarding_service.h"
#include "core/state/cubit_scope.h"
#include "features/account/page/account_page.h"
#include "features/account/page/profile_feed_page.h"
#include "features/auth/cubit/auth_cubit.h"
#include "features/auth/page/splash_screen.h"
#include "features/community/ui/pages/create_post_page.h"
#include "features/community/ui/pages/post_detail_page.h"
#include "features/discovery/page/discovery_page.h"
#include "features/discovery/page/new_transcription_page.h"
#include "features/editor/cubit/building_blocks_cubit.h"
#include "features/editor/pages/full_screen_editor_page.h"
#include "features/favorite/detail/chat_detail_view.h"
#include "features/favorite/page/chat_history_page.h"
#include "features/home/cubit/context_cubit.h"
#include "features/home/cubit/home_cubit.h"
#include "features/home/cubit/persona_cubit.h"
#include "features/home/file_attachment/file_attachment_cubit.h"
#include "features/home/page/camera_page.h"
#include "features/home/page/home_page.h"
#include "features/home/page/prompts_page.h"
#include "features/home/widgets/recipe/recipe_flow.h"
#include "features/home/widgets/system_message_editor_screen.h"
#include "features/onboarding/page/onboarding_screen.h"
#include "features/tab/cubit/tab_cubit.h"
#include "features/tab/page/tab_page.h"
#include "features/tab/router_helper.h"

#include "core/di/service_locator.h"
#include "platform/time/clock.h"
#include "shared/widgets/empty_state_widget.h"
#include "start/router/main_route_name.h"
#include "start/router/multiplatform_page.h"
#include "start/router/navigation_shell.h"
#include "start/router/product_analytics_screen_observer.h"
#include "start/router/zuno_router.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// One constant serves as the splash route's path, the start location, the redirect's target and
// the path redirectFor() leaves alone. If these differed, the redirect could send a visitor to a
// path that it redirects again.
constexpr char kSplashPath[] = "/splash";
// Shared by deepLinkTarget(), which appends an id, and getRouteNameFromPath(), which tests for it.
// The route itself is spelled "detail/:id" in communityRoutes(), so a change to one needs the
// other.
constexpr char kDetailPrefix[] = "/discovery/detail/";

// QMap iterates in key order, so equal parameters give equal log text: text=Hi and id=7 become
// "{id: 7, text: Hi}", and an empty map becomes "{}".
QString describe(const QMap<QString, QString>& map) {
    QStringList parts;
    for (auto it = map.begin(); it != map.end(); ++it) {
        parts.append(it.key() + QStringLiteral(": ") + it.value());
    }
    return u'{' + parts.join(QStringLiteral(", ")) + u'}';
}

// The community pages below the discovery tab's location, above the tab scaffold.
QList<GoRoute> communityRoutes() {
    GoRoute create;
    create.path = QStringLiteral("create");
    create.name = MainRouteName::communityCreate;
    create.rootNavigator = true;
    create.pageBuilder = [](QWidget*, const RouterState& state) {
        // Read here and captured by value, because the callable is returned and outlives this
        // call, while `state` is only a reference.
        const std::optional<CommunityPost> handedOver = CreatePostPage::postFromExtra(state.extra);
        return MultiplatformPage::create([handedOver] { return new CreatePostPage(handedOver); },
                                         state.pageKey, state.path);
    };
    GoRoute detail;
    detail.path = QStringLiteral("detail/:id");
    detail.name = MainRouteName::communityDetail;
    detail.rootNavigator = true;
    detail.pageBuilder = [](QWidget*, const RouterState& state) {
        const QString id = state.pathParameters.value(QStringLiteral("id"));
        return MultiplatformPage::create([id] { return new PostDetailPage(id); }, state.pageKey, state.path);
    };
    // The same page for the location without an id, "/discovery/detail/" among them: it reads the empty
    // id, which no post has.
    GoRoute withoutId = detail;
    withoutId.path = QStringLiteral("detail");
    return {create, detail, withoutId};
}

// The system-message editor over the home tab; `?text=` is its initial text.
GoRoute systemMessageEditorRoute() {
    GoRoute route;
    route.path = QStringLiteral("system-message");
    route.name = MainRouteName::systemMessageEditor;
    route.pageBuilder = [](QWidget* context, const RouterState& state) {
        // Looked up while `context` is at hand. The callable then holds the shared pointer, which
        // keeps the engine alive until the page is made, and needs no context of its own.
        std::shared_ptr<HomeCubit> engine = CubitScope::of<HomeCubit>(context);
        std::optional<QString> text;
        // contains() keeps two cases apart: "?text=" gives an empty text, while a location without
        // the parameter gives none. "/home/system-message?text=Hi" opens the editor with "Hi".
        if (state.queryParameters.contains(QStringLiteral("text"))) {
            text = state.queryParameters.value(QStringLiteral("text"));
        }
        return MultiplatformPage::create(
            [engine, text]() -> QWidget* {
                // Tested inside the callable, so the error is logged only when a page is really
                // made. The location still gets a widget to show, the empty-state box.
                if (!engine) {
                    logError(QStringLiteral("The system message editor was opened without the chat engine"));
                    return new EmptyStateWidget(std::nullopt, 24, true);
                }
                return new SystemMessageEditorScreen(engine, text);
            },
            state.pageKey, state.path);
    };
    return route;
}

// The prompt library as a page over the home tab.
GoRoute promptsRoute(Clock& clock) {
    GoRoute route;
    route.path = QStringLiteral("prompts");
    route.name = MainRouteName::prompts;
    // The clock is captured by reference here and again in the callable, so it has to outlive the
    // router and the pages that use it.
    route.pageBuilder = [&clock](QWidget* context, const RouterState& state) {
        std::shared_ptr<HomeCubit> engine = CubitScope::of<HomeCubit>(context);
        return MultiplatformPage::create(
            [engine, &clock]() -> QWidget* {
                if (!engine) {
                    logError(QStringLiteral("The prompt library was opened without the chat engine"));
                    return new EmptyStateWidget(std::nullopt, 24, true);
                }
                return new PromptsPage(engine, clock);
            },
            state.pageKey, state.path);
    };
    return route;
}

// The home tab: the chat screen with its own personas and knowledge contexts, made new for each page;
// `?text=` is the input bar's first text. The pages above it hang below.
GoRoute homeRoute(Clock& clock) {
    GoRoute route;
    route.path = RouterHelper::routePathFromMainTab(MainTabs::home);
    route.name = MainRouteName::home;
    route.pageBuilder = [](QWidget* context, const RouterState& state) {
        // This sits in the builder and not in the callable, so it runs on each build of the
        // location, even if a page already shown is kept. Without a TabCubit in scope it is
        // skipped.
        if (const std::shared_ptr<TabCubit> tabs = CubitScope::of<TabCubit>(context)) {
            tabs->tabReload(MainTabs::home);
        }
        HomePageDependencies dependencies;
        dependencies.home = CubitScope::of<HomeCubit>(context);
        dependencies.attachments = CubitScope::of<FileAttachmentCubit>(context);
        std::optional<QString> text;
        if (state.queryParameters.contains(QStringLiteral("text"))) {
            text = state.queryParameters.value(QStringLiteral("text"));
            // A chat page that is already shown is kept, so it takes the text through the engine.
            if (dependencies.home && context->findChild<HomePage*>()) {
                dependencies.home->updatePrefilledInputText(text);
            }
        }
        // The callable is mutable because it completes its own copy of the dependencies: personas
        // and contexts are fetched only when a page is made. The key comes from the tab and not
        // from the state, so it is the same for each `?text=`.
        return MultiplatformPage::create(
            [dependencies, text]() mutable -> QWidget* {
                if (!dependencies.home || !dependencies.attachments) {
                    logError(QStringLiteral("The home page was opened without the chat engine"));
                    return new EmptyStateWidget(std::nullopt, 24, true);
                }
                ServiceLocator& locator = serviceLocator();
                dependencies.personas = locator.get<PersonaCubit>();
                dependencies.contexts = locator.get<ContextCubit>();
                return new HomePage(dependencies, text);
            },
            toString(MainTabs::home), state.path);
    };
    // The child paths are relative to the tab's own path. getRouteNameFromPath() lists them in
    // full as "/home/system-message" and "/home/prompts", so renaming one means changing both
    // places.
    route.routes.append(systemMessageEditorRoute());
    route.routes.append(promptsRoute(clock));
    return route;
}

// The account tab: its own holder of the community data, made new for each page; above the tab scaffold
// the profile feeds it opens.
GoRoute accountRoute() {
    GoRoute route;
    route.path = RouterHelper::routePathFromMainTab(MainTabs::account);
    route.name = MainRouteName::account;
    route.pageBuilder = [](QWidget* context, const RouterState& state) {
        if (const std::shared_ptr<TabCubit> tabs = CubitScope::of<TabCubit>(context)) {
            tabs->tabReload(MainTabs::account);
        }
        std::shared_ptr<AuthCubit> auth = CubitScope::of<AuthCubit>(context);
        std::shared_ptr<LanguageCubit> language = CubitScope::of<LanguageCubit>(context);
        return MultiplatformPage::create([auth, language] { return new AccountPage(auth, language); },
                                         toString(MainTabs::account), state.path);
    };
    GoRoute feed;
    feed.path = QStringLiteral("feed");
    feed.name = MainRouteName::profileFeed;
    feed.rootNavigator = true;
    feed.pageBuilder = [](QWidget*, const RouterState& state) {
        const ProfileFeedPage::Filter filter = ProfileFeedPage::Filter::fromExtra(state.extra);
        return MultiplatformPage::create([filter] { return new ProfileFeedPage(filter); }, state.pageKey,
                                         state.path);
    };
    route.routes = {feed};
    return route;
}

// The transcription page above the tab scaffold, with a new state holder for each visit.
GoRoute newTranscriptionRoute(Clock& clock) {
    GoRoute route;
    route.path = QStringLiteral("new-transcription");
    route.name = MainRouteName::newTranscription;
    route.rootNavigator = true;
    route.pageBuilder = [&clock](QWidget*, const RouterState& state) {
        return MultiplatformPage::create([&clock] { return new NewTranscriptionPage(clock); }, state.pageKey,
                                         state.path);
    };
    return route;
}

// The discovery tab: its own feed of the community, made new for each page, with the community's pages and
// the transcription page above it.
GoRoute discoveryRoute(Clock& clock) {
    GoRoute route;
    route.path = RouterHelper::routePathFromMainTab(MainTabs::discovery);
    route.name = MainRouteName::discovery;
    route.pageBuilder = [](QWidget* context, const RouterState& state) {
        if (const std::shared_ptr<TabCubit> tabs = CubitScope::of<TabCubit>(context)) {
            tabs->tabReload(MainTabs::discovery);
        }
        return MultiplatformPage::create([] { return new DiscoveryPage; }, toString(MainTabs::discovery),
                                         state.path);
    };
    route.routes = communityRoutes();
    // Has to follow the assignment above, which replaces the whole list and would drop this route.
    route.routes.append(newTranscriptionRoute(clock));
    return route;
}

// The history tab, and above the tab scaffold the detail view of one of its chats.
GoRoute chatHistoryRoute(Clock& clock) {
    GoRoute detail;
    // The parameter is only what follows the fixed "chat-": "/chat-history/chat-42" gives the
    // chatId "42". getRouteNameFromPath() tests for the same prefix; if the two drift apart, the
    // detail view loses its name and with it the redirect for signed-out users.
    detail.path = QStringLiteral("chat-:chatId");
    detail.name = MainRouteName::chatHistoryDetail;
    detail.rootNavigator = true;
    detail.pageBuilder = [&clock](QWidget*, const RouterState& state) {
        const QString chatId = state.pathParameters.value(QStringLiteral("chatId"));
        return MultiplatformPage::create([chatId, &clock] { return new ChatDetailView(chatId, clock); },
                                         state.pageKey, state.path);
    };
    GoRoute route;
    route.path = RouterHelper::routePathFromMainTab(MainTabs::chatHistory);
    route.name = MainRouteName::chatHistory;
    route.pageBuilder = [&clock](QWidget* context, const RouterState& state) {
        if (const std::shared_ptr<TabCubit> tabs = CubitScope::of<TabCubit>(context)) {
            tabs->tabReload(MainTabs::chatHistory);
        }
        return MultiplatformPage::create([&clock] { return new ChatHistoryPage(clock); },
                                         toString(MainTabs::chatHistory), state.path);
    };
    route.routes = {detail};
    return route;
}

}  // namespace

MainRouter::MainRouter(std::shared_ptr<AuthStateSource> auth, std::shared_ptr<OnboardingService> onboarding,
                       std::shared_ptr<AppLinks> links, ErrorPageFactory errorPage, QObject* parent)
    : QObject(parent),
      m_auth(std::move(auth)),
      m_onboarding(std::move(onboarding)),
      m_links(std::move(links)),
      m_errorPage(std::move(errorPage)) {
    // Calling an empty std::function throws, so the default is put in place before the router can
    // be built and copy the factory.
    if (!m_errorPage) {
        m_errorPage = [](const RouterState&) {
            auto* page = new EmptyStateWidget(std::nullopt, 24, true);
            page->setObjectName(QStringLiteral("errorPage"));
            return page;
        };
    }
    // Comes last because a link may arrive once the signals are connected, and handling it can
    // build the router from the members set above.
    initDeepLinks();
}

// Defined here, where ZunoRouter is a complete type, as the unique_ptr needs it for deletion.
// m_router is the last member declared and so the first destroyed: the builders that captured
// `this` go while the members they read still exist.
MainRouter::~MainRouter() = default;

ZunoRouter& MainRouter::router() {
    // Building late lets the setters run first. The tab routes bind their clock, and the screen
    // observer its analytics client, during this one build; later reads return the same router.
    if (!m_router) {
        m_router = buildRouter();
    }
    return *m_router;
}

void MainRouter::setModeNotifier(AppModeNotifier* mode) {
    // Held through a QPointer, so the notifier stays owned elsewhere and reads as null once it is
    // destroyed. The shell builder reads it each time it makes a TabPage, so a new value reaches
    // the next TabPage made.
    m_mode = mode;
}

AppModeNotifier* MainRouter::modeNotifier() const {
    return m_mode;
}

std::unique_ptr<ZunoRouter> MainRouter::buildRouter() {
    RouterConfig config;

    // The sign-in screen drives the app-wide sign-in holder the root app hands out.
    GoRoute splash;
    splash.path = QString::fromLatin1(kSplashPath);
    splash.name = MainRouteName::splash;
    splash.pageBuilder = [this](QWidget* context, const RouterState& state) {
        std::shared_ptr<AuthCubit> auth = CubitScope::of<AuthCubit>(context);
        // Decided when the builder runs and not when the table is built, so a clock set in between
        // still counts. The callable captures the pointer itself and is unaffected by a later
        // setClock().
        Clock* clock = m_clock ? m_clock : &Clock::system();
        return MultiplatformPage::create([auth, clock] { return new SplashScreen(auth, *clock); },
                                         state.pageKey, state.path);
    };
    GoRoute onboarding;
    onboarding.path = QStringLiteral("/onboarding");
    onboarding.name = MainRouteName::onboarding;
    onboarding.pageBuilder = [this](QWidget*, const RouterState& state) {
        Clock* clock = m_clock ? m_clock : &Clock::system();
        return MultiplatformPage::create([clock] { return new OnboardingScreen(*clock); }, state.pageKey,
                                         state.path);
    };
    // The camera page gets the shared attachment holder handed on, as every page of the app can reach it.
    GoRoute camera;
    camera.path = QStringLiteral("/camera");
    camera.name = MainRouteName::camera;
    camera.pageBuilder = [](QWidget* context, const RouterState& state) {
        std::shared_ptr<FileAttachmentCubit> attachments = CubitScope::of<FileAttachmentCubit>(context);
        return MultiplatformPage::create(
            [attachments] {
                auto* page = new CameraPage;
                if (attachments) {
                    (new CubitScope(page))->provide<FileAttachmentCubit>(attachments, false);
                }
                return page;
            },
            state.pageKey, state.path);
    };
    // The recipe flow; a recipe given as the extra value starts it on the fill step.
    GoRoute recipe;
    recipe.path = QStringLiteral("/recipe");
    recipe.name = MainRouteName::recipe;
    recipe.pageBuilder = [](QWidget*, const RouterState& state) {
        const std::optional<Recipe> given = RecipeFlow::recipeFromExtra(state.extra);
        return MultiplatformPage::create([given] { return new RecipeFlow(given); }, state.pageKey,
                                         state.path);
    };
    // The full-screen editor over the whole window; the extra value may carry the chat screen's personas.
    GoRoute editor;
    editor.path = QStringLiteral("/editor");
    editor.name = MainRouteName::editor;
    editor.pageBuilder = [this](QWidget* context, const RouterState& state) {
        FullScreenEditorPage::Dependencies dependencies;
        dependencies.home = CubitScope::of<HomeCubit>(context);
        dependencies.blocks = CubitScope::of<BuildingBlocksCubit>(context);
        dependencies.personas = FullScreenEditorPage::personasFromExtra(state.extra);
        dependencies.clock = m_clock;
        return MultiplatformPage::create([dependencies] { return new FullScreenEditorPage(dependencies); },
                                         state.pageKey, state.path);
    };
    config.routes = {splash, onboarding, camera, recipe, editor};

    ShellRoute shell;
    shell.builder = [this](QWidget*, const RouterState& state, NavigationShell* navigationShell) -> QWidget* {
        logDebug(QStringLiteral(" MainRouter StatefulShellRouteBuilder params %1 query: %2 location %3")
                     .arg(describe(state.pathParameters), describe(state.queryParameters), state.path));
        return new TabPage(navigationShell, m_mode);
    };
    // NavigationShell knows its branches only by number, so the order matters: home, chat history,
    // discovery, account. The clock is bound here by reference for the first three; the account
    // pages take none.
    shell.branches = {
        ShellBranch{{homeRoute(m_clock ? *m_clock : Clock::system())}},
        ShellBranch{{chatHistoryRoute(m_clock ? *m_clock : Clock::system())}},
        ShellBranch{{discoveryRoute(m_clock ? *m_clock : Clock::system())}},
        ShellBranch{{accountRoute()}},
    };
    config.shell = shell;

    config.redirectLimit = kRedirectLimit;
    // The client is chosen once, during the build: the one given to setProductAnalytics(), or else
    // the process-wide one.
    config.observers = {std::make_shared<ProductAnalyticsScreenObserver>(
        m_productAnalytics ? *m_productAnalytics : AnalyticsBackend::instance().productAnalytics())};
    config.errorPageBuilder = [this](QWidget*, const RouterState& state) {
        logError(QStringLiteral("The error page is displayed. The redirect didn't work."));
        // The factory and the state are both copied into the callable, so it depends on neither
        // this object nor the reference passed in. No name is given, which leaves the page's name
        // empty.
        return MultiplatformPage::create([factory = m_errorPage, state] { return factory(state); },
                                         state.pageKey);
    };

    // Until the splash page lands there is nothing at its location: the app starts on the first tab.
    const bool hasSplash = std::any_of(config.routes.begin(), config.routes.end(), [](const GoRoute& route) {
        return route.name == MainRouteName::splash;
    });
    // The table above contains the splash route, so hasSplash is true: the app starts at "/splash"
    // and the redirect is active. Removing that route would switch both at once, with the start
    // moving to the default tab path and the redirect returning none, as its target would no
    // longer exist.
    config.initialLocation =
        hasSplash ? QString::fromLatin1(kSplashPath) : RouterHelper::defaultMainRoutePath();
    // Signed-out users are sent to the sign-in screen, so the redirect judges only once there is one.
    config.redirect = [this, hasSplash](QWidget*, const RouterState& state) -> std::optional<QString> {
        return hasSplash ? redirectFor(state.path, m_auth.get()) : std::nullopt;
    };

    auto router = std::make_unique<ZunoRouter>(std::move(config));
    if (m_auth) {
        // The redirect reads the sign-in state only when the router calls it, so a change has to
        // be passed on as a refresh. The router is the receiver, which ends the connection when it
        // is destroyed.
        connect(m_auth.get(), &AuthStateSource::authStateChanged, router.get(), &ZunoRouter::refresh);
    }
    return router;
}

QString MainRouter::getRouteNameFromPath(const QString& path) {
    // Kept by hand beside the route table. A new page that needs sign-in must have its full path
    // here and its name in routesRequiringAuthentication(); with either one absent, a signed-out
    // user is not redirected from it.
    static const QList<std::pair<QString, QString>> exact{
        {QStringLiteral("/home"), MainRouteName::home},
        {QStringLiteral("/splash"), MainRouteName::splash},
        {QStringLiteral("/onboarding"), MainRouteName::onboarding},
        {QStringLiteral("/chat-history"), MainRouteName::chatHistory},
        {QStringLiteral("/discovery"), MainRouteName::discovery},
        {QStringLiteral("/account"), MainRouteName::account},
        {QStringLiteral("/initialization"), MainRouteName::initialization},
        {QStringLiteral("/discovery/new-transcription"), MainRouteName::newTranscription},
        {QStringLiteral("/home/system-message"), MainRouteName::systemMessageEditor},
        {QStringLiteral("/camera"), MainRouteName::camera},
        {QStringLiteral("/home/prompts"), MainRouteName::prompts},
        {QStringLiteral("/recipe"), MainRouteName::recipe},
        {QStringLiteral("/editor"), MainRouteName::editor},
        {QStringLiteral("/discovery/create"), MainRouteName::communityCreate},
        {QStringLiteral("/discovery/detail"), MainRouteName::communityDetail},
        {QStringLiteral("/account/feed"), MainRouteName::profileFeed},
    };
    for (const auto& [candidate, name] : exact) {
        if (path == candidate) {
            return name;
        }
    }
    // Locations that carry an id cannot be listed, so they are recognised by prefix after the
    // exact paths: "/chat-history/chat-42" becomes chatHistoryDetail, while plain "/chat-history"
    // was already matched above.
    if (path.startsWith(QStringLiteral("/chat-history/chat-"))) {
        return MainRouteName::chatHistoryDetail;
    }
    // The prefix ends in a slash, so it takes "/discovery/detail/abc" and also
    // "/discovery/detail/" with its empty id. The form without the slash is among the exact paths.
    if (path.startsWith(QString::fromLatin1(kDetailPrefix))) {
        return MainRouteName::communityDetail;
    }
    // An empty name is in neither name list, so redirectFor() lets an unknown path through, and
    // the router can show its error page for it.
    return {};
}

std::optional<QString> MainRouter::redirectFor(const QString& path, const AuthStateSource* auth) {
    logDebug(QStringLiteral("MainRouter redirect check: current path = %1").arg(path));
    // Ends the redirect after one step. A signed-out visit to "/home/prompts" yields "/splash",
    // and the check of "/splash" then returns none, well within kRedirectLimit.
    if (path == QString::fromLatin1(kSplashPath)) {
        logDebug(QStringLiteral("MainRouter: On splash screen, let splash handle onboarding check"));
        return std::nullopt;
    }
    if (!auth) {
        logDebug(QStringLiteral("MainRouter: no sign-in state to judge, no redirect"));
        return std::nullopt;
    }
    // Read once, so the log and the decision below rest on the same values. The user id serves the
    // log only.
    const bool signedIn = auth->isSignedIn();
    const bool loading = auth->isLoading();
    const QString userId = auth->currentUserId();
    logDebug(QStringLiteral("MainRouter: isAuthenticated = %1, isLoading = %2, user = %3")
                 .arg(signedIn ? u"true" : u"false", loading ? u"true" : u"false",
                      userId.isEmpty() ? QStringLiteral("null") : userId));
    // Until loading ends, signedIn is no final answer, and acting on it could send a user to the
    // splash page whose session is just being restored. The authStateChanged connection made in
    // buildRouter() refreshes the router when the state changes.
    if (loading) {
        logDebug(QStringLiteral("MainRouter: Authentication loading, no redirect"));
        return std::nullopt;
    }
    const QString name = getRouteNameFromPath(path);
    const bool requiresAuth = MainRouteName::routesRequiringAuthentication().contains(name);
    logDebug(QStringLiteral("MainRouter: routeRequiresAuth = %1, routeAllowedWithoutAuth = %2")
                 .arg(requiresAuth ? u"true" : u"false",
                      MainRouteName::routesAllowedWithoutLogin().contains(name) ? u"true" : u"false"));
    // Only this combination redirects. A signed-in user stays on any path, and a signed-out one
    // stays wherever the name is not in the list, such as "/onboarding".
    if (!signedIn && requiresAuth) {
        logDebug(QStringLiteral("MainRouter: Redirecting unauthenticated user to splash screen"));
        return QString::fromLatin1(kSplashPath);
    }
    logDebug(QStringLiteral("MainRouter: No redirect needed - isAuthenticated: %1, currentPath: %2")
                 .arg(signedIn ? u"true" : u"false", path));
    return std::nullopt;
}

std::optional<QString> MainRouter::deepLinkTarget(const QUrl& link) {
    // For the warnings only; the checks below work on `link` itself. Query, fragment and user info
    // are left out so that their contents stay out of the log.
    const QString shown = link.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                              .toString(QUrl::FullyEncoded);
    // QUrl stores the scheme in lower case, so the comparison holds however the link was typed,
    // provided kAppScheme itself stays in lower case.
    if (!link.isValid() || link.scheme() != QString::fromLatin1(kAppScheme)) {
        logWarning(QStringLiteral("ignored a link outside the app's scheme: %1").arg(shown));
        return std::nullopt;
    }
    // The path stays percent-encoded, so an encoded slash does not split a segment. "/post/abc_1"
    // splits into "", "post" and "abc_1"; the empty part before the leading slash is dropped next.
    // The host is not part of the path and is not looked at.
    QStringList segments = link.path(QUrl::FullyEncoded).split(u'/');
    if (!segments.isEmpty() && segments.first().isEmpty()) {
        segments.removeFirst();
    }
    // Either word may stand at any position in the path. Other links of the app's scheme, a
    // sign-in callback for example, end here without a warning.
    if (!segments.contains(QStringLiteral("post")) && !segments.contains(QStringLiteral("detail"))) {
        return std::nullopt;
    }
    const QString id = segments.isEmpty() ? QString() : segments.last();
    // A path that ends in a slash has an empty last segment: "/post/abc/" gives no target and does
    // not fall back to "abc".
    if (id.isEmpty()) {
        return std::nullopt;
    }
    // Compiled once and anchored at both ends, so the whole segment must be 1 to 64 letters,
    // digits, underscores or hyphens. Percent signs fail, which keeps encoded characters out;
    // slashes and question marks cannot occur either, so the id adds exactly one segment to the
    // location.
    static const QRegularExpression wellFormed(QStringLiteral("^[A-Za-z0-9_-]{1,%1}$").arg(kMaxLinkIdLength));
    if (!wellFormed.match(id).hasMatch()) {
        logWarning(QStringLiteral("ignored a link whose post id is not an id: %1").arg(shown));
        return std::nullopt;
    }
    return QString::fromLatin1(kDetailPrefix) + id;
}

void MainRouter::handleDeepLink(const QUrl& link) {
    // Only what identifies the link: a sign-in callback carries its code in the query.
    logDebug(QStringLiteral("Received Deep Link: %1")
                 .arg(link.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                          .toString(QUrl::FullyEncoded)));
    const std::optional<QString> target = deepLinkTarget(link);
    if (!target) {
        return;
    }
    logDebug(QStringLiteral("Navigating to deep link target: %1").arg(*target));
    // router() builds the router if this link is the first thing to need it, so setters called
    // afterwards come too late for whatever the build has already bound.
    router().push(*target);
}

void MainRouter::initDeepLinks() {
    if (!m_links) {
        return;
    }
    // The start link arrives as the first link of the stream.
    connect(m_links.get(), &AppLinks::linkReceived, this, &MainRouter::handleDeepLink);
    // The lambda does not use `this`; it is passed as the context object, so that the connection
    // ends when the MainRouter is destroyed.
    connect(m_links.get(), &AppLinks::linkError, this,
            [](const QString& error) { logDebug(QStringLiteral("Deep Link Error: %1").arg(error)); });
}
