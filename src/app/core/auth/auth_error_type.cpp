/*
 * Ties each sign-in error value to its name in one constant table, from which toString builds
 * prefixed text such as "AuthErrorType.network".
 */
#include "core/auth/auth_error_type.h"

#include <array>

namespace {

using AuthErrorTypeEntry = EnumNames<AuthErrorType>::Entry;
// Entries follow the enum's declaration order; a value added there needs its entry here.
constexpr std::array kAuthErrorTypeEntries{
    AuthErrorTypeEntry{AuthErrorType::network, "network"},
    AuthErrorTypeEntry{AuthErrorType::cancelled, "cancelled"},
    AuthErrorTypeEntry{AuthErrorType::serviceUnavailable, "serviceUnavailable"},
    AuthErrorTypeEntry{AuthErrorType::unknown, "unknown"},
};

}  // namespace

const EnumNames<AuthErrorType>& authErrorTypeNames() {
    static constexpr EnumNames<AuthErrorType> names("AuthErrorType", kAuthErrorTypeEntries);
    return names;
}

QString toString(AuthErrorType type) {
    return QStringLiteral("AuthErrorType.") + authErrorTypeNames().nameOf(type);
}
