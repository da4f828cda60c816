#pragma once

#include <QString>

#include <stdexcept>

/// A failure of the box store, with what kind of failure it is so callers can tell a box that is merely
/// out of reach from one whose content cannot be opened.
class BoxError : public std::runtime_error {
public:
    enum class Kind {
        /// The file cannot be made, opened, read or written (permissions, held by another process).
        io,
        /// The disk or the file system has no room left for a write.
        full,
        /// The box was written under another key.
        wrongKey,
        /// The box is encrypted and was opened without a key, or the other way round.
        cipherMismatch,
        /// The file is not a box, or its database is damaged.
        corrupt,
        /// The box was written by a newer version of the store.
        unsupportedVersion,
        /// One stored value cannot be opened or decoded; the rest of the box is fine.
        unreadableValue,
        /// Bytes or a value that do not follow the value encoding, or a value of an unexpected type.
        format,
        /// An adapter is missing for a record, or a type id is taken twice.
        adapter,
        /// A box name or key that the store does not accept.
        invalidArgument,
        /// The box was closed.
        closed,
    };

    BoxError(Kind kind, const QString& message);

    Kind kind() const { return m_kind; }
    /// The kind's name, for messages.
    static QString kindName(Kind kind);

private:
    Kind m_kind;
};
