#pragma once

#include "platform/securestore/secure_store_error.h"

#include <variant>

/// A value of `T` or the SecureStoreError that prevented it.
template <typename T>
class SecureStoreResult {
public:
    /// An error: awaiting helpers make results before they have one.
    SecureStoreResult()
        : m_outcome(SecureStoreError{SecureStoreError::Kind::failed, QStringLiteral("no result")}) {}
    SecureStoreResult(T value) : m_outcome(std::move(value)) {}
    SecureStoreResult(SecureStoreError error) : m_outcome(std::move(error)) {}

    bool isOk() const { return std::holds_alternative<T>(m_outcome); }
    /// Only when isOk().
    const T& value() const { return std::get<T>(m_outcome); }
    /// Only when !isOk().
    const SecureStoreError& error() const { return std::get<SecureStoreError>(m_outcome); }

private:
    std::variant<T, SecureStoreError> m_outcome;
};
