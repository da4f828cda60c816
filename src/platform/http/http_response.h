#pragma once

#include "platform/http/http_error.h"
#include "platform/http/http_headers.h"

#include <QByteArray>
#include <QUrl>

#include <chrono>
#include <optional>

/// What one exchange ended with: the answer, a failure, or both (an answer with a failing status).
struct HttpResponse {
    /// The answer's status; 0 when no answer arrived.
    int status = 0;
    HttpHeaders headers;
    QByteArray body;
    /// The address that answered, after redirects.
    QUrl url;
    bool fromCache = false;
    std::chrono::milliseconds elapsed{0};
    /// Set when the exchange failed; a status outside 200–299 is a failure too.
    std::optional<HttpError> error;

    bool isOk() const { return !error.has_value(); }

    /// A failed response carrying only `error`.
    static HttpResponse failure(HttpErrorKind kind, const QString& message);
};
