#pragma once

#include "platform/http/http_interceptor.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

/// Sends an API key as "Authorization: Bearer <key>" to one origin.
class BearerAuthInterceptor final : public HttpInterceptor {
public:
    /// Requests to the origin (scheme, host and port) of `scope` carry the key; others go out without it.
    /// With an empty key those requests stop before anything is sent, failing as notConfigured with
    /// `missingKeyMessage`, which should tell the user how to set the key.
    BearerAuthInterceptor(QString key, QString missingKeyMessage, QUrl scope);

    /// The header value of `key`: the key as it is when it already starts with "Bearer ", else
    /// "Bearer " and the key.
    static QByteArray authorizationValue(const QString& key);

    std::optional<HttpError> intercept(HttpRequest& request, const QUrl& url) override;

private:
    QString m_key;
    QString m_missingKeyMessage;
    QUrl m_scope;
};
