#pragma once

#include <QString>

/// Why the credential store could not do what it was asked.
struct SecureStoreError {
    enum class Kind {
        /// No credential service answers (no keyring daemon, no session bus).
        unavailable,
        /// The item exists but its keyring is locked, and it was not unlocked when asked.
        locked,
        /// The service refused access.
        denied,
        /// Anything else the service reported.
        failed,
    };

    Kind kind = Kind::failed;
    /// What the service said; never holds a stored secret.
    QString message;

    bool operator==(const SecureStoreError&) const = default;
    static QString kindName(Kind kind);
    /// "<kind>: <message>".
    QString describe() const;
};
