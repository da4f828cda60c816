#pragma once

#include "core/enums/zuno_status.h"
#include "data/models/local/app_user.h"
#include "data/models/local/auth_provider.h"

#include <QString>

#include <optional>

/// The signed-in state the screens read. An error stays until a publication clears it.
struct AuthState {
    ZunoStatus status = ZunoStatus::initial;
    std::optional<AppUser> user;
    std::optional<QString> errorMessage;
    /// The error's AuthErrorType name, or "unknown".
    std::optional<QString> errorCode;
    AuthProvider lastProvider = AuthProvider::unknown;

    bool operator==(const AuthState&) const = default;

    /// This state with `status`, everything else kept.
    AuthState withStatus(ZunoStatus next) const;
    /// This state with `status` and `user`, or without a user when none is given.
    AuthState withUser(ZunoStatus next, std::optional<AppUser> nextUser) const;
    /// This state with `status` and without an error.
    AuthState withoutError(ZunoStatus next) const;
    /// This state with `status` and the error `message` with `code`.
    AuthState withError(ZunoStatus next, QString message, std::optional<QString> code) const;
};
