/*
 * Helpers for cloud coroutines: a sign-in check, a reduction of exceptions to text fit for the
 * log, and a retry logger. None keeps state between calls. The check is repeated after
 * suspensions, because the client or its session may have changed.
 */
#include "core/services/cloud/cloud_backend_access.h"

#include "core/exceptions/attachment_exception.h"
#include "core/exceptions/general_exception.h"
#include "core/exceptions/supabase_chat_error.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/services/retry_policy/retry_attempt.h"
#include "platform/backend/backend_client.h"

QString requireSignedInUserId(const BackendClient* client) {
    // An empty user id counts as signed out.
    if (client == nullptr || !client->currentSession() || client->currentSession()->user.id.isEmpty()) {
        throw GeneralException(QStringLiteral("User not authenticated"));
    }
    return client->currentSession()->user.id;
}

QString loggableErrorText(const std::exception_ptr& error) {
    try {
        // Rethrowing recovers the exception's type, so error must not be null.
        std::rethrow_exception(error);
    } catch (const BackendException& exception) {
        BackendError withoutDetails = exception.error();
        withoutDetails.details.clear();
        return withoutDetails.toString();
    } catch (const AttachmentException& exception) {
        return QStringLiteral("AttachmentException: ") + toString(exception.type());
    } catch (const SupabaseChatError& chatError) {
        // Without a file name or path the handler falls through to the full text at the end.
        if (chatError.fileName() || chatError.filePath()) {
            return QStringLiteral("SupabaseChatError: a failure about a file (Code: %1)")
                .arg(chatError.code());
        }
    } catch (...) {
    }
    return exceptionText(error);
}

std::function<void(const RetryAttempt&)> warnOnRetry(QString subject, std::source_location caller) {
    // The callback owns the subject and keeps the caller's location, as it may run later.
    return [subject = std::move(subject), caller](const RetryAttempt& retry) {
        logWarning(QStringLiteral("Retrying %1, attempt %2/%3")
                       .arg(subject)
                       .arg(retry.attemptNumber)
                       .arg(retry.maxAttempts),
                   caller);
    };
}
