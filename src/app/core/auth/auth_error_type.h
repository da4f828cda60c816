#pragma once

#include "core/helpers/enum_names.h"

#include <QString>

/// The kind of a failed sign-in operation. Its name is the error code the sign-in state carries.
enum class AuthErrorType { network, cancelled, serviceUnavailable, unknown };

/// The value names in declaration order ("network", …, "unknown").
const EnumNames<AuthErrorType>& authErrorTypeNames();
/// "AuthErrorType." followed by the value's name.
QString toString(AuthErrorType type);
