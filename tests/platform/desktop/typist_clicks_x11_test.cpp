// The typist's clicks as an application on the X server takes them: each one a click of its own, however
// soon after the last one it lands on the same spot.

#include "support/x11_activation.h"
#include "support/x11_pointer.h"
#include "support/x11_typist.h"

#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

/// Counts the presses and double clicks it is handed.
class PressCounter : public QWidget {
public:
    using QWidget::QWidget;

    int presses = 0;
    int doubleClicks = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseDoubleClickEvent(QMouseEvent*) override { ++doubleClicks; }
};

TEST(TypistClicks, TwoClicksOnOneSpotInQuickSuccessionAreTwoPressesNotADoubleClick) {
    QWidget window;
    window.resize(300, 300);
    auto* target = new PressCounter(&window);
    target->setGeometry(50, 50, 100, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    requestX11Activation(static_cast<std::uint32_t>(window.winId()));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    Typist typist;
    ASSERT_NO_FATAL_FAILURE(clickWithPointer(typist, target));
    // Another typist, as the next road case has: the application remembers the press all the same.
    Typist next;
    ASSERT_NO_FATAL_FAILURE(clickWithPointer(next, target));
    EXPECT_EQ(target->presses, 2);
    EXPECT_EQ(target->doubleClicks, 0);
}

}  // namespace
