#pragma once

#include "platform/time/clock.h"

#include <functional>
#include <memory>

/// Holds back an action until calls have paused for Durations::kDebounce. Each owner keeps its own, so
/// one screen's call never cancels another screen's pending action.
class Debauncer {
public:
    explicit Debauncer(Clock& clock = Clock::system());

    /// Replaces the pending action, if any, by `action` and runs it once the pause has passed without
    /// another call. Destroying the debouncer drops the pending action.
    void debounce(std::function<void()> action);
    /// Drops the pending action, if any.
    void cancel();

private:
    Clock& m_clock;
    std::unique_ptr<ScheduledCall> m_pending;
};
