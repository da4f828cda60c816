#pragma once

#include <QString>

/// The provider of the last sign-in attempt.
enum class AuthProvider { google, unknown };

/// "AuthProvider." followed by the value's name.
QString toString(AuthProvider provider);
