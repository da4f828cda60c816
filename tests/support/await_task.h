#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <utility>

// Runs `task` to its end and gives its result, rethrowing what it threw. QCoro::waitFor alone never
// returns when the awaited task throws.
template <typename T>
T awaitTask(QCoro::Task<T> task) {
    std::optional<T> result;
    std::exception_ptr error;
    QCoro::waitFor([&]() -> QCoro::Task<void> {
        try {
            T value =
                co_await task;  // a variable first: GCC 12 destroys results in braced initialisers twice
            result.emplace(std::move(value));
        } catch (...) {
            error = std::current_exception();
        }
    }());
    if (error) {
        std::rethrow_exception(error);
    }
    return std::move(*result);
}

inline void awaitTask(QCoro::Task<void> task) {
    std::exception_ptr error;
    QCoro::waitFor([&]() -> QCoro::Task<void> {
        try {
            co_await task;
        } catch (...) {
            error = std::current_exception();
        }
    }());
    if (error) {
        std::rethrow_exception(error);
    }
}
