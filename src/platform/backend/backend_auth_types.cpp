/*
 * Converts the auth service's users and sessions between their JSON form and the value types, and
 * names the auth events. Reading is strict about the user's id and the two tokens and lenient
 * about the rest, which falls back to defaults. A session read from its own toJson() output keeps
 * its original expiry.
 */
#include "platform/backend/backend_auth_types.h"

#include <QJsonValue>

namespace {

// A missing key, a null and a value that is not text all give an empty string.
QString authTextOf(const QJsonObject& json, QStringView key) {
    return json.value(key).toString();
}

QJsonValue authTextOrNull(const QString& text) {
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

}  // namespace

std::optional<BackendUser> BackendUser::fromJson(const QJsonObject& json) {
    // A numeric id is refused like a missing one, as only non-empty text can identify the user.
    if (!json.value(u"id").isString() || json.value(u"id").toString().isEmpty()) {
        return std::nullopt;
    }
    return BackendUser{
        .id = authTextOf(json, u"id"),
        .aud = authTextOf(json, u"aud"),
        .role = authTextOf(json, u"role"),
        .email = authTextOf(json, u"email"),
        .appMetadata = json.value(u"app_metadata").toObject(),
        .userMetadata = json.value(u"user_metadata").toObject(),
        .createdAt = authTextOf(json, u"created_at"),
        .updatedAt = authTextOf(json, u"updated_at"),
        .lastSignInAt = authTextOf(json, u"last_sign_in_at"),
    };
}

QJsonObject BackendUser::toJson() const {
    QJsonObject json;
    json.insert(u"id", id);
    json.insert(u"aud", aud);
    json.insert(u"role", role);
    json.insert(u"email", email);
    json.insert(u"app_metadata", appMetadata);
    json.insert(u"user_metadata", userMetadata);
    json.insert(u"created_at", createdAt);
    json.insert(u"updated_at", updatedAt);
    // The one field written as null when empty; authTextOf() reads that null back as empty text,
    // so the round trip keeps the value.
    json.insert(u"last_sign_in_at", authTextOrNull(lastSignInAt));
    return json;
}

std::optional<BackendSession> BackendSession::fromJson(const QJsonObject& json, qint64 nowSeconds) {
    const QString accessToken = authTextOf(json, u"access_token");
    const QString refreshToken = authTextOf(json, u"refresh_token");
    // A missing user becomes an empty object, which has no id, so the whole session is refused
    // below.
    const std::optional<BackendUser> user = BackendUser::fromJson(json.value(u"user").toObject());
    if (accessToken.isEmpty() || refreshToken.isEmpty() || !user) {
        return std::nullopt;
    }
    const qint64 expiresIn = json.value(u"expires_in").toInteger();
    // An absolute expiry in the answer wins. Otherwise it is counted from now: with nowSeconds
    // 1000 and expires_in 3600 it is 4600, and with neither key the session expires at nowSeconds.
    const qint64 expiresAt = json.value(u"expires_at").toInteger(nowSeconds + expiresIn);
    return BackendSession{
        .accessToken = accessToken,
        .tokenType = json.value(u"token_type").toString(QStringLiteral("bearer")),
        .expiresIn = expiresIn,
        .expiresAt = expiresAt,
        .refreshToken = refreshToken,
        .user = *user,
    };
}

QJsonObject BackendSession::toJson() const {
    QJsonObject json;
    json.insert(u"access_token", accessToken);
    json.insert(u"token_type", tokenType);
    json.insert(u"expires_in", expiresIn);
    // Writing the absolute time matters for stored sessions: fromJson() then ignores the current
    // time instead of granting a fresh lifetime on each load.
    json.insert(u"expires_at", expiresAt);
    json.insert(u"refresh_token", refreshToken);
    json.insert(u"user", user.toJson());
    return json;
}

QString toString(AuthChangeEvent event) {
    // Without a default case, compilers can warn when a new enumerator has no name here; the
    // return after the switch covers values outside the enum.
    switch (event) {
        case AuthChangeEvent::initialSession:
            return QStringLiteral("initialSession");
        case AuthChangeEvent::passwordRecovery:
            return QStringLiteral("passwordRecovery");
        case AuthChangeEvent::signedIn:
            return QStringLiteral("signedIn");
        case AuthChangeEvent::signedOut:
            return QStringLiteral("signedOut");
        case AuthChangeEvent::tokenRefreshed:
            return QStringLiteral("tokenRefreshed");
        case AuthChangeEvent::userUpdated:
            return QStringLiteral("userUpdated");
        case AuthChangeEvent::userDeleted:
            return QStringLiteral("userDeleted");
        case AuthChangeEvent::mfaChallengeVerified:
            return QStringLiteral("mfaChallengeVerified");
    }
    return QStringLiteral("initialSession");
}
