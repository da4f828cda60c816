/*
 * Gives each failure kind a fixed text spelled like its enumerator, so renaming an enumerator
 * means changing its literal by hand as well.
 */
#include "platform/http/http_error.h"

QString toString(HttpErrorKind kind) {
    switch (kind) {
        case HttpErrorKind::invalidAddress:
            return QStringLiteral("invalidAddress");
        case HttpErrorKind::refusedAddress:
            return QStringLiteral("refusedAddress");
        case HttpErrorKind::notConfigured:
            return QStringLiteral("notConfigured");
        case HttpErrorKind::noConnection:
            return QStringLiteral("noConnection");
        case HttpErrorKind::timeout:
            return QStringLiteral("timeout");
        case HttpErrorKind::cancelled:
            return QStringLiteral("cancelled");
        case HttpErrorKind::httpStatus:
            return QStringLiteral("httpStatus");
        case HttpErrorKind::tooLarge:
            return QStringLiteral("tooLarge");
        case HttpErrorKind::tooManyRedirects:
            return QStringLiteral("tooManyRedirects");
        case HttpErrorKind::network:
            return QStringLiteral("network");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer. As the
    // switch has no default case, compilers can warn when a new enumerator lacks its text.
    return QStringLiteral("network");
}
