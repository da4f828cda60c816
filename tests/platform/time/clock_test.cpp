/*
 * Drives the system clock through a running Qt event loop to check delayed calls, the handles that
 * cancel them, coroutine sleeps and monotonic readings. Scheduled calls write to a trace or
 * counter on the test's stack, and the test turns the event loop for up to five seconds until the
 * expected state appears. Handles are kept in variables because resetting one cancels its waiting
 * call.
 */
#include "platform/time/clock.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The clock and trace are held by reference across the suspension, so both must outlive the task;
// the mark is taken by value.
QCoro::Task<QString> sleepThenAppend(Clock& clock, std::chrono::milliseconds delay, QString& trace,
                                     QString mark) {
    co_await clock.sleep(delay);
    trace += mark;
    co_return trace;
}

TEST(SystemClock, RunsScheduledCallsInDueOrderAndSkipsCancelledOnes) {
    Clock& clock = Clock::system();
    QString trace;
    const auto late = clock.schedule(std::chrono::milliseconds(30), [&trace] { trace += u'c'; });
    const auto early = clock.schedule(std::chrono::milliseconds(0), [&trace] { trace += u'a'; });
    auto cancelled = clock.schedule(std::chrono::milliseconds(10), [&trace] { trace += u'x'; });
    cancelled.reset();

    EXPECT_TRUE(trace.isEmpty()) << "a scheduled call never runs inside schedule()";
    EXPECT_TRUE(QTest::qWaitFor([&trace] { return trace.size() == 2; }, 5000));
    // The trace reaches size 2 with "ax" too if the cancelled call runs, so this extra wait and
    // the exact comparison catch both a wrong and a surplus call.
    QTest::qWait(20);
    EXPECT_EQ(trace, QStringLiteral("ac"));
}

TEST(SystemClock, ACallMayCancelItselfWhileRunning) {
    Clock& clock = Clock::system();
    std::unique_ptr<ScheduledCall> call;
    int runs = 0;
    call = clock.schedule(std::chrono::milliseconds(0), [&] {
        ++runs;
        // Destroys the handle from inside its own callback; the handle is already assigned,
        // because the callback waits for the event loop.
        call.reset();
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs == 1; }, 5000));
    EXPECT_EQ(call, nullptr);
}

// A ticker's way: each run schedules the next call, then lets go of the handle of the one that ran.
// Qt gives the freed timer id to the new call; the old handle must not cancel it.
TEST(SystemClock, AHandleOfACallThatRanCancelsNoLaterCall) {
    Clock& clock = Clock::system();
    std::unique_ptr<ScheduledCall> next;
    int runs = 0;
    std::function<void()> tick = [&] {
        ++runs;
        // Runs 1 to 4 schedule a successor and run 5 stops. The assignment destroys the old handle
        // after the new call exists, so a wrong cancel would leave the count below 5.
        if (runs < 5) {
            next = clock.schedule(std::chrono::milliseconds(1), tick);
        }
    };
    next = clock.schedule(std::chrono::milliseconds(1), tick);
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs == 5; }, 5000)) << runs << " runs";
}

TEST(SystemClock, SleepWaitsAtLeastTheDelay) {
    QString trace;
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(QCoro::waitFor(sleepThenAppend(Clock::system(), std::chrono::milliseconds(20), trace,
                                             QStringLiteral("done"))),
              QStringLiteral("done"));
    EXPECT_GE(elapsed.elapsed(), 19);
}

TEST(SystemClock, MonotonicReadingsNeverGoBack) {
    const auto first = Clock::system().monotonic();
    EXPECT_LE(first, Clock::system().monotonic());
}

}  // namespace
