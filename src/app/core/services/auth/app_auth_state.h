#pragma once

#include "core/auth/auth_error_type.h"
#include "data/models/local/app_user.h"

#include <QString>

#include <variant>

/// A user is known.
struct AppAuthStateAuthenticated {
    AppUser user;
    bool operator==(const AppAuthStateAuthenticated&) const = default;
};

/// Nobody is signed in, or an operation of the sign-in flow failed.
struct AppAuthStateUnauthenticated {
    bool operator==(const AppAuthStateUnauthenticated&) const = default;
};

/// An operation started.
struct AppAuthStateLoading {
    bool operator==(const AppAuthStateLoading&) const = default;
};

/// Setting up the authentication service failed.
struct AppAuthStateError {
    QString message;
    AuthErrorType type = AuthErrorType::unknown;
    bool operator==(const AppAuthStateError&) const = default;
};

/// One event of the authentication service's stream.
using AppAuthState = std::variant<AppAuthStateAuthenticated, AppAuthStateUnauthenticated, AppAuthStateLoading,
                                  AppAuthStateError>;
