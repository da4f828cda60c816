#pragma once

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

/// A result that arrives later and that any number of coroutines can await; settled once, the first
/// resolve() or reject() wins. UI thread only (or one thread at a time).
template <typename T>
class PendingResult {
public:
    bool isSettled() const { return m_value.has_value() || m_error != nullptr; }

    void resolve(T value) {
        if (isSettled()) {
            return;
        }
        m_value = std::move(value);
        wakeAll();
    }

    void reject(std::exception_ptr error) {
        if (isSettled()) {
            return;
        }
        m_error = std::move(error);
        wakeAll();
    }

    /// The result once settled; throws the rejection's error.
    static QCoro::Task<T> wait(std::shared_ptr<PendingResult> self) {
        if (!self->isSettled()) {
            Awaiter awaiter{*self};
            co_await awaiter;
        }
        if (self->m_error) {
            std::rethrow_exception(self->m_error);
        }
        // A copy: QCoro moves out of an lvalue handed to co_return, and other waiters still need the value.
        T value = *self->m_value;
        co_return value;
    }

private:
    struct Awaiter {
        PendingResult& pending;
        bool await_ready() const noexcept { return pending.isSettled(); }
        void await_suspend(std::coroutine_handle<> waiting) { pending.m_waiters.push_back(waiting); }
        void await_resume() const noexcept {}
    };

    void wakeAll() {
        std::vector<std::coroutine_handle<>> waiters;
        waiters.swap(m_waiters);
        for (std::coroutine_handle<> waiting : waiters) {
            waiting.resume();
        }
    }

    std::optional<T> m_value;
    std::exception_ptr m_error;
    std::vector<std::coroutine_handle<>> m_waiters;
};
