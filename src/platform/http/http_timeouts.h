#pragma once

#include <chrono>
#include <optional>

/// Time limits of one exchange; an unset limit does not apply.
struct HttpTimeouts {
    /// From the start until the connection carries the request.
    std::optional<std::chrono::milliseconds> connect;
    /// The longest pause while the request body goes out.
    std::optional<std::chrono::milliseconds> send;
    /// The longest pause without answer data once the request is out, the wait for the status included.
    std::optional<std::chrono::milliseconds> receive;
    /// The whole exchange, redirects included.
    std::optional<std::chrono::milliseconds> total;

    /// These limits, each unset one taken from `fallback`.
    HttpTimeouts over(const HttpTimeouts& fallback) const {
        return {connect ? connect : fallback.connect, send ? send : fallback.send,
                receive ? receive : fallback.receive, total ? total : fallback.total};
    }

    bool operator==(const HttpTimeouts&) const = default;
};
