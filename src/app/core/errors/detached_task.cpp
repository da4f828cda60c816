/*
 * Starts a task nobody awaits, inside a wrapper coroutine that reports what it throws.
 */
#include "core/errors/detached_task.h"

#include "core/errors/uncaught_error_handler.h"

void detach(QCoro::Task<> task) {
    // The task is a parameter, not a capture: parameters live in the coroutine's frame, while
    // captures would die with the temporary lambda at the first suspension.
    [](QCoro::Task<> inner) -> QCoro::Task<> {
        try {
            co_await inner;
        } catch (...) {
            UncaughtErrorHandler::report(std::current_exception());
        }
    }(std::move(task));
}
