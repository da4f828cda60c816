/*
 * Maps the exception of a failed sign-in operation to a failure result with a text for the user
 * and an error kind. handleError rethrows the stored exception to learn its type, then hands
 * backend auth refusals and platform errors to their own mappers, which choose by HTTP status or
 * by error code. What neither branch answers is searched for a cancellation by its text and
 * otherwise becomes the unknown kind. The technical details go to the log, while shortMessage
 * supplies the wording shared between the branches.
 */
#include "core/services/auth/auth_error_handler.h"

#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "engine/platform_exception.h"
#include "platform/backend/backend_exception.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

// An exception_ptr does not reveal its type, so it is rethrown and the dynamic type read through a
// std::exception reference. Something thrown that is not a std::exception, such as an int, ends up
// as "unknown".
QString runtimeTypeName(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        const char* mangled = typeid(exception).name();
        int status = 0;
        // __cxa_demangle allocates its result with malloc, hence the free deleter. When it fails,
        // the raw name is used instead.
        const std::unique_ptr<char, decltype(&std::free)> demangled(
            abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
        return QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
    } catch (...) {
    }
    return QStringLiteral("unknown");
}

}  // namespace

QString AuthErrorHandler::shortMessage(AuthErrorType type) {
    switch (type) {
        case AuthErrorType::network:
            return QStringLiteral("Please check your internet connection and try again.");
        case AuthErrorType::cancelled:
            return QStringLiteral("Sign in was cancelled.");
        case AuthErrorType::serviceUnavailable:
            return QStringLiteral(
                "Authentication service is temporarily unavailable. Please try again later.");
        // Shares the text after the switch, which also serves a value outside the enumerators.
        case AuthErrorType::unknown:
            break;
    }
    return QStringLiteral("An unexpected error occurred. Please try again.");
}

AuthResult AuthErrorHandler::handleError(const std::exception_ptr& error, const QString& stackTrace) {
    const QString text = exceptionText(error);
    logError(QStringLiteral("Authentication error occurred: ") + text +
             (stackTrace.isEmpty() ? QString() : QStringLiteral("\n") + stackTrace));
    try {
        // A backend error of another kind than network or auth matches the first handler without
        // returning, so it goes on to the text check below, as does an exception of an unrelated
        // type.
        std::rethrow_exception(error);
    } catch (const BackendException& failure) {
        const BackendError& backend = failure.error();
        if (backend.kind == BackendErrorKind::network) {
            logWarning(QStringLiteral("Network connectivity issue detected: ") + backend.message);
            return AuthResult::failure(shortMessage(AuthErrorType::network), AuthErrorType::network);
        }
        if (backend.kind == BackendErrorKind::auth) {
            logWarning(QStringLiteral("Supabase authentication error: %1 (Status: %2)")
                           .arg(backend.message,
                                backend.httpStatus ? QString::number(backend.httpStatus) : QString()));
            return handleSupabaseAuthError(backend);
        }
    } catch (const PlatformException& failure) {
        logWarning(QStringLiteral("Platform-specific error: %1 - %2").arg(failure.code(), failure.message()));
        return handlePlatformError(failure);
    } catch (...) {
    }
    // The check ignores case and matches part of the text, so "Operation Cancelled" and "canceled
    // by user" both count. It comes after the typed checks, so a backend auth refusal that
    // mentions a cancellation is still mapped by its status.
    if (text.toLower().contains(QLatin1String("cancel"))) {
        logDebug(QStringLiteral("User cancelled authentication process"));
        return AuthResult::failure(shortMessage(AuthErrorType::cancelled), AuthErrorType::cancelled);
    }
    logError(QStringLiteral("Unknown authentication error type: %1 - %2").arg(runtimeTypeName(error), text));
    return AuthResult::failure(shortMessage(AuthErrorType::unknown), AuthErrorType::unknown);
}

AuthResult AuthErrorHandler::handleSupabaseAuthError(const BackendError& error) {
    const QString& message = error.message;
    // An unlisted status, such as 403 or 504, or a status of 0 reaches the code after the switch,
    // where the backend's own message is passed on to the user.
    switch (error.httpStatus) {
        case 400:
            logWarning(QStringLiteral("Bad request error (400): ") + message);
            return AuthResult::failure(QStringLiteral("Invalid authentication request. Please try again."),
                                       AuthErrorType::unknown);
        case 401:
            logWarning(QStringLiteral("Unauthorized error (401): ") + message);
            return AuthResult::failure(
                QStringLiteral("Authentication failed. Please check your credentials."),
                AuthErrorType::unknown);
        case 429:
            logWarning(QStringLiteral("Rate limit exceeded (429): ") + message);
            return AuthResult::failure(
                QStringLiteral("Too many authentication attempts. Please try again later."),
                AuthErrorType::serviceUnavailable);
        case 500:
        case 502:
        case 503:
            logError(QStringLiteral("Server error (%1): %2").arg(error.httpStatus).arg(message));
            return AuthResult::failure(shortMessage(AuthErrorType::serviceUnavailable),
                                       AuthErrorType::serviceUnavailable);
        default:
            break;
    }
    const QString status = error.httpStatus ? QString::number(error.httpStatus) : QString();
    logError(QStringLiteral("Unhandled Supabase error (%1): %2").arg(status, message));
    return AuthResult::failure(message, AuthErrorType::unknown);
}

AuthResult AuthErrorHandler::handlePlatformError(const PlatformException& error) {
    const QString& code = error.code();
    const QString& message = error.message();
    if (code == QLatin1String("network_error")) {
        logWarning(QStringLiteral("Platform network error: ") + message);
        return AuthResult::failure(shortMessage(AuthErrorType::network), AuthErrorType::network);
    }
    // These two exact codes are the only cancellations recognised for a platform error:
    // handleError returns whatever this mapper gives, so its text check for "cancel" does not see
    // one.
    if (code == QLatin1String("sign_in_canceled") || code == QLatin1String("sign_in_cancelled")) {
        logDebug(QStringLiteral("Platform sign-in cancelled: ") + message);
        return AuthResult::failure(shortMessage(AuthErrorType::cancelled), AuthErrorType::cancelled);
    }
    if (code == QLatin1String("sign_in_failed")) {
        logError(QStringLiteral("Platform sign-in failed: ") + message);
        return AuthResult::failure(QStringLiteral("Sign-in failed. Please try again."),
                                   AuthErrorType::unknown);
    }
    logError(QStringLiteral("Unhandled platform error (%1): %2").arg(code, message));
    // The platform's message may be empty, and the user would then see a blank error, so the
    // general text is used in that case.
    return AuthResult::failure(message.isEmpty() ? shortMessage(AuthErrorType::unknown) : message,
                               AuthErrorType::unknown);
}
