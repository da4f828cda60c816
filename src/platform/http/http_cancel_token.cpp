/*
 * Holds a cancelled flag and numbered callbacks, which the first cancel() takes out and runs in
 * the order they were subscribed.
 */
#include "platform/http/http_cancel_token.h"

HttpCancelToken::HttpCancelToken() : m_state(std::make_shared<State>()) {}

void HttpCancelToken::cancel() const {
    if (m_state->cancelled) {
        return;
    }
    // Set before the callbacks run, so one that calls cancel() again returns at once and
    // isCancelled() already answers true.
    m_state->cancelled = true;
    // A callback may unsubscribe others or itself, so they run from a detached copy.
    auto callbacks = std::move(m_state->callbacks);
    m_state->callbacks.clear();
    for (auto& [subscription, callback] : callbacks) {
        callback();
    }
}

bool HttpCancelToken::isCancelled() const {
    return m_state->cancelled;
}

int HttpCancelToken::subscribe(std::function<void()> callback) const {
    const int subscription = m_state->nextSubscription++;
    m_state->callbacks.emplace(subscription, std::move(callback));
    return subscription;
}

void HttpCancelToken::unsubscribe(int subscription) const {
    m_state->callbacks.erase(subscription);
}
