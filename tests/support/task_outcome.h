#pragma once

#include "core/helpers/exception_text.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

// QCoro::waitFor never returns when the awaited task throws, so tests wait through these, which turn the
// exception into a value.
template <typename T>
struct TaskOutcome {
    std::optional<T> value;
    std::exception_ptr error;

    QString errorText() const { return exceptionText(error); }
};

template <typename T>
QCoro::Task<TaskOutcome<T>> settleTask(QCoro::Task<T> task) {
    try {
        // Awaited into a variable first: GCC 12 destroys a co_await result inside a braced initialiser twice.
        T value = co_await task;
        co_return TaskOutcome<T>{std::move(value), nullptr};
    } catch (...) {
        co_return TaskOutcome<T>{std::nullopt, std::current_exception()};
    }
}

// A task cannot give an exception_ptr itself: QCoro keeps its own beside the result.
struct TaskFailure {
    std::exception_ptr error;
};

inline QCoro::Task<TaskFailure> settleVoidTask(QCoro::Task<> task) {
    try {
        co_await task;
        co_return TaskFailure{};
    } catch (...) {
        co_return TaskFailure{std::current_exception()};
    }
}

/// Waits for `task`; its failure, or null when it succeeded.
inline std::exception_ptr failureOf(QCoro::Task<> task) {
    return QCoro::waitFor(settleVoidTask(std::move(task))).error;
}

template <typename T>
TaskOutcome<T> outcomeOf(QCoro::Task<T> task) {
    return QCoro::waitFor(settleTask<T>(std::move(task)));
}
