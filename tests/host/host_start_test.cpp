#include "host/general/main_host_window.h"

#include "engine/app_library_loader.h"
#include "engine/engine.h"
#include "engine/engine_view.h"

#include "support/screenshot.h"
#include "support/settle_events.h"
#include "support/x11_typist.h"

#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Takes the App's root away while the event loop still runs, so the stop request its voice overlay
// sends on the way out gets its answer.
void closeTheApp(Engine& engine) {
    engine.view().setRootWidget(nullptr);
    settleEvents(10);
}

// The real start: the host's window on the X server, the real libApp loaded beside this program.
TEST(HostStart, LoadsTheAppIntoTheQuilloxWindow) {
    Engine engine;
    MainHostWindow window(engine.view());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    AppLibraryLoader loader(AppLibraryLoader::defaultLibraryPath());
    ASSERT_TRUE(loader.load(engine)) << loader.errorString().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&engine] { return engine.view().rootWidget() != nullptr; }, 5000));

    EXPECT_EQ(window.windowHandle()->title(), QStringLiteral("Quillox"));
    QWidget* root = engine.view().rootWidget();
    EXPECT_EQ(root->objectName(), QStringLiteral("zunoApp"));
    EXPECT_TRUE(engine.view().isVisible());
    // The view shows its new root on the next turn of the event loop; until then the window is blank.
    settleEvents();
    EXPECT_TRUE(root->isVisible());
    EXPECT_EQ(root->geometry(), engine.view().rect()) << "the App fills the window";
    TestScreenshots::save(&window, QStringLiteral("host_main_window"));
    closeTheApp(engine);
}

// The App's desktop integration on a real X server, with no tray and no overlay panel on the host
// yet: it sizes the window, its global hot key switches the layout, and closing keeps it reachable.
TEST(HostStart, TheAppsHotKeysAndWindowWorkWithoutATray) {
    Engine engine;
    MainHostWindow window(engine.view());
    window.show();
    AppLibraryLoader loader(AppLibraryLoader::defaultLibraryPath());
    ASSERT_TRUE(loader.load(engine)) << loader.errorString().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&engine] { return engine.view().rootWidget() != nullptr; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&window] { return window.size() == QSize(800, 1000); }, 5000))
        << window.width() << "x" << window.height();

    QWidget* root = engine.view().rootWidget();
    const auto sidePanelShown = [root] {
        const auto* panel = root->findChild<QWidget*>(QStringLiteral("overlaySidePanel"));
        return panel && panel->isVisible();
    };
    ASSERT_FALSE(sidePanelShown());
    Typist typist;
    // The host cannot show its panel yet, so the App shows its window in the side-panel layout.
    typist.typeSuperShift('b');
    ASSERT_TRUE(QTest::qWaitFor(sidePanelShown, 3000));
    EXPECT_TRUE(window.isVisible());
    TestScreenshots::save(&window, QStringLiteral("host_side_panel_layout"));
    // Pressed again, it hides the view.
    typist.typeSuperShift('b');
    EXPECT_TRUE(QTest::qWaitFor([&window] { return !window.isVisible(); }, 3000));
    typist.typeSuperShift('b');
    ASSERT_TRUE(QTest::qWaitFor([&window] { return window.isVisible(); }, 3000));

    // With no tray to come back from, the close button minimises the window instead of hiding it.
    window.close();
    EXPECT_TRUE(QTest::qWaitFor([&window] { return window.isMinimized(); }, 3000));
    EXPECT_TRUE(window.isVisible());
    closeTheApp(engine);
}

}  // namespace
