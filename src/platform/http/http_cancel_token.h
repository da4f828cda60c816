#pragma once

#include <functional>
#include <map>
#include <memory>

/// Cancels the requests it was given to. Copies share one state; a token is used on one thread.
class HttpCancelToken {
public:
    HttpCancelToken();

    /// Ends every request that holds this token with a cancelled error; later requests fail at once.
    void cancel() const;
    bool isCancelled() const;

    /// Runs `callback` once, when cancel() is first called, until unsubscribed.
    int subscribe(std::function<void()> callback) const;
    void unsubscribe(int subscription) const;

private:
    struct State {
        bool cancelled = false;
        int nextSubscription = 0;
        std::map<int, std::function<void()>> callbacks;
    };

    std::shared_ptr<State> m_state;
};
