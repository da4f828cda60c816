#pragma once

#include "core/helpers/log_helper.h"
#include "core/state/cubit_base.h"

#include <concepts>
#include <source_location>
#include <utility>

/// A state holder that publishes immutable `State` records; screens re-render on `stateChanged`.
template <typename State>
class Cubit : public CubitBase {
public:
    explicit Cubit(State initial, QObject* parent = nullptr)
        : CubitBase(parent), m_state(std::move(initial)) {}

    const State& state() const { return m_state; }

protected:
    /// Publishes `next`. A state equal to the current one is not published again, as screens would
    /// only rebuild the same thing; a state published after close is a mistake of the caller.
    void emit(State next, std::source_location caller = std::source_location::current()) {
        if (isClosed()) {
            logWarning(QStringLiteral("state published after close was dropped"), caller);
            return;
        }
        publish(std::move(next));
    }

    /// Publishes `next` unless the holder is closed, in which case it is dropped without a word.
    void safeEmit(State next) {
        if (!isClosed()) {
            publish(std::move(next));
        }
    }

private:
    void publish(State next) {
        if constexpr (std::equality_comparable<State>) {
            if (m_published && next == m_state) {
                return;
            }
        }
        m_state = std::move(next);
        m_published = true;
        Q_EMIT stateChanged();
    }

    State m_state;
    bool m_published = false;
};
