#pragma once

#include "platform/http/http_interceptor.h"

#include <QString>

#include <functional>

/// Writes one line per exchange: method, address, status or failure, and time taken. Credentials never
/// reach a line: Authorization, API-key and cookie headers and key-bearing query values show as "***",
/// user names and passwords in addresses are dropped, and bodies are never written.
class LoggingInterceptor final : public HttpInterceptor {
public:
    using Sink = std::function<void(const QString& line)>;

    /// With `logHeaders`, also a line with the request's headers as it goes out; add this interceptor
    /// after those that set headers.
    explicit LoggingInterceptor(Sink sink, bool logHeaders = false);

    std::optional<HttpError> intercept(HttpRequest& request, const QUrl& url) override;
    void observe(const HttpRequest& request, const QUrl& url, const HttpResponse& response) override;

private:
    Sink m_sink;
    bool m_logHeaders = false;
};
