/*
 * Turns a permission status into its name, one case per enumerator.
 */
#include "core/enums/permission_status.h"

QString toString(PermissionStatus status) {
    switch (status) {
        case PermissionStatus::denied:
            return QStringLiteral("denied");
        case PermissionStatus::granted:
            return QStringLiteral("granted");
        case PermissionStatus::restricted:
            return QStringLiteral("restricted");
        case PermissionStatus::limited:
            return QStringLiteral("limited");
        case PermissionStatus::permanentlyDenied:
            return QStringLiteral("permanentlyDenied");
        case PermissionStatus::provisional:
            return QStringLiteral("provisional");
    }
    // Reached only by a number cast to the enum that matches no enumerator; it reads as "denied".
    // Without a default case, compilers can warn about an unhandled enumerator.
    return QStringLiteral("denied");
}
