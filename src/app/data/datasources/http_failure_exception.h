#pragma once

#include "platform/http/http_error.h"

#include <stdexcept>
#include <utility>

/// Thrown by a remote data source when an exchange failed in the HTTP layer or was answered with a
/// status outside 200–299; `what()` is the HTTP layer's description.
class HttpFailureException : public std::runtime_error {
public:
    explicit HttpFailureException(HttpError error)
        : std::runtime_error(error.message.toStdString()), m_error(std::move(error)) {}

    const HttpError& error() const { return m_error; }

private:
    HttpError m_error;
};
