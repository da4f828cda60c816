/*
 * Decides by name alone whether a header or query item carries a credential, and builds masked or
 * stripped copies on that decision. The three other functions all go through isSensitiveName, so a
 * change to either name list alters log text and withoutCredentials alike. Values are not
 * inspected.
 */
#include "platform/http/http_redaction.h"

#include <QStringList>
#include <QUrlQuery>

#include <array>

namespace HttpRedaction {

namespace {

// Names that carry a credential on their own, compared whole.
constexpr std::array kSensitiveNames = {u"apikey", u"code", u"sig", u"pwd", u"jwt", u"sid"};
// Parts that make any name holding them count as carrying a credential ("Authorization", "x-api-key",
// "access_token", "Set-Cookie").
constexpr std::array kSensitiveParts = {u"key",    u"token",   u"secret",    u"passw",     u"auth",
                                        u"cookie", u"session", u"signature", u"credential"};

}  // namespace

bool isSensitiveName(QStringView name) {
    // Both lists are lower case, so lowering the name is what makes the match ignore case.
    const QString lower = name.toString().toLower();
    // These short names must match whole: "code" is masked, while "encoding" passes.
    for (const char16_t* whole : kSensitiveNames) {
        if (lower == QStringView(whole)) {
            return true;
        }
    }
    for (const char16_t* part : kSensitiveParts) {
        if (lower.contains(QStringView(part))) {
            return true;
        }
    }
    return false;
}

QString maskedUrl(const QUrl& url) {
    QUrl masked = url;
    masked.setUserInfo(QString());
    masked.setFragment(QString());
    if (masked.hasQuery()) {
        const QUrlQuery original(url);
        QUrlQuery query;
        const auto items = original.queryItems(QUrl::FullyEncoded);
        for (const auto& [name, value] : items) {
            // The name is decoded for the check alone, since "%6Bey" would otherwise not be
            // recognised as "key"; the query is rebuilt with the encoded form.
            const QString decodedName = QUrl::fromPercentEncoding(name.toUtf8());
            query.addQueryItem(name, isSensitiveName(decodedName) ? QLatin1String(kMask) : value);
        }
        masked.setQuery(query);
    }
    return masked.toString(QUrl::FullyEncoded);
}

QString maskedHeaders(const HttpHeaders& headers) {
    QStringList pairs;
    for (const auto& [name, value] : headers.entries()) {
        const QString text = QString::fromLatin1(name);
        pairs.append(text + QLatin1String(": ") +
                     (isSensitiveName(text) ? QLatin1String(kMask) : QString::fromLatin1(value)));
    }
    return pairs.join(QLatin1String(", "));
}

HttpHeaders withoutCredentials(const HttpHeaders& headers) {
    HttpHeaders kept;
    for (const auto& [name, value] : headers.entries()) {
        if (!isSensitiveName(QString::fromLatin1(name))) {
            // Using add rather than set keeps repeated fields of one name, in their order.
            kept.add(name, value);
        }
    }
    return kept;
}

}  // namespace HttpRedaction
