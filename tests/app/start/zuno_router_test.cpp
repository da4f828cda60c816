/*
 * Drives ZunoRouter with a small route table of labels around a real TabPage, without the app's
 * container. Fixture builds the table and the router, ShellHarness gives the router a window, and
 * a test then calls go, push, pop or refresh and reads the location and the page's object name.
 * The first tests cover matching, redirects, errors and the life of tab branches. The later ones
 * check which frame TabPage puts around the shell for a given path, width and AppMode, and that
 * shell and pages end with it.
 */
#include "start/router/zuno_router.h"
#include "core/models/app_mode.h"
#include "features/tab/page/tab_page.h"
#include "features/tab/widgets/adaptive_page_template_with_sidebar.h"
#include "features/tab/widgets/mobile_bottom_navigation_bar.h"
#include "shared/widgets/zuno_widget.h"
#include "start/router/multiplatform_page.h"
#include "start/router/navigation_shell.h"

#include "shell_harness.h"
#include "support/screenshot.h"

#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// Makes a page that shows the concrete path as its text but carries the route's pattern in its
// object name. A test can thus tell which route matched: /chat-history/chat-42 gives
// page:/chat-history/chat-:chatId.
GoRoute labelRoute(const QString& path, const QString& name, bool rootNavigator = false) {
    GoRoute route;
    route.path = path;
    route.name = name;
    route.rootNavigator = rootNavigator;
    route.pageBuilder = [](QWidget*, const RouterState& state) {
        // The inner builder copies the state, so it does not depend on how long the reference
        // passed to pageBuilder lives.
        return MultiplatformPage::create(
            [state] {
                auto* label = new QLabel(state.path);
                label->setObjectName(QStringLiteral("page:") + state.fullPath);
                return label;
            },
            state.pageKey, state.path);
    };
    return route;
}

// Reuses labelRoute for path and name, then replaces its page builder. The name is the path
// without its slash, so /chat-history becomes chat-history.
GoRoute tabRoute(const QString& path, QList<GoRoute> children = {}) {
    GoRoute route = labelRoute(path, path.mid(1));
    route.pageBuilder = [path](QWidget*, const RouterState& state) {
        // The fixed path is the page key here, not state.pageKey, so the key stays the same
        // whatever query or child location the tab is reached with.
        return MultiplatformPage::create(
            [path] {
                auto* label = new QLabel(path);
                label->setObjectName(QStringLiteral("tab:") + path);
                return label;
            },
            path, state.path);
    };
    route.routes = std::move(children);
    return route;
}

struct Fixture {
    // An empty redirect callback means no redirects. The mode pointer is kept by the shell builder
    // and handed to TabPage, so the notifier must outlive the fixture; declare it first in a test.
    explicit Fixture(RedirectCallback redirect = {}, AppModeNotifier* mode = nullptr) {
        RouterConfig config;
        config.initialLocation = QStringLiteral("/home");
        config.routes = {labelRoute(QStringLiteral("/onboarding"), QStringLiteral("onboarding"))};
        ShellRoute shell;
        shell.builder = [mode](QWidget*, const RouterState&, NavigationShell* navigationShell) -> QWidget* {
            return new TabPage(navigationShell, mode);
        };
        // The order fixes the branch numbers: 0 home, 1 chat history, 2 discovery, 3 account. The
        // two detail routes ask for the root navigator and so cover the whole shell, while
        // system-message stays inside the home branch.
        shell.branches = {
            ShellBranch{{tabRoute(QStringLiteral("/home"), {labelRoute(QStringLiteral("system-message"),
                                                                       QStringLiteral("systemMessage"))})}},
            ShellBranch{
                {tabRoute(QStringLiteral("/chat-history"),
                          {labelRoute(QStringLiteral("chat-:chatId"), QStringLiteral("chatDetail"), true)})}},
            ShellBranch{
                {tabRoute(QStringLiteral("/discovery"),
                          {labelRoute(QStringLiteral("detail/:id"), QStringLiteral("postDetail"), true)})}},
            ShellBranch{{tabRoute(QStringLiteral("/account"))}},
        };
        config.shell = shell;
        config.redirect = std::move(redirect);
        // The object name is fixed and the text holds the router's message, so tests can check
        // separately that an error page came up and what it says.
        config.errorPageBuilder = [](QWidget*, const RouterState& state) {
            return MultiplatformPage::create(
                [state] {
                    auto* label = new QLabel(state.error);
                    label->setObjectName(QStringLiteral("errorPage"));
                    return label;
                },
                state.pageKey);
        };
        router = std::make_unique<ZunoRouter>(std::move(config));
    }

