// A window where nothing changes paints nothing again, but for the loops the screens keep turning, and
// those only at their own rate and only while they can be seen.

#include "features/auth/widgets/star_field_background.h"
#include "features/home/widgets/clear_chat_header_button.h"
#include "features/home/widgets/send_button_widget.h"
#include "features/tab/widgets/adaptive_page_template_with_sidebar.h"

#include "app/shared/kit_harness.h"
#include "support/settle_events.h"

#include <QEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace {

constexpr int kWatchedMs = 600;

/// Counts the paint events `widget` receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return QObject::eventFilter(watched, event);
    }
};

/// Shows `harness`, lets it settle and counts the paints of `widget` over kWatchedMs of real time.
int paintsWhileStill(KitHarness& harness, QWidget* widget) {
    harness.root->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(harness.root.get()));
    QTest::qWait(300);
    auto* counter = new PaintCounter(widget);
    QTest::qWait(kWatchedMs);
    const int paints = counter->paints;
    delete counter;
    return paints;
}

TEST(StillWindow, TheSidebarMenuButtonPaintsOnlyWhenSomethingChanges) {
    KitHarness harness({1000, 700});
    harness.layout->setContentsMargins(0, 0, 0, 0);
    auto* page = harness.add(new AdaptivePageTemplateWithSidebar(new QWidget));
    harness.root->show();
    settleEvents();
    ASSERT_NE(page->menuButton(), nullptr) << "a desktop-wide window has the menu button";
    EXPECT_EQ(paintsWhileStill(harness, page->menuButton()), 0);
}

/// A loop the screens keep turning: how to make its widget, the time between its frames once it has
/// settled, and whether it moves.
struct Loop {
    const char* name;
    std::function<QWidget*()> make;
    std::chrono::milliseconds frame;
    std::function<bool(QWidget*)> isMoving;
    /// How long it moves faster before it settles into its loop.
    std::chrono::milliseconds settling{0};
};

class LoopingWidget : public ::testing::TestWithParam<Loop> {};

TEST_P(LoopingWidget, TurnsAtItsOwnRateAndOnlyOnScreen) {
    const Loop& loop = GetParam();
    KitHarness harness({400, 200});
    QWidget* widget = harness.add(loop.make());
    harness.root->show();
    QTest::qWait(int(loop.settling.count()));
    const int paints = paintsWhileStill(harness, widget);
    EXPECT_GT(paints, 0) << "the loop turns";
    EXPECT_LE(paints, kWatchedMs / int(loop.frame.count()) + 2) << "no more often than its frames";
    EXPECT_TRUE(loop.isMoving(widget));

    harness.root->showMinimized();
    settleEvents();
    EXPECT_FALSE(loop.isMoving(widget)) << "a minimised window shows no loop";
    harness.root->showNormal();
    settleEvents();
    EXPECT_TRUE(loop.isMoving(widget));
    harness.root->hide();
    EXPECT_FALSE(loop.isMoving(widget)) << "a hidden window shows no loop";
    harness.root->show();
    settleEvents();
    EXPECT_TRUE(loop.isMoving(widget));
    widget->hide();
    EXPECT_FALSE(loop.isMoving(widget)) << "a hidden widget shows no loop";
}

INSTANTIATE_TEST_SUITE_P(
    StillWindow, LoopingWidget,
    ::testing::Values(
        Loop{"sendButtonRing", [] { return new SendButtonWidget([] {}); },
             std::chrono::milliseconds(SendButtonWidget::kRingStepMs),
             [](QWidget* widget) { return static_cast<SendButtonWidget*>(widget)->isRotateLoopPlaying(); }},
        Loop{"starField", [] { return new StarFieldBackground; }, StarFieldBackground::kTwinkleFrame,
             [](QWidget* widget) { return static_cast<StarFieldBackground*>(widget)->isTwinkling(); }},
        Loop{"clearChatGlow", [] { return new ClearChatHeaderButton(nullptr); },
             ClearChatHeaderButton::kGlowFrame,
             [](QWidget* widget) { return static_cast<ClearChatHeaderButton*>(widget)->isMoving(); },
             ClearChatHeaderButton::kAppearDuration}),
    [](const ::testing::TestParamInfo<Loop>& info) { return std::string(info.param.name); });

}  // namespace
