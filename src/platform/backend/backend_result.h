#pragma once

#include "platform/backend/backend_error.h"

#include <variant>

/// A value of `T` or the BackendError that prevented it. Calls without a value answer
/// std::optional<BackendError> instead.
template <typename T>
class BackendResult {
public:
    /// An error: awaiting helpers make results before they have one.
    BackendResult()
        : m_outcome(BackendError{BackendErrorKind::network, 0, {}, QStringLiteral("no result"), {}}) {}
    BackendResult(T value) : m_outcome(std::move(value)) {}
    BackendResult(BackendError error) : m_outcome(std::move(error)) {}

    bool isOk() const { return std::holds_alternative<T>(m_outcome); }
    /// Only when isOk().
    const T& value() const { return std::get<T>(m_outcome); }
    /// Only when !isOk().
    const BackendError& error() const { return std::get<BackendError>(m_outcome); }

private:
    std::variant<T, BackendError> m_outcome;
};
