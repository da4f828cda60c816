#pragma once

#include "platform/backend/backend_error.h"

#include <stdexcept>
#include <utility>

/// Thrown by callers that turn a failed backend call into an exception; `what()` is the error's text form.
class BackendException : public std::runtime_error {
public:
    explicit BackendException(BackendError error)
        : std::runtime_error(error.toString().toStdString()), m_error(std::move(error)) {}

    const BackendError& error() const { return m_error; }

private:
    BackendError m_error;
};
