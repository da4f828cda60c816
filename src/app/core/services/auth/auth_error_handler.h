#pragma once

#include "data/models/local/auth_result.h"

#include <QString>

#include <exception>

struct BackendError;
class PlatformException;

/// Turns any failure of a sign-in operation into an AuthResult failure with a short message for the
/// user and its kind.
class AuthErrorHandler {
public:
    AuthErrorHandler() = delete;

    /// The failure for `error`: a connection failure, an auth refusal of the backend, a platform error,
    /// a cancellation (its text holds "cancel") or anything else, checked in that order. Never throws.
    static AuthResult handleError(const std::exception_ptr& error, const QString& stackTrace = {});
    /// The short message of each kind.
    static QString shortMessage(AuthErrorType type);

private:
    static AuthResult handleSupabaseAuthError(const BackendError& error);
    static AuthResult handlePlatformError(const PlatformException& error);
};
