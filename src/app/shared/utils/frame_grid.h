#pragma once

#include <chrono>

/// The frames of the app's slow looping animations, counted on one steady clock from one origin. A
/// looping animation that repaints only when the grid moves to its next frame repaints in the same turn
/// of the event loop as every other one on the grid, so that the window paints and shows them in one pass
/// instead of one pass each.
namespace FrameGrid {

constexpr std::chrono::milliseconds kFrame{50};

/// The number of the grid's current frame.
inline long long currentFrame() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch()) /
           kFrame;
}

}  // namespace FrameGrid