    // Gives an empty string when no page is shown, so a comparison fails with a readable message
    // instead of following a null pointer.
    QString pageName() const {
        QWidget* page = router->currentPage();
        return page ? page->objectName() : QString();
    }

    std::unique_ptr<ZunoRouter> router;
};

TEST(ZunoRouter, MatchesPathParametersQueryAndExtra) {
    Fixture f;
    ShellHarness harness(*f.router);
    // The parameter is only part of a segment: chat-42 against chat-:chatId yields 42. The query
    // value arrives decoded, with %20 as a space, and the extra value travels beside the URL.
    f.router->go(QStringLiteral("/chat-history/chat-42?text=hi%20there"), QVariant(7));

    EXPECT_EQ(f.pageName(), QStringLiteral("page:/chat-history/chat-:chatId"));
    const RouterState& state = f.router->currentState();
    EXPECT_EQ(state.name, QStringLiteral("chatDetail"));
    EXPECT_EQ(state.pathParameters.value(QStringLiteral("chatId")), QStringLiteral("42"));
    EXPECT_EQ(state.queryParameters.value(QStringLiteral("text")), QStringLiteral("hi there"));
    EXPECT_EQ(state.extra, QVariant(7));
    // The way back from a name to a location must encode again, so the space in "a b" becomes %20.
    EXPECT_EQ(f.router->namedLocation(QStringLiteral("postDetail"),
                                      {{QStringLiteral("id"), QStringLiteral("a b")}}),
              QStringLiteral("/discovery/detail/a%20b"));
}

TEST(ZunoRouter, RootPagesCoverTheShellAndPopBackToIt) {
    Fixture f;
    ShellHarness harness(*f.router);
    f.router->go(QStringLiteral("/discovery"));
    f.router->push(QStringLiteral("/discovery/detail/7"));

    EXPECT_EQ(f.router->currentLocation(), QStringLiteral("/discovery/detail/7"));
    // The detail route lives on the root navigator, so its page itself is the navigator's current
    // widget and covers the tab frame.
    EXPECT_EQ(f.router->navigator()->currentWidget(), f.router->currentPage());
    ASSERT_TRUE(f.router->canPop());
    f.router->pop();
    EXPECT_EQ(f.router->currentLocation(), QStringLiteral("/discovery"));
    EXPECT_EQ(f.pageName(), QStringLiteral("tab:/discovery"));
}

TEST(ZunoRouter, UnknownLocationsShowTheErrorPage) {
    Fixture f;
    ShellHarness harness(*f.router);
    f.router->go(QStringLiteral("/nothing-here"));
    EXPECT_EQ(f.pageName(), QStringLiteral("errorPage"));
    // The message has to name the location that was asked for, not just say that something failed.
    EXPECT_TRUE(f.router->currentState().error.contains(QStringLiteral("/nothing-here")));
}

