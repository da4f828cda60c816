/*
 * Holds the parts of the retry flow that don't depend on the operation's result type: the test for
 * a retry, the final failure dialog and the question after a failed run. The templates in the
 * header own the loops and call these between runs. The answer of showRetryDialog decides whether
 * executeWithUserRetry goes round again.
 */
#include "shared/widgets/error_handling/retry_mechanism.h"

#include "core/exceptions/supabase_chat_error.h"
#include "core/helpers/exception_text.h"
#include "shared/services/dialogs.h"
#include "shared/widgets/error_handling/cloud_storage_error_handler.h"
#include "shared/widgets/zuno_alert_dialog.h"

bool RetryMechanism::isRecoverable(const std::exception_ptr& error) {
    return CloudStorageErrorHandler::isRecoverable(error);
}

QCoro::Task<> RetryMechanism::reportFailure(QWidget* context, std::exception_ptr error) {
    // The empty callback and true select the dialog without a retry, as the automatic runs are
    // over.
    co_await CloudStorageErrorHandler::handleError(context, error, QString::fromLatin1(kOperationName), {},
                                                   true);
}

QCoro::Task<bool> RetryMechanism::showRetryDialog(QWidget* context, int attemptNumber, int maxAttempts,
                                                  std::exception_ptr error) {
    const QString operationName = QString::fromLatin1(kOperationName);
    // Filled inside the handlers but used after them, because a co_await isn't allowed in a catch
    // block.
    QString userMessage;
    try {
        std::rethrow_exception(error);
    } catch (const SupabaseChatError& chatError) {
        userMessage = chatError.userFriendlyMessage();
    } catch (...) {
        // This NetworkError is never thrown; it only supplies a friendly text for foreign
        // exceptions.
        userMessage = NetworkError(QStringLiteral("Operation failed: ") + operationName,
                                   QStringLiteral("OPERATION_FAILED"), error)
                          .userFriendlyMessage();
    }
    // With three attempts, the first and second failures offer "Retry"; the third offers only
    // "Cancel", so the answer is false and the loop ends.
    const bool canRetry = attemptNumber < maxAttempts;
    QList<ZunoAlertDialog::Action> actions{{QStringLiteral("cancel"), QStringLiteral("Cancel")}};
    if (canRetry) {
        actions.append({QStringLiteral("retry"), QStringLiteral("Retry")});
    }
    auto* dialog = new ZunoAlertDialog({.objectName = QStringLiteral("retryDialog"),
                                        .iconGlyph = QStringLiteral("\u21BB"),
                                        .iconRole = QStringLiteral("retry"),
                                        .iconColor = ZunoAlertDialog::IconColor::orange,
                                        .title = operationName + QStringLiteral(" Failed"),
                                        .dismissible = false,
                                        .actions = actions});
    dialog->addText(userMessage);
    dialog->addText(QStringLiteral("Attempt %1 of %2 failed.").arg(attemptNumber).arg(maxAttempts),
                    ZunoAlertDialog::TextStyle::small);
    if (canRetry) {
        dialog->addText(QStringLiteral("Would you like to try again?"));
    }
    const QString answer = co_await Dialogs::show(context, dialog);
    co_return answer == QLatin1String("retry");
}
