/*
 * Drives a CoffeeLoadingWidget inside a test window on a fake clock, so half a second of drift or
 * a whole respawn wait passes by advancing the clock. The tests show the window, let pending
 * events run, and then read the bean positions, the popped count and the cursor to see what the
 * clock or the mouse changed.
 */
#include "features/home/widgets/recipe/widgets/coffee_loading_widget.h"

#include "app/shared/kit_harness.h"
#include "support/fake_clock.h"
#include "support/settle_events.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class CoffeeLoadingWidgetTest : public ::testing::Test {
protected:
    CoffeeLoadingWidgetTest() : window({600, 400}) {
        window.layout->setContentsMargins(0, 0, 0, 0);
        coffee = window.add(new CoffeeLoadingWidget(nullptr, clock));
    }

    // Declared before the window, since members are destroyed in reverse order and the clock has
    // to outlive what uses it.
    FakeClock clock;
    KitHarness window;
    CoffeeLoadingWidget* coffee = nullptr;
};

TEST_F(CoffeeLoadingWidgetTest, MovesOnlyWhileItCanBeSeen) {
    EXPECT_FALSE(coffee->isAnimating()) << "not shown yet";
    window.root->show();
    settleEvents();
    EXPECT_TRUE(coffee->isAnimating());
    const QList<QPointF> before = coffee->beanCenters();
    clock.advance(500ms);
    EXPECT_NE(coffee->beanCenters(), before) << "the beans drift";
    window.snap(QStringLiteral("recipe_coffee_loading"));

    coffee->hide();
    settleEvents();
    EXPECT_FALSE(coffee->isAnimating()) << "a hidden animation takes no frames";
    const QList<QPointF> hidden = coffee->beanCenters();
    clock.advance(500ms);
    EXPECT_EQ(coffee->beanCenters(), hidden);
    coffee->show();
    settleEvents();
    EXPECT_TRUE(coffee->isAnimating());
}

TEST_F(CoffeeLoadingWidgetTest, AClickedBeanPopsAndComesBack) {
    window.root->show();
    settleEvents();
    const QList<QPointF> beans = coffee->beanCenters();
    ASSERT_EQ(beans.size(), CoffeeLoadingWidget::kBeanCount);
    QTest::mouseClick(coffee, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(coffee->poppedBeans(), 0) << "a click beside every bean pops none";
    // Takes the first bean whose centre lies at least ten pixels inside the widget, so that the
    // click surely lands on the widget.
    const auto inside = std::find_if(beans.begin(), beans.end(), [&](const QPointF& bean) {
        return coffee->rect().adjusted(10, 10, -10, -10).contains(bean.toPoint());
    });
    ASSERT_NE(inside, beans.end());
    QTest::mouseClick(coffee, Qt::LeftButton, {}, inside->toPoint());
    EXPECT_EQ(coffee->poppedBeans(), 1);
    EXPECT_EQ(coffee->beanCenters().size(), CoffeeLoadingWidget::kBeanCount - 1);
    clock.advance(CoffeeLoadingWidget::kRespawn + 100ms);
    EXPECT_EQ(coffee->beanCenters().size(), CoffeeLoadingWidget::kBeanCount);
}

TEST_F(CoffeeLoadingWidgetTest, ShowsThePointingHandOnlyOverABean) {
    window.root->show();
    settleEvents();
    const QPointF bean = coffee->beanCenters().first();
    QTest::mouseMove(coffee, bean.toPoint());
    // The attribute tells that the widget has a cursor of its own; cursor() alone could return one
    // inherited from a parent.
    EXPECT_TRUE(coffee->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(coffee->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(coffee, QPoint(2, 2));
    EXPECT_FALSE(coffee->testAttribute(Qt::WA_SetCursor)) << "beside every bean the widget is no button";
    QTest::mouseMove(coffee, bean.toPoint());
    // No mouse move follows this click, so the pop itself has to take the hand cursor away.
    QTest::mouseClick(coffee, Qt::LeftButton, {}, bean.toPoint());
    EXPECT_EQ(coffee->poppedBeans(), 1);
    EXPECT_FALSE(coffee->testAttribute(Qt::WA_SetCursor)) << "the popped bean is gone from under the pointer";
}

}  // namespace
