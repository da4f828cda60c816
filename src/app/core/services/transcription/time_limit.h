#pragma once

#include "core/helpers/pending_result.h"

#include "platform/time/clock.h"

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <memory>

/// The result of `task`, or `overdue` thrown when it has not come within `limit` on `clock`. The task
/// is not stopped by the time limit; what it gives later is dropped.
template <typename T>
QCoro::Task<T> withTimeLimit(Clock& clock, QCoro::Task<T> task, std::chrono::milliseconds limit,
                             std::exception_ptr overdue) {
    auto pending = std::make_shared<PendingResult<T>>();
    [](QCoro::Task<T> running, std::shared_ptr<PendingResult<T>> result) -> QCoro::Task<> {
        try {
            T value = co_await running;
            result->resolve(std::move(value));
        } catch (...) {
            result->reject(std::current_exception());
        }
    }(std::move(task), pending);
    const std::unique_ptr<ScheduledCall> deadline =
        clock.schedule(limit, [pending, overdue] { pending->reject(overdue); });
    QCoro::Task<T> waiting = PendingResult<T>::wait(pending);
    T value = co_await waiting;
    co_return value;
}
