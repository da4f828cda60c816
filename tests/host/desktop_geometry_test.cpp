/*
 * Checks two pieces of screen arithmetic with tables of cases: which screen a rect belongs to, and
 * where a window of a given size goes inside the available area. The functions get plain rects and
 * sizes, so the results do not depend on the desktop the tests run on. Each case carries a name
 * that becomes part of the test's name, and the screen tests also check what is logged.
 */
#include "host/general/extensions/rect_extensions.h"
#include "host/general/window_placement.h"

#include "host/host_log_capture.h"

#include <gtest/gtest.h>

namespace {

// The expected value is an index into this case's own frames, so index 0 means the right screen
// where that one is listed first.
struct ScreenCase {
    const char* name;
    QRectF rect;
    QList<QRectF> frames;
    std::optional<qsizetype> expected;
};

std::string screenCaseName(const testing::TestParamInfo<ScreenCase>& info) {
    return info.param.name;
}

const QRectF kLeftScreen(0, 0, 1920, 1080);
// 56 pixels shorter than the left screen (1080 - 1024), which leaves a strip below it that no
// screen covers.
const QRectF kRightScreen(1920, 0, 1280, 1024);

class FindScreen : public testing::TestWithParam<ScreenCase> {};

TEST_P(FindScreen, TakesTheScreenShowingMostOfTheRect) {
    HostLogCapture log;
    EXPECT_EQ(findScreenIndex(GetParam().rect, GetParam().frames), GetParam().expected);
    // Falling back to the first frame is a normal answer, so nothing may be logged even when the
    // rect touches no screen.
    EXPECT_TRUE(log.lines().isEmpty());
}

// From x 1800 to 2200 the first screen shows 120 pixels and the second 280, so the answer is 1;
// from 1600 to 2000 it is 320 against 80. From 1820 to 2020 both show 100 and the list order
// decides. The rect at y 1030 starts below the right screen's end at 1024, overlaps neither and
// gets index 0.
INSTANTIATE_TEST_SUITE_P(
    Frames, FindScreen,
    testing::Values(
        ScreenCase{"mostly_on_the_second", QRectF(1800, 100, 400, 300), {kLeftScreen, kRightScreen}, 1},
        ScreenCase{"mostly_on_the_first", QRectF(1600, 100, 400, 300), {kLeftScreen, kRightScreen}, 0},
        ScreenCase{"tie_keeps_the_first", QRectF(1820, 100, 200, 300), {kLeftScreen, kRightScreen}, 0},
        ScreenCase{
            "tie_with_the_second_listed_first", QRectF(1820, 100, 200, 300), {kRightScreen, kLeftScreen}, 0},
        ScreenCase{
            "outside_all_gives_the_first", QRectF(-5000, -5000, 10, 10), {kRightScreen, kLeftScreen}, 0},
        ScreenCase{"below_the_short_screen", QRectF(2000, 1030, 100, 40), {kLeftScreen, kRightScreen}, 0}),
    screenCaseName);

TEST(FindScreenWithoutScreens, LogsTheRectAndGivesNone) {
    HostLogCapture log;
    EXPECT_EQ(findScreenIndex(QRectF(10, 20, 30, 40), {}), std::nullopt);
    // The text holds the file name and line of the log call, so moving that call within
    // rect_extensions.cpp breaks this test.
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral(
                               "[ERROR] [rect_extensions.cpp:21] findScreen() - Cannot find screen for rect: "
                               "(10, 20, 30, 40)")});
}

struct PlacementCase {
    const char* name;
    WindowPosition position;
    QRectF expected;
};

std::string placementCaseName(const testing::TestParamInfo<PlacementCase>& info) {
    return info.param.name;
}

// An available area that starts away from the origin, as beside a panel on the left and one on top.
const QRectF kAvailableArea(100, 50, 1600, 900);
const QSizeF kWindowSize(500, 300);

class PlacedFrame : public testing::TestWithParam<PlacementCase> {};

TEST_P(PlacedFrame, PlacesTheWindowInsideTheAvailableArea) {
    EXPECT_EQ(placedFrame(kAvailableArea, kWindowSize, GetParam().position), GetParam().expected);
}

// Placements keep 3 pixels from the edges they touch at the sides: 100 + 1600 - 500 - 3 = 1197 and
// 100 + 3 = 103. Edge and centered placements stretch to the full height of 900, while corners
// keep the height of 300 and a gap above or below, as in 50 + 900 - 300 - 3 = 647. Centered gives
// x = 100 + (1600 - 500) / 2 = 650.
INSTANTIATE_TEST_SUITE_P(
    Positions, PlacedFrame,
    testing::Values(PlacementCase{"right_edge", WindowPosition::rightEdge, QRectF(1197, 50, 500, 900)},
                    PlacementCase{"left_edge", WindowPosition::leftEdge, QRectF(103, 50, 500, 900)},
                    PlacementCase{"centered", WindowPosition::centered, QRectF(650, 50, 500, 900)},
                    PlacementCase{"top_right", WindowPosition::topRight, QRectF(1197, 53, 500, 300)},
                    PlacementCase{"top_left", WindowPosition::topLeft, QRectF(103, 53, 500, 300)},
                    PlacementCase{"bottom_right", WindowPosition::bottomRight, QRectF(1197, 647, 500, 300)},
                    PlacementCase{"bottom_left", WindowPosition::bottomLeft, QRectF(103, 647, 500, 300)}),
    placementCaseName);

// A window wider than the area keeps its width and its gap at the chosen edge, and runs out over
// the other. On the left it spans 103 to 2103, past the area's end at 1700; on the right it starts
// at 1700 - 3 - 2000 = -303.
TEST(PlacedFrameOfAWideWindow, IsNotClamped) {
    const QSizeF wide(2000, 300);
    const QRectF left = placedFrame(kAvailableArea, wide, WindowPosition::leftEdge);
    EXPECT_GT(left.right(), kAvailableArea.right());
    EXPECT_EQ(left.width(), 2000);
    const QRectF right = placedFrame(kAvailableArea, wide, WindowPosition::rightEdge);
    EXPECT_LT(right.left(), kAvailableArea.left());
    EXPECT_EQ(right, QRectF(-303, 50, 2000, 900));
}

}  // namespace
