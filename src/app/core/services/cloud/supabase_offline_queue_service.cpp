/*
 * Runs queued operations through executors kept in one hash under their type string. Registration
 * fills the hash; the rejection check and the run both read it, so a type has to be registered
 * before its operations arrive. A run wraps the executor in the network retry policy and passes
 * its last error on to the caller.
 */
#include "core/services/cloud/supabase_offline_queue_service.h"

#include "core/exceptions/supabase_chat_error.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/services/cloud/cloud_backend_access.h"
#include "core/services/retry_policy/retry_policy.h"

#include <exception>

namespace {

StorageError noExecutorError(const QString& type) {
    return StorageError(QStringLiteral("No executor registered for operation type: ") + type,
                        QStringLiteral("NO_EXECUTOR"));
}

}  // namespace

void SupabaseOfflineQueueService::registerOperationExecutor(const QString& type, OperationExecutor executor,
                                                            DataCheck checkData) {
    m_executors.insert(type, Registration{std::move(executor), std::move(checkData)});
    logDebug(QStringLiteral("Registered executor for operation type: ") + type);
}

std::optional<QString> SupabaseOfflineQueueService::rejectionReason(const PendingOperation& operation) const {
    const auto found = m_executors.constFind(operation.type);
    if (found == m_executors.constEnd()) {
        return noExecutorError(operation.type).toString();
    }
    try {
        // The check reports bad data by throwing, and an empty check also throws when called, so
        // either ends as a rejection text.
        found->checkData(operation.data);
    } catch (...) {
        return QStringLiteral("its data cannot be used: ") + exceptionText(std::current_exception());
    }
    return std::nullopt;
}

QCoro::Task<> SupabaseOfflineQueueService::processOperation(PendingOperation operation) {
    const auto found = m_executors.constFind(operation.type);
    if (found == m_executors.constEnd()) {
        throw noExecutorError(operation.type);
    }
    // Copied because `found` points into the hash, which a registration could change while this
    // coroutine is suspended.
    const OperationExecutor executor = found->executor;
    logDebug(QStringLiteral("Executing operation: ") + operation.type + QStringLiteral(" (") + operation.id +
             u')');
    const QString id = operation.id;
    try {
        // The captures live in the closure, not in the coroutine frame, so the closure has to
        // outlive each running attempt.
        RetryPolicy::Operation<bool> attempt = [executor, operation]() -> QCoro::Task<bool> {
            QCoro::Task<> running = executor(operation);
            co_await std::move(running);
            co_return true;
        };
        RetryPolicy::OnRetry onRetry = warnOnRetry(QStringLiteral("queued operation ") + id);
        QCoro::Task<bool> retried =
            RetryPolicy::executeNetwork<bool>(std::move(attempt), std::move(onRetry), clock());
        co_await std::move(retried);
    } catch (...) {
        logError(QStringLiteral("Failed to execute queued operation ") + id + QStringLiteral(": ") +
                 loggableErrorText(std::current_exception()));
        // Rethrown so that the caller sees the failure and the success line below is skipped.
        throw;
    }
    logInfo(QStringLiteral("Successfully executed queued operation: ") + id);
}
