#pragma once

#include "platform/time/clock.h"
#include "shared/utils/frame_grid.h"

#include <chrono>
#include <functional>
#include <memory>

/// Calls `onFrame` once per frame (16 ms, or the slower rate a looping animation needs) on a clock while
/// it runs, with the time since `start` and since the previous frame, so animations follow an injected
/// clock and tests drive them by advancing it.
class FrameTicker {
public:
    static constexpr std::chrono::milliseconds kFrame{16};

    /// A ticker with this frame ticks as FrameGrid moves to its next frame, so that all such tickers wake
    /// the app and repaint together, once per frame of the grid. One whose frame is a whole number of the
    /// grid's frames ticks on every such one (a 100 ms ticker on every second frame of the grid), with the
    /// others that tick then.
    static constexpr std::chrono::milliseconds kGridFrame = FrameGrid::kFrame;

    using FrameCallback =
        std::function<void(std::chrono::milliseconds elapsed, std::chrono::milliseconds sinceLast)>;

    FrameTicker(Clock& clock, FrameCallback onFrame, std::chrono::milliseconds frame = kFrame);

    /// Starts counting from zero; a running ticker restarts.
    void start();
    /// No more frames; may be called from inside `onFrame`.
    void stop();
    /// The time between frames from now on; after a change, a running ticker's next frame comes one new
    /// frame from now.
    void setFrame(std::chrono::milliseconds frame);
    bool isRunning() const { return m_next != nullptr; }
    /// The time since `start`, zero when stopped.
    std::chrono::milliseconds elapsed() const;

private:
    void scheduleNext();
    void frame();

    Clock& m_clock;
    FrameCallback m_onFrame;
    std::chrono::milliseconds m_frame;
    std::unique_ptr<ScheduledCall> m_next;
    std::chrono::microseconds m_startedAt{0};
    std::chrono::microseconds m_lastFrameAt{0};
};
