#pragma once

#include <QObject>
#include <QPointer>

#include <coroutine>
#include <functional>
#include <memory>
#include <utility>

/// Awaits the closing of a modal `Object` once: resumes with the value its closing signal carries, or with
/// an empty `Value` when the object is destroyed first (its window closed). `connectFinished` connects the
/// object's closing signal so that it hands the value to the given callback.
template <typename Value, typename Object>
class CloseAwaiter {
public:
    using Deliver = std::function<void(Value)>;
    using ConnectFinished = std::function<void(Object*, Deliver)>;

    CloseAwaiter(Object* object, ConnectFinished connectFinished)
        : m_object(object), m_connectFinished(std::move(connectFinished)) {}

    bool await_ready() const noexcept { return m_object == nullptr; }
    void await_suspend(std::coroutine_handle<> waiting) {
        auto state = m_state;
        m_connectFinished(m_object, [state, waiting](Value value) {
            if (!state->resumed) {
                state->resumed = true;
                state->value = std::move(value);
                waiting.resume();
            }
        });
        QObject::connect(m_object, &QObject::destroyed, [state, waiting] {
            if (!state->resumed) {
                state->resumed = true;
                waiting.resume();
            }
        });
    }
    Value await_resume() const { return m_state->value; }

private:
    struct State {
        bool resumed = false;
        Value value;
    };
    QPointer<Object> m_object;
    ConnectFinished m_connectFinished;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
