#pragma once

#include "platform/http/http_error.h"

#include <QUrl>

#include <optional>

struct HttpRequest;
struct HttpResponse;

/// A step every request of a client passes through, in the order the interceptors were added.
class HttpInterceptor {
public:
    virtual ~HttpInterceptor() = default;

    /// Adjusts `request` (headers, body, limits) before it goes to `url`; an error stops the request
    /// before anything is sent and becomes its result.
    virtual std::optional<HttpError> intercept(HttpRequest& request, const QUrl& url) {
        Q_UNUSED(request);
        Q_UNUSED(url);
        return std::nullopt;
    }
    /// Sees how the request to `url` ended, whatever the outcome; the request as the interceptors left it.
    virtual void observe(const HttpRequest& request, const QUrl& url, const HttpResponse& response) {
        Q_UNUSED(request);
        Q_UNUSED(url);
        Q_UNUSED(response);
    }
};
