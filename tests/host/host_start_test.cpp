#include "host/general/main_window.h"

#include "engine/app_library_loader.h"
#include "engine/engine.h"
#include "engine/engine_view.h"

#include "support/screenshot.h"

#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// The real start: the host's window on the X server, the real libApp loaded beside this program.
TEST(HostStart, LoadsTheAppIntoTheQuilloxWindow) {
    Engine engine;
    MainWindow window(engine.view());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    AppLibraryLoader loader(AppLibraryLoader::defaultLibraryPath());
    ASSERT_TRUE(loader.load(engine)) << loader.errorString().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&engine] { return engine.view().rootWidget() != nullptr; }, 5000));

    EXPECT_EQ(window.windowHandle()->title(), QStringLiteral("Quillox"));
    EXPECT_EQ(engine.view().rootWidget()->objectName(), QStringLiteral("zunoApp"));
    EXPECT_TRUE(engine.view().isVisible());
    TestScreenshots::save(&window, QStringLiteral("host_main_window"));
}

}  // namespace
