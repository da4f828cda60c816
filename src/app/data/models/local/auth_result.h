#pragma once

#include "core/auth/auth_error_type.h"
#include "data/models/local/app_user.h"

#include <QJsonObject>
#include <QString>

#include <optional>

/// The outcome of an operation of the authentication service.
struct AuthResult {
    bool success = false;
    /// The user after a sign-in or a profile update; absent after a deletion and on failure.
    std::optional<AppUser> user;
    /// The message shown to the user on failure.
    std::optional<QString> error;
    std::optional<AuthErrorType> errorType;

    bool operator==(const AuthResult&) const = default;

    /// Success with `user` (none after a deletion).
    static AuthResult succeeded(std::optional<AppUser> user);
    static AuthResult failure(QString message, AuthErrorType type);

    /// `success`, `user` (its JSON object or null), `error`, `errorType` (the type's name or null).
    QJsonObject toJson() const;
};
