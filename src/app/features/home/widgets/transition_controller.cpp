/*
 * Moves a value between 0 and 1 with one ticker for both directions: a run notes where the value
 * stands, and each tick works the value out from that start and the elapsed time, then reports it.
 */
#include "features/home/widgets/transition_controller.h"

#include <algorithm>
#include <utility>

TransitionController::TransitionController(Clock& clock, std::chrono::milliseconds duration,
                                           std::function<void(double)> onTick)
    : m_duration(duration),
      m_onTick(std::move(onTick)),
      m_ticker(clock,
               [this](std::chrono::milliseconds elapsed, std::chrono::milliseconds) { frame(elapsed); }) {}

void TransitionController::forward(std::function<void()> done) {
    run(true, std::move(done));
}

void TransitionController::reverse(std::function<void()> done) {
    run(false, std::move(done));
}

void TransitionController::stop() {
    m_ticker.stop();
    m_done = {};
}

void TransitionController::run(bool forward, std::function<void()> done) {
    m_forward = forward;
    m_from = m_value;
    m_done = std::move(done);
    m_ticker.start();
}

void TransitionController::frame(std::chrono::milliseconds elapsed) {
    // With a zero duration the first frame ends the run. Forwards from 0.4 over 200 ms, the value
    // is 0.9 after 100 ms and clamps to 1 from 120 ms on.
    const double step = m_duration.count() > 0 ? double(elapsed.count()) / double(m_duration.count()) : 1.0;
    m_value = std::clamp(m_forward ? m_from + step : m_from - step, 0.0, 1.0);
    const bool finished = m_forward ? m_value >= 1.0 : m_value <= 0.0;
    if (finished) {
        m_ticker.stop();
    }
    m_onTick(m_value);
    if (finished) {
        // Last: the callback may delete the owner of this controller.
        if (std::function<void()> done = std::exchange(m_done, {})) {
            done();
        }
    }
}
