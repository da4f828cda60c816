/*
 * Provides the shared real clock, created on first use, and the awaitable sleep.
 */
#include "platform/time/clock.h"

#include "platform/time/system_clock.h"

Clock& Clock::system() {
    static SystemClock clock;
    return clock;
}

Clock::SleepAwaiter Clock::sleep(std::chrono::milliseconds delay) {
    return SleepAwaiter(*this, delay);
}
