// Sizing the App's window on a real X server with a window manager: a size the screen cannot hold shrinks
// until the window and its frame fit the screen's free area, so nothing at the window's foot is cut off.

#include "platform/desktop/qt_window_control.h"

#include "support/desktop_wait.h"

#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(QtWindowControl, ASizeTheScreenCannotHoldShrinksToItsFreeAreaWithTheFrame) {
    QWidget window;
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The window manager's frame is known once it has framed the window.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window.frameGeometry().size() != window.size(); }, kDesktopWaitMs));
    const QSize frame = window.frameGeometry().size() - window.size();
    const QSize freeArea = window.screen()->availableGeometry().size();

    QtWindowControl control([&window] { return &window; });
    const struct {
        const char* what;
        QSize requested;
        QSize expected;
    } cases[] = {
        {"fits", {800, 600}, {800, 600}},
        {"too tall", {800, freeArea.height() + 500}, {800, freeArea.height() - frame.height()}},
        {"too wide", {freeArea.width() + 500, 600}, {freeArea.width() - frame.width(), 600}},
        {"too large both ways", freeArea * 2, freeArea - frame},
    };
    for (const auto& sizing : cases) {
        control.setSize(sizing.requested);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.size() == sizing.expected; }, kDesktopWaitMs))
            << sizing.what << ": " << window.width() << "x" << window.height();
    }
}

}  // namespace
