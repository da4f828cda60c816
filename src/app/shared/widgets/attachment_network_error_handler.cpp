/*
 * Runs the send in a loop and answers a failure with a dialog. A failure that may pass leads to
 * the retry prompt, and agreeing there starts the next run; any other goes to showFailure, which
 * picks the dialog by error type, and the operation then ends with nothing. The context widget is
 * held through a guarded pointer because it can be destroyed while a send or dialog is awaited.
 */
#include "shared/widgets/attachment_network_error_handler.h"

#include "core/exceptions/supabase_chat_error.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "shared/widgets/error_handling/cloud_storage_error_handler.h"
#include "shared/widgets/error_handling/retry_mechanism.h"

#include <QPointer>
#include <QWidget>

QCoro::Task<std::optional<QList<AttachmentModel>>> AttachmentNetworkErrorHandler::handleNetworkOperation(
    QList<AttachmentModel> attachments, QWidget* context, SendOperation operation) {
    QPointer<QWidget> guard(context);
    const qsizetype attachmentCount = attachments.size();
    for (int run = 1;; ++run) {
        // A catch handler may not contain co_await, so the exception is carried out of it before a
        // dialog is awaited.
        std::exception_ptr failure;
        try {
            QList<AttachmentModel> sent = co_await operation();
            co_return sent;
        } catch (...) {
            failure = asStdException(std::current_exception());
        }
        logWarning(QStringLiteral("Sending a message with attachments failed"));
        logDebug(QStringLiteral("The send failed with: ") + exceptionText(failure));
        try {
            if (!CloudStorageErrorHandler::isRecoverable(failure)) {
                co_await showFailure(guard, failure, attachmentCount);
                co_return std::nullopt;
            }
            // The loop sets no limit of its own; the run number, starting at 1, goes to the dialog
            // together with the maximum.
            const bool again = co_await RetryMechanism::showRetryDialog(
                guard, run, RetryMechanism::kMaxUserAttempts, failure);
            if (!again) {
                co_return std::nullopt;
            }
        } catch (const std::exception& error) {
            logError(QStringLiteral("Could not show the failure of a send: ") +
                     QString::fromUtf8(error.what()));
            co_return std::nullopt;
        }
    }
}

QCoro::Task<> AttachmentNetworkErrorHandler::showFailure(QWidget* context, std::exception_ptr failure,
                                                         qsizetype attachmentCount) {
    // Rethrowing recovers the concrete type, and the copies let the dialogs be awaited once the
    // handlers have ended.
    std::optional<StorageError> storageError;
    std::optional<NetworkError> networkError;
    try {
        std::rethrow_exception(failure);
    } catch (const StorageError& error) {
        storageError = error;
    } catch (const NetworkError& error) {
        networkError = error;
    } catch (...) {
    }
    // A NetworkError that is not a network failure takes the general dialog, like any unrecognised
    // type.
    if (storageError) {
        co_await CloudStorageErrorHandler::handleStorageError(context, *storageError);
    } else if (networkError && networkError->isNetworkFailure()) {
        co_await CloudStorageErrorHandler::handleNetworkError(context, *networkError);
    } else {
        const QString operationName =
            QStringLiteral("send message with attachments for %1 attachment(s)").arg(attachmentCount);
        co_await CloudStorageErrorHandler::handleError(context, failure, operationName, {}, true);
    }
}
