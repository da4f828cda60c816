/*
 * Drives a CapsLockMonitor by hand on a fake clock and checks how it sorts presses into taps and
 * holds. The fixture's callbacks append one word or phrase per event to a shared list, so a test
 * can assert both which events came and in what order. Tests move time with clock.advance, which
 * lets them probe the 200 ms threshold to the millisecond.
 */
#include "host/general/caps_lock_monitor.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class CapsLockGesture : public ::testing::Test {
protected:
    CapsLockGesture() {
        monitor.setOnTap([this] { events.push_back("tap"); });
        monitor.setOnHoldStart([this] { events.push_back("hold start"); });
        monitor.setOnHoldEnd([this] { events.push_back("hold end"); });
    }

    FakeClock clock;
    // Built from the clock, so it has to be declared after it: members are constructed in this
    // order.
    CapsLockMonitor monitor{clock};
    std::vector<std::string> events;
};

TEST_F(CapsLockGesture, AShortPressIsOneTapAtTheRelease) {
    monitor.handleCapsLock(true);
    clock.advance(100ms);
    EXPECT_TRUE(events.empty());
    monitor.handleCapsLock(false);
    EXPECT_EQ(events, std::vector<std::string>{"tap"});
    clock.advance(1s);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(CapsLockGesture, APressOfTheThresholdIsAHoldEndedByTheRelease) {
    monitor.handleCapsLock(true);
    clock.advance(199ms);
    EXPECT_TRUE(events.empty());
    // 199 ms is still undecided and 199 + 1 = 200 ms is already a hold, so the threshold itself
    // counts as one.
    clock.advance(1ms);
    EXPECT_EQ(events, std::vector<std::string>{"hold start"});
    clock.advance(2s);
    monitor.handleCapsLock(false);
    EXPECT_EQ(events, (std::vector<std::string>{"hold start", "hold end"}));
}

TEST_F(CapsLockGesture, RepeatedPressesStartOneTimer) {
    monitor.handleCapsLock(true);
    clock.advance(150ms);
    monitor.handleCapsLock(true);
    EXPECT_EQ(clock.pendingCalls(), 1u);
    // The threshold counts from the first press, not from the repeat.
    clock.advance(50ms);
    // At 150 + 50 = 200 ms the hold has begun; one more repeat must not add a second "hold start".
    monitor.handleCapsLock(true);
    monitor.handleCapsLock(false);
    EXPECT_EQ(events, (std::vector<std::string>{"hold start", "hold end"}));
}

TEST_F(CapsLockGesture, AReleaseWithoutAPressDoesNothing) {
    monitor.handleCapsLock(false);
    clock.advance(1s);
    EXPECT_TRUE(events.empty());
    // The next press is a fresh gesture.
    monitor.handleCapsLock(true);
    monitor.handleCapsLock(false);
    EXPECT_EQ(events, std::vector<std::string>{"tap"});
}

TEST_F(CapsLockGesture, RunsWithoutCallbacks) {
    CapsLockMonitor silent(clock);
    silent.handleCapsLock(true);
    clock.advance(300ms);
    silent.handleCapsLock(false);
    silent.handleCapsLock(true);
    silent.handleCapsLock(false);
    // The last press was released at once, so its timer must have been cancelled and not left to
    // run.
    EXPECT_EQ(clock.pendingCalls(), 0u);
}

}  // namespace
