#pragma once

#include <QString>

/// What the platform answers about one permission.
enum class PermissionStatus { denied, granted, restricted, limited, permanentlyDenied, provisional };

/// "denied", "granted", "restricted", "limited", "permanentlyDenied" or "provisional".
QString toString(PermissionStatus status);
