/*
 * Helpers for code that calls the backend: a check for a signed-in user, log text for a caught
 * error, and a callback that logs retries.
 */
#include "core/services/cloud_backend_access.h"

#include "core/exceptions/general_exception.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/services/retry_policy/retry_attempt.h"
#include "platform/backend/backend_client.h"

// A null client, a missing session and an empty id all throw, so the returned id is never empty.
QString requireSignedInUserId(const BackendClient* client) {
    if (client == nullptr || !client->currentSession() || client->currentSession()->user.id.isEmpty()) {
        throw GeneralException(QStringLiteral("User not authenticated"));
    }
    return client->currentSession()->user.id;
}

// `error` must not be null: rethrowing a null pointer is undefined.
QString loggableErrorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const BackendException& exception) {
        // Cleared on a copy; the exception keeps its details.
        BackendError withoutDetails = exception.error();
        withoutDetails.details.clear();
        return withoutDetails.toString();
    } catch (...) {
    }
    return exceptionText(error);
}

std::function<void(const RetryAttempt&)> warnOnRetry(QString subject, std::source_location caller) {
    // Captures by value, so the callback can outlive this call.
    return [subject = std::move(subject), caller](const RetryAttempt& retry) {
        logWarning(QStringLiteral("Retrying %1, attempt %2/%3")
                       .arg(subject)
                       .arg(retry.attemptNumber)
                       .arg(retry.maxAttempts),
                   caller);
    };
}
