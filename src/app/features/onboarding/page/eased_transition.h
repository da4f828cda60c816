#pragma once

#include "platform/time/clock.h"

#include <chrono>
#include <functional>
#include <memory>

/// A value carried from where it is to a target over a fixed time on a clock, eased in and out
/// (cubic 0.42, 0, 0.58, 1), reporting every frame and the end exactly when the time is up; between runs
/// nothing is scheduled.
class EasedTransition {
public:
    EasedTransition(Clock& clock, std::chrono::milliseconds duration, std::function<void(double)> onValue,
                    double value = 0);

    /// Moves from the current value to `target`; a run under way turns there from where it is.
    void animateTo(double target);
    /// Stops any run and holds `value`.
    void jumpTo(double value);
    /// The time of the next run.
    void setDuration(std::chrono::milliseconds duration) { m_duration = duration; }
    double value() const { return m_value; }
    double target() const { return m_to; }
    bool isRunning() const { return m_next != nullptr; }

    /// The eased share of the way after `progress` (0 … 1) of the time.
    static double easeInOut(double progress);

private:
    void frame();

    Clock& m_clock;
    std::chrono::milliseconds m_duration;
    std::function<void(double)> m_onValue;
    double m_value;
    double m_from;
    double m_to;
    std::chrono::microseconds m_startedAt{0};
    std::unique_ptr<ScheduledCall> m_next;
};
