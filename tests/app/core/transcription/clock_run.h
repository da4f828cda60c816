#pragma once

#include "support/fake_clock.h"
#include "support/task_outcome.h"

#include <QCoroTask>

#include <chrono>
#include <stdexcept>

// Runs `task` to its end, moving the fake clock on in steps of 50 ms while it waits on it.
template <typename T>
TaskOutcome<T> finishOnClock(FakeClock& clock, QCoro::Task<T> task) {
    TaskOutcome<T> outcome;
    bool done = false;
    const auto collect = [&]() -> QCoro::Task<> {
        outcome = co_await settleTask<T>(std::move(task));
        done = true;
    };
    const QCoro::Task<> collector = collect();
    for (int step = 0; step < 100000 && !done; ++step) {
        clock.advance(std::chrono::milliseconds(50));
    }
    if (!done) {
        throw std::logic_error("the task never finished");
    }
    return outcome;
}

inline std::exception_ptr finishOnClock(FakeClock& clock, QCoro::Task<> task) {
    const auto asBool = [](QCoro::Task<> inner) -> QCoro::Task<bool> {
        co_await inner;
        co_return true;
    };
    return finishOnClock(clock, asBool(std::move(task))).error;
}