TEST(ZunoRouter, FollowsAtMostFiveRedirects) {
    // /r<n> sends on to /r<n-1>; /r0 is the tab page.
    auto chain = [](QWidget*, const RouterState& state) -> std::optional<QString> {
        // Ends the chain: a location under /home without a hop value is left as it is. That covers
        // both the plain tab page and /home/system-message, where the countdown finishes.
        if (state.path.startsWith(QStringLiteral("/home")) &&
            !state.queryParameters.contains(QStringLiteral("hop"))) {
            return std::nullopt;
        }
        // Each redirect lowers hop by one, and hop 0 leads to system-message. From hop=4 the steps
        // are 3, 2, 1, 0 and system-message, which makes five; hop=5 needs one more and passes the
        // limit.
        const int hop = state.queryParameters.value(QStringLiteral("hop")).toInt();
        return hop == 0 ? QStringLiteral("/home/system-message")
                        : QStringLiteral("/home?hop=%1").arg(hop - 1);
    };
    Fixture f(chain);
    ShellHarness harness(*f.router);

    f.router->go(QStringLiteral("/home?hop=4"));
    EXPECT_EQ(f.router->currentLocation(), QStringLiteral("/home/system-message")) << "five redirects";
    f.router->go(QStringLiteral("/home?hop=5"));
    EXPECT_EQ(f.pageName(), QStringLiteral("errorPage")) << "six redirects";
}

TEST(ZunoRouter, ARedirectLoopEndsOnTheErrorPage) {
    Fixture f([](QWidget*, const RouterState& state) -> std::optional<QString> {
        // Each answer triggers the other one, /home to /account and back, and no location is left
        // alone. Only the router's limit can end this.
        return state.path == QStringLiteral("/home") ? QStringLiteral("/account") : QStringLiteral("/home");
    });
    ShellHarness harness(*f.router);
    f.router->go(QStringLiteral("/home"));
    EXPECT_EQ(f.pageName(), QStringLiteral("errorPage"));
}

TEST(ZunoRouter, RefreshRunsTheRedirectAgainForTheCurrentLocation) {
    bool locked = false;
    // The flag is captured by reference, so the test can change the answer after the router was
    // built.
    Fixture f([&locked](QWidget*, const RouterState& state) -> std::optional<QString> {
        // /onboarding itself has to be let through; otherwise it would redirect to itself until
        // the limit was reached.
        if (locked && state.path != QStringLiteral("/onboarding")) {
            return QStringLiteral("/onboarding");
        }
        return std::nullopt;
    });
    ShellHarness harness(*f.router);
    f.router->go(QStringLiteral("/account"));
    EXPECT_EQ(f.router->currentLocation(), QStringLiteral("/account"));
    // A plain bool tells nobody that it changed. The router asks the callback again only because
    // refresh() is called.
    locked = true;
    f.router->refresh();
    EXPECT_EQ(f.router->currentLocation(), QStringLiteral("/onboarding"));
}

// Reads its texts in applyTheme, as the kit's widgets do; remembers whether the last reading found them.
class TextReadingProbe : public ZunoWidget {
public:
    // Overwritten by each reading, so a late reading without a scope would turn it back to false.
    bool foundTexts = false;

protected:
    void applyTheme() override { foundTexts = LocalizationScope::find(this) != nullptr; }
};

// A page laid out while it is built is polished before it joins the window.
GoRoute probeRoute(const QString& path) {
    GoRoute route;
    route.path = path;
    route.pageBuilder = [](QWidget*, const RouterState& state) {
        return MultiplatformPage::create(
            [] {
                auto* page = new QWidget;
                auto* probe = new TextReadingProbe;
                probe->setObjectName(QStringLiteral("probe"));
                auto* layout = new QVBoxLayout(page);
                layout->addWidget(probe);
                // Qt polishes a widget once, children included. Doing it here uses that event up
                // while the page has no window, so the probe finds its texts only if they are read
                // again after the page is inserted.
                page->ensurePolished();
                return page;
            },
            state.pageKey, state.path);
    };
    return route;
}

