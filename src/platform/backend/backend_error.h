#pragma once

#include <QString>

struct HttpError;

/// Which part of the backend failed, or why nothing was answered.
enum class BackendErrorKind {
    /// The auth service refused (bad code, revoked refresh token, invalid bearer, no session).
    auth,
    /// The REST service refused or its answer could not be read (row rules, constraints, wrong count).
    database,
    /// The object storage refused (duplicate, foreign folder, missing object).
    storage,
    /// A function answered with a status outside 200–299.
    function,
    /// No complete answer arrived.
    network,
    /// A time-out ran out before the answer was complete.
    timeout,
    /// No backend address and key are configured; nothing was sent.
    notConfigured,
};

/// The name of `kind` as written in code ("notConfigured").
QString toString(BackendErrorKind kind);

/// A failed backend call. The texts come from the backend's answer or describe the failure; they never
/// hold a token, code, verifier or key.
struct BackendError {
    BackendErrorKind kind = BackendErrorKind::network;
    /// The answer's status when one arrived, else 0.
    int httpStatus = 0;
    /// The backend's own code ("PGRST116", "23505", "refresh_token_not_found", "Duplicate"); may be empty.
    QString code;
    QString message;
    /// The backend's details text; may be empty.
    QString details;
    /// The status the storage names in its error body ("statusCode"): it answers its refusals with HTTP 400
    /// and tells them apart there ("403" for a row rule, "404", "409" for a duplicate). 0 when none.
    int statusCode = 0;

    /// The status to decide on: statusCode when the body names one, else httpStatus.
    int status() const { return statusCode != 0 ? statusCode : httpStatus; }

    bool operator==(const BackendError&) const = default;

    /// "<kind> error [<status>] [<code>]: <message> (<details>)", the parts that are empty left out.
    QString toString() const;

    /// The error of a failed exchange with the service of `serviceKind` (auth, database, storage or
    /// function): a refusal read from the answer body in that service's form, or the transport failure.
    static BackendError fromHttp(BackendErrorKind serviceKind, const HttpError& error);
    static BackendError notConfigured();
    /// An answer with an acceptable status whose body is not what the call expects.
    static BackendError unreadableAnswer(BackendErrorKind serviceKind, int httpStatus);
};
