#pragma once

#include <QByteArray>
#include <QString>

/// Why an exchange failed.
enum class HttpErrorKind {
    /// The address is not an absolute address with a host; nothing was sent.
    invalidAddress,
    /// The address, or a redirect target, is not an http or https address; nothing was sent to it.
    refusedAddress,
    /// An interceptor stopped the request because a value it needs (such as an API key) is not set;
    /// nothing was sent.
    notConfigured,
    /// No complete answer arrived: the server could not be reached, or the connection broke.
    noConnection,
    /// A time-out of the request ran out.
    timeout,
    /// The request was cancelled, or its client was destroyed, before the answer was complete.
    cancelled,
    /// An answer arrived with a status outside 200–299.
    httpStatus,
    /// The answer body is larger than the request allows.
    tooLarge,
    /// More redirects than the client follows.
    tooManyRedirects,
    /// Any other failure of the network layer (a protocol or TLS failure, for instance).
    network,
};

/// The name of `kind` as written in code ("noConnection").
QString toString(HttpErrorKind kind);

/// A failed exchange. The message is a plain sentence about the failure that names at most the host; it
/// never holds a credential, a path or a query.
struct HttpError {
    HttpErrorKind kind = HttpErrorKind::network;
    /// The answer's status when one arrived, else 0.
    int httpStatus = 0;
    QString message;
    /// The answer body when one arrived.
    QByteArray body;

    bool operator==(const HttpError&) const = default;
};
