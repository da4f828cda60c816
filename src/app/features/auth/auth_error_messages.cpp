/*
 * Maps a failure to fixed English texts and to two yes-or-no rules. The functions that take a code
 * first turn it into a type through typeOfCode and then decide by type, so the code and type
 * variants cannot disagree.
 */
#include "features/auth/auth_error_messages.h"

namespace {

// Falls back twice: a missing code and a code that names no type both give unknown. A code of
// "abc" therefore leads to the title "Sign In Error".
AuthErrorType typeOfCode(const std::optional<QString>& code) {
    return code ? authErrorTypeNames().valueOf(*code).value_or(AuthErrorType::unknown)
                : AuthErrorType::unknown;
}

}  // namespace

QString AuthErrorMessages::getErrorTitle(AuthErrorType type) {
    // Without a default case, compilers can warn when a new type is not handled here. Unknown
    // leaves the switch for the general text below it.
    switch (type) {
        case AuthErrorType::network:
            return QStringLiteral("Connection Error");
        case AuthErrorType::cancelled:
            return QStringLiteral("Sign In Cancelled");
        case AuthErrorType::serviceUnavailable:
            return QStringLiteral("Service Unavailable");
        case AuthErrorType::unknown:
            break;
    }
    return QStringLiteral("Sign In Error");
}

QString AuthErrorMessages::getDetailedMessage(AuthErrorType type) {
    switch (type) {
        case AuthErrorType::network:
            return QStringLiteral(
                "Unable to connect to the authentication service. Please check your internet connection and "
                "try again.");
        case AuthErrorType::cancelled:
            return QStringLiteral("Sign in was cancelled. You can try again whenever you're ready.");
        case AuthErrorType::serviceUnavailable:
            return QStringLiteral(
                "The authentication service is currently unavailable. This is usually temporary - please try "
                "again in a few minutes.");
        case AuthErrorType::unknown:
            break;
    }
    return QStringLiteral(
        "Something unexpected happened during sign in. Please try again, and if the problem persists, "
        "contact "
        "support.");
}

QString AuthErrorMessages::getErrorTitleFromCode(const std::optional<QString>& code) {
    return getErrorTitle(typeOfCode(code));
}

QString AuthErrorMessages::getDetailedMessageFromCode(const std::optional<QString>& code) {
    return getDetailedMessage(typeOfCode(code));
}

// Has the same answer as shouldDisplayErrorFromCode today, yet they are separate rules: a type
// that is shown without a retry needs a change here only.
bool AuthErrorMessages::canRetryFromCode(const std::optional<QString>& code) {
    return typeOfCode(code) != AuthErrorType::cancelled;
}

bool AuthErrorMessages::shouldDisplayErrorFromCode(const std::optional<QString>& code) {
    return typeOfCode(code) != AuthErrorType::cancelled;
}
