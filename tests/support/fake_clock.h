#pragma once

#include "platform/time/clock.h"

#include <map>
#include <memory>
#include <utility>

/// A clock that moves only when the test says so; due calls run inside `advance`.
class FakeClock final : public Clock {
public:
    explicit FakeClock(Timestamp start = Timestamp::fromMicrosecondsSinceEpoch(1'700'000'000'000'000))
        : m_start(start), m_now(start) {}

    Timestamp now() const override { return m_now; }
    std::chrono::microseconds monotonic() const override { return m_now - m_start; }

    std::unique_ptr<ScheduledCall> schedule(std::chrono::milliseconds delay,
                                            std::function<void()> action) override {
        const Key key{(m_now + delay).microsecondsSinceEpoch(), m_nextOrder++};
        m_calls->emplace(key, std::move(action));
        return std::make_unique<Call>(m_calls, key);
    }

    /// Moves time forward by `delta`, running every call that falls due on the way, in due order;
    /// calls scheduled meanwhile run too when they fall due before the end.
    void advance(std::chrono::milliseconds delta) {
        const Timestamp target = m_now + delta;
        while (!m_calls->empty() && m_calls->begin()->first.first <= target.microsecondsSinceEpoch()) {
            auto next = m_calls->begin();
            m_now = Timestamp::fromMicrosecondsSinceEpoch(next->first.first);
            const auto action = std::move(next->second);
            m_calls->erase(next);
            action();
        }
        m_now = target;
    }

    std::size_t pendingCalls() const { return m_calls->size(); }

private:
    using Key = std::pair<qint64, quint64>;
    using Calls = std::map<Key, std::function<void()>>;

    class Call final : public ScheduledCall {
    public:
        Call(const std::shared_ptr<Calls>& calls, Key key) : m_calls(calls), m_key(key) {}
        ~Call() override {
            if (const auto calls = m_calls.lock()) {
                calls->erase(m_key);
            }
        }

    private:
        std::weak_ptr<Calls> m_calls;
        Key m_key;
    };

    Timestamp m_start;
    Timestamp m_now;
    quint64 m_nextOrder = 0;
    std::shared_ptr<Calls> m_calls = std::make_shared<Calls>();
};
