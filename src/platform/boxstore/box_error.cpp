/*
 * Builds the errors of the box store and turns each kind of failure into a text name that a
 * message can carry.
 */
#include "platform/boxstore/box_error.h"

// The base class holds the message in the form toStdString gives it, so what() returns UTF-8.
BoxError::BoxError(Kind kind, const QString& message)
    : std::runtime_error(message.toStdString()), m_kind(kind) {}

QString BoxError::kindName(Kind kind) {
    switch (kind) {
        case Kind::io:
            return QStringLiteral("io");
        case Kind::full:
            return QStringLiteral("full");
        case Kind::wrongKey:
            return QStringLiteral("wrongKey");
        case Kind::cipherMismatch:
            return QStringLiteral("cipherMismatch");
        case Kind::corrupt:
            return QStringLiteral("corrupt");
        case Kind::unsupportedVersion:
            return QStringLiteral("unsupportedVersion");
        case Kind::unreadableValue:
            return QStringLiteral("unreadableValue");
        case Kind::format:
            return QStringLiteral("format");
        case Kind::adapter:
            return QStringLiteral("adapter");
        case Kind::invalidArgument:
            return QStringLiteral("invalidArgument");
        case Kind::closed:
            return QStringLiteral("closed");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer; a new
    // kind without a case above would end here too.
    return QStringLiteral("unknown");
}
