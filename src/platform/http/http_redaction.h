#pragma once

#include "platform/http/http_headers.h"

#include <QString>
#include <QUrl>

/// Forms of addresses and headers that are safe to log: credentials replaced by "***".
namespace HttpRedaction {

inline constexpr char kMask[] = "***";

/// Whether a header or query-item name looks like it carries a credential: Authorization, apikey,
/// x-api-key, cookies, tokens, secrets, passwords, signatures, sessions.
bool isSensitiveName(QStringView name);
/// `url` without user name, password and fragment, each credential-bearing query value masked.
QString maskedUrl(const QUrl& url);
/// "Name: value" pairs joined by ", ", credential-bearing values masked.
QString maskedHeaders(const HttpHeaders& headers);
/// `headers` without the fields that carry credentials.
HttpHeaders withoutCredentials(const HttpHeaders& headers);

}  // namespace HttpRedaction