TEST(ZunoRouter, PagesBuiltOutsideTheWindowReadTheirTextsOnceInIt) {
    // Root pages and branch pages are inserted into different containers, so both ways into the
    // window are tried. SCOPED_TRACE names the one that failed.
    for (const bool inBranch : {false, true}) {
        SCOPED_TRACE(inBranch ? "shell branch" : "root");
        RouterConfig config;
        config.initialLocation = QStringLiteral("/probe");
        if (inBranch) {
            ShellRoute shell;
            shell.branches = {ShellBranch{{probeRoute(QStringLiteral("/probe"))}}};
            config.shell = shell;
        } else {
            config.routes = {probeRoute(QStringLiteral("/probe"))};
        }
        ZunoRouter router(std::move(config));
        ShellHarness harness(router);
        router.start();
        ShellHarness::settle();
        // Searching from the harness root also proves that the page has joined the window.
        auto* probe = harness.root->findChild<TextReadingProbe*>(QStringLiteral("probe"));
        ASSERT_NE(probe, nullptr);
        EXPECT_TRUE(probe->foundTexts);
    }
}

TEST(ZunoRouter, TabSwitchingKeepsEachBranchAlive) {
    Fixture f;
    ShellHarness harness(*f.router);
    f.router->go(QStringLiteral("/discovery"));
    // A QPointer turns null when its widget is destroyed, which separates a page that was kept
    // from one built anew.
    QPointer<QWidget> discovery = f.router->currentPage();
    f.router->go(QStringLiteral("/home"));
    f.router->push(QStringLiteral("/home/system-message"));
    QPointer<QWidget> systemMessage = f.router->currentPage();
    // Returning by go() must show the page made earlier, while the home branch keeps its pushed
    // page although it is out of sight.
    f.router->go(QStringLiteral("/discovery"));
    ShellHarness::settle();

    ASSERT_TRUE(discovery);
    EXPECT_EQ(f.router->currentPage(), discovery.data()) << "the discovery page was made anew";
    EXPECT_TRUE(systemMessage) << "the home branch lost its stack while another tab showed";
    // Branch 1 is chat history, which this test never visits. Branches are built on first use.
    EXPECT_FALSE(f.router->shell()->isBranchBuilt(1)) << "an unvisited branch was built";

    // Unlike a switch to another tab, go() to the root of a tab resets that branch's stack. The
    // test settles before looking, so a deferred deletion has taken place.
    f.router->go(QStringLiteral("/home"));
    ShellHarness::settle();
    EXPECT_FALSE(systemMessage) << "going to a tab's root replaces the pages above it";
}

// One row of the table below. The name becomes part of the gtest name, so it has to be unique and
// made of letters, digits and underscores.
struct FrameCase {
    const char* name;
    const char* location;
    AppMode mode;
    int width;
    // The expected frame: none, the desktop one with a menu button, or the mobile one with a
    // bottom bar.
    enum { none, desktop, mobile } frame;
};

class TabFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(TabFrame, ShowsSidebarOrBottomBarOnlyOnTabPathsOutsideThePanelsLayouts) {
    const FrameCase& row = GetParam();
    // Declared before the fixture and so destroyed after it, because TabPage was given a pointer
    // to it.
    AppModeNotifier mode;
    Fixture f({}, &mode);
    ShellHarness harness(*f.router, QSize(row.width, 700));
    f.router->go(QString::fromUtf8(row.location));
    // The mode changes after the page is up, so the frame has to follow a live change and not just
    // the value at construction.
    mode.setValue(row.mode);
    ShellHarness::settle();

    auto* tabPage = f.router->navigator()->findChild<TabPage*>();
    ASSERT_NE(tabPage, nullptr);
    switch (row.frame) {
        case FrameCase::none:
            // No scaffold means that the shell is shown bare, without sidebar or bottom bar. The
            // tab page itself still exists.
            EXPECT_EQ(tabPage->scaffold(), nullptr);
            break;
        case FrameCase::desktop:
            ASSERT_NE(tabPage->pageTemplate(), nullptr);
            EXPECT_NE(tabPage->pageTemplate()->menuButton(), nullptr);
            EXPECT_EQ(tabPage->bottomBar(), nullptr);
            break;
        // The mobile frame also uses the page template, but without its menu button; the bottom
        // bar takes over the choice of tabs.
        case FrameCase::mobile:
            ASSERT_NE(tabPage->bottomBar(), nullptr);
            EXPECT_EQ(tabPage->pageTemplate()->menuButton(), nullptr);
            EXPECT_EQ(tabPage->bottomBar()->entries().size(), 4);
            break;
    }
}

