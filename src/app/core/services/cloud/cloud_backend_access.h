#pragma once

#include "platform/backend/backend_exception.h"
#include "platform/backend/backend_result.h"

#include <QString>

#include <exception>
#include <functional>
#include <source_location>

class BackendClient;
struct RetryAttempt;

/// The id of the user of `client`'s current session; throws GeneralException "User not authenticated"
/// when there is none (or no client).
QString requireSignedInUserId(const BackendClient* client);

/// The text of `error` for lines above debug level: a backend refusal without its details, which may
/// quote the refused row and so the user's own text; an attachment failure, or a cloud error about a
/// file, by its kind or code alone, as their texts name the file.
QString loggableErrorText(const std::exception_ptr& error);

/// The value of `result`; throws BackendException with its error when the call failed.
template <typename T>
T backendValueOrThrow(const BackendResult<T>& result) {
    if (!result.isOk()) {
        throw BackendException(result.error());
    }
    return result.value();
}

/// A retry callback that warns "Retrying <subject>, attempt <n>/<maximum>" as a line of `caller`'s file.
std::function<void(const RetryAttempt&)> warnOnRetry(
    QString subject, std::source_location caller = std::source_location::current());
