// A window where nothing changes paints nothing again, but for the loops the screens keep turning, and
// those only at their own rate and only while they can be seen.

#include "features/home/widgets/send_button_widget.h"
#include "features/tab/widgets/adaptive_page_template_with_sidebar.h"

#include "app/shared/kit_harness.h"
#include "support/settle_events.h"

#include <QEvent>
#include <QTest>

#include <gtest/gtest.h>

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

TEST(StillWindow, TheSendButtonsRingTurnsAtItsOwnRateAndOnlyOnScreen) {
    KitHarness harness({400, 200});
    auto* button = harness.add(new SendButtonWidget([] {}));
    const int paints = paintsWhileStill(harness, button);
    EXPECT_GT(paints, 0) << "the ring turns";
    EXPECT_LE(paints, kWatchedMs / SendButtonWidget::kRingStepMs + 2) << "no more often than its steps";
    EXPECT_TRUE(button->isRotateLoopPlaying());

    harness.root->showMinimized();
    settleEvents();
    EXPECT_FALSE(button->isRotateLoopPlaying()) << "a minimised window shows no ring";
    harness.root->showNormal();
    settleEvents();
    EXPECT_TRUE(button->isRotateLoopPlaying());
    harness.root->hide();
    EXPECT_FALSE(button->isRotateLoopPlaying()) << "a hidden window shows no ring";
    harness.root->show();
    settleEvents();
    button->hide();
    EXPECT_FALSE(button->isRotateLoopPlaying()) << "a hidden button shows no ring";
}

}  // namespace