// Rows vary one thing at a time where they can. child_page and overlay share the 1000 pixel width
// of home_desktop and lose the frame through the path and the mode alone.
INSTANTIATE_TEST_SUITE_P(
    Frames, TabFrame,
    ::testing::Values(FrameCase{"home_desktop", "/home", AppMode::normal, 1000, FrameCase::desktop},
                      FrameCase{"account_mobile", "/account", AppMode::normal, 420, FrameCase::mobile},
                      FrameCase{"child_page", "/home/system-message", AppMode::normal, 1000, FrameCase::none},
                      FrameCase{"overlay", "/home", AppMode::overlay, 1000, FrameCase::none},
                      FrameCase{"voice", "/home", AppMode::voice, 420, FrameCase::none},
                      FrameCase{"loading", "/discovery", AppMode::loading, 1000, FrameCase::none},
                      // The host may bring the main window back by itself while the mode is tray.
                      FrameCase{"tray", "/chat-history", AppMode::tray, 1000, FrameCase::desktop}),
    [](const auto& info) { return std::string(info.param.name); });

// The tab pages go with the shell, in a frame or without: when a page outside the shell replaces it (the
// sign-in page after a sign-out) and when the window closes.
TEST(TabFrame, TheShellAndItsTabsPagesEndWithTheTabPage) {
    for (const int width : {1000, 420}) {
        for (const bool closeWindow : {false, true}) {
            Fixture f;
            ShellHarness harness(*f.router, QSize(width, 700));
            f.router->go(QStringLiteral("/chat-history"));
            ShellHarness::settle();
            // Both pointers are guarded, so they report destruction instead of dangling. They are
            // checked once here, since a pointer that was null from the start would make the final
            // checks pass for nothing.
            const QPointer<NavigationShell> shell = f.router->shell();
            const QPointer<QWidget> history = f.router->currentPage();
            ASSERT_TRUE(shell && history);
            ASSERT_NE(f.router->navigator()->findChild<TabPage*>()->pageTemplate(), nullptr) << width;
            if (closeWindow) {
                // The router in the fixture is still alive after this, so the shell has to end
                // with the window and not with the router.
                harness.root.reset();
            } else {
                // The onboarding route lies outside the shell, so going there replaces the tab
                // page instead of switching a branch.
                f.router->go(QStringLiteral("/onboarding"));
            }
            ShellHarness::settle();
            EXPECT_FALSE(shell) << width << " px, window closed: " << closeWindow;
            EXPECT_FALSE(history) << width << " px, window closed: " << closeWindow;
        }
    }
}

TEST(TabFrame, CrossingTheLayoutWidthSwapsBottomBarAndMenuButton) {
    Fixture f;
    ShellHarness harness(*f.router, QSize(1000, 700));
    f.router->go(QStringLiteral("/home"));
    // The same TabPage is read before and after the resize: crossing the width must change the
    // frame in place, not build a new page.
    auto* tabPage = f.router->navigator()->findChild<TabPage*>();
    ASSERT_NE(tabPage->pageTemplate(), nullptr);
    EXPECT_EQ(tabPage->bottomBar(), nullptr);

    // 420 is the width the mobile rows above use, well on the other side of the switch from 1000.
    harness.root->resize(420, 700);
    ShellHarness::settle();
    ASSERT_NE(tabPage->bottomBar(), nullptr);
    EXPECT_EQ(tabPage->pageTemplate()->menuButton(), nullptr);
}

}  // namespace
