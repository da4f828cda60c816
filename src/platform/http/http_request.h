#pragma once

#include "platform/http/http_cancel_token.h"
#include "platform/http/http_headers.h"
#include "platform/http/http_timeouts.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

/// Whether an exchange may use the client's response cache (only a client built with a cache has one).
enum class HttpCachePolicy {
    /// Always asks the server and stores nothing.
    networkOnly,
    /// Follows the HTTP caching rules: a fresh stored answer is reused, a stale one revalidated, and
    /// answers that allow it are stored.
    standard,
    /// Uses a stored answer however old, else asks the server and stores what is allowed.
    preferCache,
};

/// One request to send through an HttpClient.
struct HttpRequest {
    QByteArray method = "GET";
    /// A path joined to the client's base address ("/models" under "https://host/api/v1" is
    /// "https://host/api/v1/models"), or an absolute address.
    QString target;
    /// Query items appended to the address, percent-encoded by the client.
    QList<QPair<QString, QString>> query;
    /// Set over the client's default headers.
    HttpHeaders headers;
    QByteArray body;
    /// Set over the client's default time-outs.
    HttpTimeouts timeouts;
    HttpCachePolicy cache = HttpCachePolicy::networkOnly;
    /// An answer body beyond this many bytes ends the exchange with a tooLarge error; the client's limit
    /// applies when not set.
    std::optional<qint64> maxBodyBytes;
    bool followRedirects = true;
    HttpCancelToken cancelToken;

    static HttpRequest get(const QString& target);
    /// A POST of `body` as compact JSON with the content type "application/json".
    static HttpRequest postJson(const QString& target, const QJsonObject& body);
};
