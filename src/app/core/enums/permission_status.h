#pragma once

/// What the platform answers about one permission.
enum class PermissionStatus { denied, granted, restricted, limited, permanentlyDenied, provisional };
