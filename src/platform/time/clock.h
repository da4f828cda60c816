#pragma once

#include "platform/time/timestamp.h"

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>

/// A call waiting on a clock; destroying the handle cancels it.
class ScheduledCall {
public:
    virtual ~ScheduledCall() = default;
};

/// Where logic reads the time and waits, so tests can drive time by hand instead of sleeping.
class Clock {
public:
    class SleepAwaiter;

    virtual ~Clock() = default;

    /// The process-wide real clock.
    static Clock& system();

    /// The wall-clock time.
    virtual Timestamp now() const = 0;
    /// A monotonic reading; only differences between two readings mean something.
    virtual std::chrono::microseconds monotonic() const = 0;
    /// Runs `action` once on the calling thread's event loop after `delay`, while the handle lives.
    [[nodiscard]] virtual std::unique_ptr<ScheduledCall> schedule(std::chrono::milliseconds delay,
                                                                  std::function<void()> action) = 0;

    /// `co_await clock.sleep(delay)` resumes the coroutine after `delay`.
    SleepAwaiter sleep(std::chrono::milliseconds delay);
};

class Clock::SleepAwaiter {
public:
    SleepAwaiter(Clock& clock, std::chrono::milliseconds delay) : m_clock(clock), m_delay(delay) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        m_call = m_clock.schedule(m_delay, [waiting] { waiting.resume(); });
    }
    void await_resume() noexcept {}

private:
    Clock& m_clock;
    std::chrono::milliseconds m_delay;
    // Lives in the waiting coroutine's frame: if that frame goes away, the wake-up goes with it.
    std::unique_ptr<ScheduledCall> m_call;
};
