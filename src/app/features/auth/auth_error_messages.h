#pragma once

#include "core/auth/auth_error_type.h"

#include <QString>

#include <optional>

/// What the sign-in screen shows for a failure: a title, a longer explanation, and whether it offers a
/// retry and shows the failure at all. A code is an AuthErrorType name, compared exactly; any other
/// code, or none, counts as unknown.
class AuthErrorMessages {
public:
    AuthErrorMessages() = delete;

    static QString getErrorTitle(AuthErrorType type);
    static QString getDetailedMessage(AuthErrorType type);

    static QString getErrorTitleFromCode(const std::optional<QString>& code);
    static QString getDetailedMessageFromCode(const std::optional<QString>& code);
    static bool canRetryFromCode(const std::optional<QString>& code);
    static bool shouldDisplayErrorFromCode(const std::optional<QString>& code);
};
