/*
 * Puts an Authorization header on requests to one origin, and stops those requests with an error
 * while the key is blank.
 */
#include "platform/http/bearer_auth_interceptor.h"

#include "platform/http/http_origin.h"
#include "platform/http/http_request.h"

BearerAuthInterceptor::BearerAuthInterceptor(QString key, QString missingKeyMessage, QUrl scope)
    : m_key(std::move(key)), m_missingKeyMessage(std::move(missingKeyMessage)), m_scope(std::move(scope)) {}

QByteArray BearerAuthInterceptor::authorizationValue(const QString& key) {
    const QByteArray bytes = key.toUtf8();
    return bytes.startsWith("Bearer ") ? bytes : "Bearer " + bytes;
}

std::optional<HttpError> BearerAuthInterceptor::intercept(HttpRequest& request, const QUrl& url) {
    // Checked before the key, so that a missing key does not stop a request to another origin.
    if (!isSameOrigin(url, m_scope)) {
        return std::nullopt;
    }
    if (m_key.trimmed().isEmpty()) {
        return HttpError{HttpErrorKind::notConfigured, 0, m_missingKeyMessage, {}};
    }
    request.headers.set("Authorization", authorizationValue(m_key));
    return std::nullopt;
}
