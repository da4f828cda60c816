#pragma once

#include "platform/time/clock.h"

/// The real clock: system time, a steady clock and Qt timers.
class SystemClock final : public Clock {
public:
    Timestamp now() const override;
    std::chrono::microseconds monotonic() const override;
    std::unique_ptr<ScheduledCall> schedule(std::chrono::milliseconds delay,
                                            std::function<void()> action) override;
};
