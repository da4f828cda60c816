/*
 * Checks a tab bar whose pill marks the selected tab. The selection is shared with a
 * TabController: taps and keys on the buttons change it, and a change made on the controller moves
 * the pill, so the tests drive both ends. The pill's place is an alignment between -1 and 1 that
 * slides for 300 ms on a FakeClock. Other tests cover when the glass settings are remade and how
 * keyboard focus follows the selection.
 */
#include "app/shared/kit_harness.h"
#include "shared/widgets/custom_tab_bar.h"
#include "shared/widgets/tab_controller.h"
#include "support/fake_clock.h"

#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace std::chrono_literals;

namespace {

struct AlignmentCase {
    const char* name;
    int index;
    int count;
    double alignment;
};

class PillAlignment : public ::testing::TestWithParam<AlignmentCase> {};

TEST_P(PillAlignment, SpreadsTheTabsFromStartToEnd) {
    // The expected values follow -1 + 2 * index / (count - 1): index 1 of 5 gives -1 + 2 / 4 =
    // -0.5. A single tab would make that 0 / 0, so it is fixed at -1, and index 4 of 3 is held at
    // the end, 1.
    const double alignment = CustomTabBar::computeAlignment(GetParam().index, GetParam().count);
    ASSERT_TRUE(std::isfinite(alignment));
    EXPECT_DOUBLE_EQ(alignment, GetParam().alignment);
}

INSTANTIATE_TEST_SUITE_P(
    Tabs, PillAlignment,
    ::testing::Values(AlignmentCase{"first_of_three", 0, 3, -1}, AlignmentCase{"middle_of_three", 1, 3, 0},
                      AlignmentCase{"last_of_three", 2, 3, 1}, AlignmentCase{"second_of_five", 1, 5, -0.5},
                      AlignmentCase{"last_of_two", 1, 2, 1}, AlignmentCase{"single_tab", 0, 1, -1},
                      AlignmentCase{"past_the_end_clamped", 4, 3, 1}),
    [](const ::testing::TestParamInfo<AlignmentCase>& info) { return std::string(info.param.name); });

class CustomTabBarTest : public ::testing::Test {
protected:
    // Creates the controller with one entry per label, then the bar on top of it. Call it once per
    // test: a second call replaces the controller and destroys the one the first bar was given.
    CustomTabBar* bar(QStringList labels, int initial = 0) {
        controller = std::make_unique<TabController>(int(labels.size()), initial);
        auto* widget = harness.add(new CustomTabBar(controller.get(), std::move(labels), nullptr, clock));
        harness.layout->addStretch();
        harness.root->show();
        return widget;
    }

