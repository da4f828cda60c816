#pragma once

#include "shared/utils/frame_ticker.h"

#include <chrono>
#include <functional>

class Clock;

/// A value that runs between 0 and 1 over a fixed duration on a clock, forwards or backwards from
/// wherever it stands, like the controller of a grow-and-fade transition. `onTick` sees every new value;
/// the `done` of a run is called once when it reaches its end, and not when another run replaces it.
class TransitionController {
public:
    TransitionController(Clock& clock, std::chrono::milliseconds duration,
                         std::function<void(double)> onTick);

    void forward(std::function<void()> done = {});
    void reverse(std::function<void()> done = {});
    /// Stops where it stands; no `done` is called.
    void stop();

    double value() const { return m_value; }
    bool isAnimating() const { return m_ticker.isRunning(); }
    /// Whether the last run started goes forwards.
    bool isForward() const { return m_forward; }

private:
    void run(bool forward, std::function<void()> done);
    void frame(std::chrono::milliseconds elapsed);

    std::chrono::milliseconds m_duration;
    std::function<void(double)> m_onTick;
    std::function<void()> m_done;
    double m_value = 0;
    double m_from = 0;
    bool m_forward = false;
    FrameTicker m_ticker;
};
