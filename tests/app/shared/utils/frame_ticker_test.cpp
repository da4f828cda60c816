/*
 * Lets a FrameTicker run for 400 ms of fake time and compares the moments it ticks with a table.
 * The rows vary the frame length and the start time, which together decide whether ticks fall on
 * the shared grid or count from the start.
 */
#include "shared/utils/frame_ticker.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;

struct GridCase {
    const char* name;
    std::chrono::milliseconds frame;
    std::chrono::milliseconds startedAt;
    std::vector<long long> ticks;
};

class FrameTickerOnTheGrid : public ::testing::TestWithParam<GridCase> {};

// Tickers whose frame is a whole number of the grid's tick on the grid's frames, wherever they started,
// so they wake the app together; others keep their own frame from their start.
TEST_P(FrameTickerOnTheGrid, TicksAtTheseTimes) {
    FakeClock clock;
    clock.advance(GetParam().startedAt);
    std::vector<long long> ticks;
    FrameTicker ticker(
        clock,
        [&](std::chrono::milliseconds, std::chrono::milliseconds) {
            // Records the clock's own time, not the durations passed in, so the row lists absolute
            // times.
            ticks.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(clock.monotonic()).count());
        },
        GetParam().frame);
    ticker.start();
    for (int step = 0; step < 40; ++step) {
        clock.advance(10ms);
    }
    EXPECT_EQ(ticks, GetParam().ticks);
}

// A start at 30 with the grid's frame ticks first at 50, after only 20 ms; four grid frames from
// 230 give 400 and 600, before the run ends at 630. Off the grid, 70 ms from 30 gives 100, 170 and
// so on to 380, as 450 lies past the end at 430.
INSTANTIATE_TEST_SUITE_P(
    Frames, FrameTickerOnTheGrid,
    ::testing::Values(
        GridCase{"grid", FrameTicker::kGridFrame, 30ms, {50, 100, 150, 200, 250, 300, 350, 400}},
        GridCase{"two_grid_frames", 2 * FrameTicker::kGridFrame, 30ms, {100, 200, 300, 400}},
        GridCase{"four_grid_frames", 4 * FrameTicker::kGridFrame, 230ms, {400, 600}},
        GridCase{"off_the_grid", 70ms, 30ms, {100, 170, 240, 310, 380}},
        GridCase{
            "shorter_than_the_grid", FrameTicker::kFrame, 0ms, {16,  32,  48,  64,  80,  96,  112, 128, 144,
                                                                160, 176, 192, 208, 224, 240, 256, 272, 288,
                                                                304, 320, 336, 352, 368, 384, 400}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