    // Comes before the harness so that it is destroyed later and is still there while the mounted
    // bar is torn down.
    FakeClock clock;
    KitHarness harness{{600, 200}};
    std::unique_ptr<TabController> controller;
};

TEST_F(CustomTabBarTest, ASingleTabFillsTheInnerWidthAtTheStart) {
    CustomTabBar* tabs = bar({QStringLiteral("Ask")});
    harness.snap(QStringLiteral("tab_bar_single"));
    EXPECT_DOUBLE_EQ(tabs->pillAlignment(), -1);
    // With one tab the pill's share is the whole inner area, so the two rectangles are equal.
    EXPECT_EQ(tabs->pillRect(), tabs->pillArea());
}

TEST_F(CustomTabBarTest, ThreeTabsShareTheWidthAndThePillTakesAThird) {
    CustomTabBar* tabs = bar({QStringLiteral("Ask"), QStringLiteral("Imagine"), QStringLiteral("Write")}, 1);
    harness.snap(QStringLiteral("tab_bar_three"));
    EXPECT_EQ(tabs->height(), 53);
    const QRectF area = tabs->pillArea();
    const QRectF pill = tabs->pillRect();
    EXPECT_DOUBLE_EQ(pill.width(), area.width() / 3);
    EXPECT_DOUBLE_EQ(pill.center().x(), area.center().x()) << "index 1 of 3 sits in the middle";
    EXPECT_NEAR(tabs->glassRect().center().x(), tabs->width() / 2.0, 1) << "the bar is centred";
    const int share = tabs->tabButton(0)->width();
    EXPECT_EQ(tabs->tabButton(1)->width(), share);
    EXPECT_EQ(tabs->tabButton(2)->width(), share);
    // Ties the painted pill to the button layout: its left edge must meet that of tab 1, or the
    // highlight would sit beside the label.
    EXPECT_DOUBLE_EQ(pill.left(), tabs->tabButton(1)->mapTo(tabs, QPoint(0, 0)).x());
    // An equal share must still be wide enough for the longest label in its own font.
    EXPECT_GE(share, QFontMetrics(tabs->tabButton(1)->font()).horizontalAdvance(QStringLiteral("Imagine")));
}

TEST_F(CustomTabBarTest, ATapSelectsTheTabAndTheControllerFollows) {
    CustomTabBar* tabs = bar({QStringLiteral("Ask"), QStringLiteral("Imagine"), QStringLiteral("Write")});
    QSignalSpy changes(controller.get(), &TabController::indexChanged);
    QTest::mouseClick(tabs->tabButton(2), Qt::LeftButton);
    EXPECT_EQ(tabs->selectedIndex(), 2);
    EXPECT_EQ(controller->index(), 2);
    // The clock hasn't moved since the tap, so the pill is still on its way and its target is
    // checked instead of its position.
    EXPECT_DOUBLE_EQ(tabs->pillTargetAlignment(), 1);
    QTest::mouseClick(tabs->tabButton(2), Qt::LeftButton);
    EXPECT_EQ(changes.size(), 1) << "a tap on the selected tab does nothing";
    // The blank margin of a button takes the tap too.
    QTest::mouseClick(tabs->tabButton(0), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(controller->index(), 0);
}

TEST_F(CustomTabBarTest, AChangeFromElsewhereSlidesThePillIn300Ms) {
    CustomTabBar* tabs = bar({QStringLiteral("Ask"), QStringLiteral("Imagine"), QStringLiteral("Write")});
    controller->animateTo(2);
    EXPECT_EQ(tabs->selectedIndex(), 2);
    EXPECT_DOUBLE_EQ(tabs->pillAlignment(), -1) << "the slide starts where the pill was";
    clock.advance(150ms);
    EXPECT_GT(tabs->pillAlignment(), -1);
    EXPECT_LT(tabs->pillAlignment(), 1);
    // 150 + 160 = 310 ms, just past the 300 ms slide, so the pill must have arrived exactly and
    // asked for no more frames.
    clock.advance(160ms);
    EXPECT_DOUBLE_EQ(tabs->pillAlignment(), 1);
    EXPECT_EQ(clock.pendingCalls(), 0u) << "no frames once the pill has arrived";
}

TEST_F(CustomTabBarTest, ANewChangeMidSlideStartsFromThePresentPosition) {
    CustomTabBar* tabs = bar({QStringLiteral("Ask"), QStringLiteral("Imagine"), QStringLiteral("Write")});
    controller->animateTo(2);
    clock.advance(96ms);
    const double midway = tabs->pillAlignment();
    ASSERT_GT(midway, -1);
    ASSERT_LT(midway, 1);
    // Turns back to the middle tab during the slide. The pill has to go on from where it is, since
    // starting again from -1 or 1 would show as a jump.
    controller->animateTo(1);
    EXPECT_DOUBLE_EQ(tabs->pillAlignment(), midway);
    EXPECT_DOUBLE_EQ(tabs->pillTargetAlignment(), 0);
    // The new slide gets its own 300 ms, counted from the second change and not from the first.
    clock.advance(310ms);
    EXPECT_DOUBLE_EQ(tabs->pillAlignment(), 0);
}

TEST_F(CustomTabBarTest, GlassSettingsAreRemadeOnlyForANewSurfaceColour) {
    CustomTabBar* tabs = bar({QStringLiteral("Ask"), QStringLiteral("Write")});
    ASSERT_TRUE(tabs->glassSettings().has_value());
    EXPECT_EQ(tabs->glassSettingsMade(), 1);
    const QColor surface = ZunoTheme::darkThemeData().colorScheme.surface;
    // rgb() leaves out the alpha, so the surface colour and its 0.6 opacity are checked
    // separately.
    EXPECT_EQ(tabs->glassSettings()->glassColor.rgb(), surface.rgb());
    EXPECT_NEAR(tabs->glassSettings()->glassColor.alphaF(), 0.6, 0.01);
    EXPECT_DOUBLE_EQ(tabs->glassSettings()->refractiveIndex, 1.21);

    ZunoThemeData sameSurface = ZunoTheme::darkThemeData();
    // Only the primary colour changes, so the theme is new but the surface is the same and the
    // settings made earlier must be kept.
    sameSurface.colorScheme.primary = QColor(0xeeeeee);
    harness.themeScope->setTheme(sameSurface);
    // repaint() paints at once instead of queueing an update, so settings remade while painting
    // would already be in the count below.
    tabs->repaint();
    EXPECT_EQ(tabs->glassSettingsMade(), 1);

    ZunoThemeData otherSurface = ZunoTheme::darkThemeData();
    otherSurface.colorScheme.surface = QColor(0x202020);
    harness.themeScope->setTheme(otherSurface);
    tabs->repaint();
    EXPECT_EQ(tabs->glassSettingsMade(), 2);
    EXPECT_EQ(tabs->glassSettings()->glassColor.rgb(), QColor(0x202020).rgb());
}

// The keyboard's way through the tab list: which tab a key on the focused tab selects.
struct TabKeyCase {
    const char* name;
    int from;
    Qt::Key key;
    int selected;
};

// The fixture already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class TabListKeys : public CustomTabBarTest, public ::testing::WithParamInterface<TabKeyCase> {};

TEST_P(TabListKeys, SelectAndFocusTheTabTheyReachTheOnlyTabStop) {
    CustomTabBar* tabs =
        bar({QStringLiteral("Ask"), QStringLiteral("Imagine"), QStringLiteral("Write")}, GetParam().from);
    // A widget reports focus only while its window is the active one, so the window is activated
    // before the focus is set and checked.
    harness.root->activateWindow();
    QApplication::setActiveWindow(harness.root.get());
    tabs->tabButton(GetParam().from)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tabs->tabButton(GetParam().from), GetParam().key);

    const int selected = GetParam().selected;
    EXPECT_EQ(controller->index(), selected);
    EXPECT_TRUE(tabs->tabButton(selected)->hasFocus()) << "the keyboard stays with the selected tab";
    // Exactly one tab may be reachable with Tab, and it is the one announced as selected. The loop
    // also checks that the other tabs have given up both roles.
    for (int index = 0; index < 3; ++index) {
        QWidget* tab = tabs->tabButton(index);
        EXPECT_EQ(tab->focusPolicy() == Qt::TabFocus, index == selected) << "tab " << index;
        EXPECT_EQ(QAccessible::queryAccessibleInterface(tab)->state().selected, index == selected)
            << "tab " << index;
    }
}

// Left and Right wrap round: Right from tab 2 reaches 0, and Left from tab 0 reaches 2. The letter
// case expects the selection, the focus and the Tab stop to stay on tab 1.
INSTANTIATE_TEST_SUITE_P(Tabs, TabListKeys,
                         ::testing::Values(TabKeyCase{"right_to_the_next", 0, Qt::Key_Right, 1},
                                           TabKeyCase{"left_to_the_previous", 2, Qt::Key_Left, 1},
                                           TabKeyCase{"right_round_from_the_last", 2, Qt::Key_Right, 0},
                                           TabKeyCase{"left_round_from_the_first", 0, Qt::Key_Left, 2},
                                           TabKeyCase{"down_as_right", 1, Qt::Key_Down, 2},
                                           TabKeyCase{"home_to_the_first", 2, Qt::Key_Home, 0},
                                           TabKeyCase{"end_to_the_last", 0, Qt::Key_End, 2},
                                           TabKeyCase{"a_letter_selects_nothing", 1, Qt::Key_A, 1}),
                         [](const ::testing::TestParamInfo<TabKeyCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CustomTabBarTest, ATapOnAnotherTabTakesTheKeyboardWithTheSelection) {
    CustomTabBar* tabs = bar({QStringLiteral("Ask"), QStringLiteral("Imagine"), QStringLiteral("Write")});
    harness.root->activateWindow();
    QApplication::setActiveWindow(harness.root.get());
    // The focus starts on tab 0, which stops being a Tab stop once tab 2 is selected, so the tap
    // has to move the focus as well.
    tabs->tabButton(0)->setFocus(Qt::TabFocusReason);
    QTest::mouseClick(tabs->tabButton(2), Qt::LeftButton);
    EXPECT_TRUE(tabs->tabButton(2)->hasFocus()) << "the keyboard was left on a tab that is no Tab stop";
}

}  // namespace
