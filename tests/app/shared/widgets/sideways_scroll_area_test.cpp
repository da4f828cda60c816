/*
 * Checks that wheel input over a row wider than its area moves the row sideways and that the event
 * is accepted. A second test pins the bare look: no frame, no visible bars, no filled background.
 * Hidden bars still hold a range and a value, which is how the wheel test reads the position.
 */
#include "shared/widgets/sideways_scroll_area.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

struct SidewaysWheelCase {
    const char* name;
    QPoint angleDelta;
    int expectedOffset;
};

class SidewaysWheel : public ::testing::TestWithParam<SidewaysWheelCase> {};

TEST_P(SidewaysWheel, MovesTheRowSidewaysAndKeepsTheEvent) {
    SidewaysScrollArea area;
    auto* row = new QWidget;
    row->setMinimumSize(2000, 40);
    area.setWidget(row);
    area.resize(300, 60);
    area.show();
    // Lets the layout run, since the bar has no useful range before it.
    QCoreApplication::processEvents();
    QScrollBar* bar = area.horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 400);
    // Starts away from both ends, so a step of 120 either way is not clamped.
    bar->setValue(200);

    const QPointF inside(10, 10);
    QWheelEvent wheel(inside, area.viewport()->mapToGlobal(inside), QPoint(), GetParam().angleDelta,
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(area.viewport(), &wheel);

    EXPECT_EQ(bar->value(), 200 + GetParam().expectedOffset);
    EXPECT_EQ(area.verticalScrollBar()->value(), 0);
    EXPECT_TRUE(wheel.isAccepted());
}

// The offset is the negated delta: {0, -120} moves the bar from 200 to 320. For {60, -120} the
// horizontal 60 wins over the larger vertical part, and the bar goes to 140.
INSTANTIATE_TEST_SUITE_P(
    Deltas, SidewaysWheel,
    ::testing::Values(SidewaysWheelCase{"wheel_down_scrolls_right", {0, -120}, 120},
                      SidewaysWheelCase{"wheel_up_scrolls_left", {0, 120}, -120},
                      SidewaysWheelCase{"tilt_right", {-120, 0}, 120},
                      // A touchpad reports both; the sideways part is the user's intent.
                      SidewaysWheelCase{"diagonal_takes_the_sideways_part", {60, -120}, -60}),
    [](const ::testing::TestParamInfo<SidewaysWheelCase>& info) { return std::string(info.param.name); });

TEST(SidewaysScrollAreaTest, ShowsNoFrameNorBars) {
    SidewaysScrollArea area;
    EXPECT_EQ(area.frameShape(), QFrame::NoFrame);
    EXPECT_TRUE(area.widgetResizable());
    EXPECT_EQ(area.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(area.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(area.viewport()->autoFillBackground());
}

}  // namespace
