#pragma once

#include "platform/securestore/secure_store_error.h"

#include <QString>

#include <stdexcept>

/// The keyring could not be asked about the common box's key, or answered with an error; the encrypted
/// storage stays closed and nothing was changed. `action` says what was asked of the keyring: "read",
/// "store", "keep aside" or "clear" the box key.
class BoxKeyringError : public std::runtime_error {
public:
    BoxKeyringError(const QString& action, SecureStoreError error)
        : std::runtime_error(QStringLiteral("LocalStorageService: the keyring could not %1 the box key (%2); "
                                            "the encrypted storage stays closed and nothing was changed")
                                 .arg(action, error.describe())
                                 .toStdString()),
          m_error(std::move(error)) {}

    const SecureStoreError& keyringError() const { return m_error; }

private:
    SecureStoreError m_error;
};
