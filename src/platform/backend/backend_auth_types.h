#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

/// A user of the backend's auth service as its answers carry it. Times stay the ISO-8601 texts sent.
struct BackendUser {
    QString id;
    QString aud;
    QString role;
    /// Empty when the user has none.
    QString email;
    QJsonObject appMetadata;
    QJsonObject userMetadata;
    QString createdAt;
    QString updatedAt;
    /// Empty when the user never signed in.
    QString lastSignInAt;

    bool operator==(const BackendUser&) const = default;

    /// Nothing when `json` has no text `id`; other keys may be missing.
    static std::optional<BackendUser> fromJson(const QJsonObject& json);
    /// The wire form: `id`, `aud`, `role`, `email`, `app_metadata`, `user_metadata`, `created_at`,
    /// `updated_at`, `last_sign_in_at` (null when empty).
    QJsonObject toJson() const;
};

/// A signed-in session: its tokens, when the access token expires and its user.
struct BackendSession {
    QString accessToken;
    QString tokenType = QStringLiteral("bearer");
    qint64 expiresIn = 0;
    /// Seconds since the epoch.
    qint64 expiresAt = 0;
    QString refreshToken;
    BackendUser user;

    bool operator==(const BackendSession&) const = default;

    /// Nothing when `json` lacks the tokens or the user. Without `expires_at`, the expiry is
    /// `nowSeconds` plus `expires_in`.
    static std::optional<BackendSession> fromJson(const QJsonObject& json, qint64 nowSeconds);
    /// The wire form: `access_token`, `token_type`, `expires_in`, `expires_at`, `refresh_token`, `user`.
    QJsonObject toJson() const;
};

/// What changed in the auth state.
enum class AuthChangeEvent {
    initialSession,
    passwordRecovery,
    signedIn,
    signedOut,
    tokenRefreshed,
    userUpdated,
    userDeleted,
    mfaChallengeVerified,
};

/// The name of `event` as written in code ("tokenRefreshed").
QString toString(AuthChangeEvent event);

/// One event of the auth-event stream, with the session in force after it.
struct AuthEvent {
    AuthChangeEvent kind = AuthChangeEvent::initialSession;
    std::optional<BackendSession> session;

    bool operator==(const AuthEvent&) const = default;
};
