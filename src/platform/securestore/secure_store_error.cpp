/*
 * Turns an error into text: a fixed word for its kind, then the message.
 */
#include "platform/securestore/secure_store_error.h"

QString SecureStoreError::kindName(Kind kind) {
    switch (kind) {
        case Kind::unavailable:
            return QStringLiteral("unavailable");
        case Kind::locked:
            return QStringLiteral("locked");
        case Kind::denied:
            return QStringLiteral("denied");
        case Kind::failed:
            return QStringLiteral("failed");
    }
    // Reached only by a value outside the enum, which reads as the catch-all.
    return QStringLiteral("failed");
}

QString SecureStoreError::describe() const {
    return kindName(kind) + QLatin1String(": ") + message;
}
