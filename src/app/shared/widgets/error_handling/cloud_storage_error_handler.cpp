/*
 * Classifies a failed cloud operation and shows it to the user. An exception first becomes one of
 * three SupabaseChatError types, by its own type or else by words in its text; handleError logs
 * the result and then shows either a toast or the dialog for that kind. Toasts, warnings included,
 * go through one helper that needs a ToastHost above the given widget. The dialogs themselves come
 * from ErrorDialogs, and the methods here wait until they close.
 */
#include "shared/widgets/error_handling/cloud_storage_error_handler.h"

#include "core/exceptions/supabase_chat_error.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "shared/services/toast_host.h"
#include "shared/widgets/error_handling/error_dialogs.h"
#include "shared/widgets/zuno_message_toast.h"

namespace {

// The comparison is case-sensitive, so callers pass lowercased text and the words must be
// lowercase as well.
bool containsAny(const QString& text, std::initializer_list<const char*> words) {
    for (const char* word : words) {
        if (text.contains(QLatin1String(word))) {
            return true;
        }
    }
    return false;
}

// Copies the error by its concrete type, because copying through the base reference would slice
// off what the derived class adds. The casts are unchecked and rely on kind() matching the real
// type, so a new kind needs its own case here; otherwise it would end in the NetworkError cast
// below.
std::shared_ptr<const SupabaseChatError> copyOf(const SupabaseChatError& error) {
    switch (error.kind()) {
        case SupabaseChatError::Kind::storage:
            return std::make_shared<StorageError>(static_cast<const StorageError&>(error));
        case SupabaseChatError::Kind::authentication:
            return std::make_shared<AuthenticationError>(static_cast<const AuthenticationError&>(error));
        case SupabaseChatError::Kind::network:
            break;
    }
    return std::make_shared<NetworkError>(static_cast<const NetworkError&>(error));
}

void showCloudToast(QWidget* context, ZunoMessageToast::Options options, std::chrono::milliseconds duration) {
    ToastHost* host = context != nullptr ? ToastHost::find(context) : nullptr;
    // Without a widget or a host there is nowhere to show the toast, so the message is only logged
    // and the caller isn't told.
    if (host == nullptr) {
        logWarning(QStringLiteral("no toast host above the screen; the toast is not shown"));
        return;
    }
    options.context = context;
    // The callback keeps a plain pointer to the host, so the host has to outlive the toast.
    auto* toast = new ZunoMessageToast(std::move(options), [host] { host->dismissAll(); });
    host->show(toast, duration,
               ToastPlacement{Qt::AlignTop | Qt::AlignHCenter,
                              QPoint(0, CloudStorageErrorHandler::kToastTopOffset)});
}

void showCloudErrorToast(QWidget* context, const SupabaseChatError& error, std::function<void()> onRetry) {
    // Worked out before onRetry is moved away, since the choice of duration below still needs it
    // and a moved-from function can't be relied on to tell. With a retry the toast lasts 6000 ms,
    // otherwise 5000 ms.
    const bool retryOffered = error.isRecoverable() && onRetry;
    ZunoMessageToast::Options options;
    options.type = MessageType::error;
    options.message = error.userFriendlyMessage();
    if (retryOffered) {
        options.onRetry = std::move(onRetry);
        options.retryLabel = QStringLiteral("Retry");
    }
    showCloudToast(context, std::move(options),
                   retryOffered ? CloudStorageErrorHandler::kToastWithRetryDuration
                                : CloudStorageErrorHandler::kToastDuration);
}

}  // namespace

// Rethrowing is how the type held in an exception_ptr is found, so error must not be null. Except
// for an error that is already a SupabaseChatError, the original exception is passed on to the new
// object.
std::shared_ptr<const SupabaseChatError> CloudStorageErrorHandler::convertToSupabaseError(
    const std::exception_ptr& error, const QString& operationName) {
    try {
        std::rethrow_exception(error);
    } catch (const SupabaseChatError& chatError) {
        return copyOf(chatError);
    } catch (...) {
    }
    const QString text = exceptionText(error);
    const QString lower = text.toLower();
    // The order of the three tests decides when several match: "Upload timeout" contains words of
    // the first and the last group and becomes a NetworkError, not a StorageError.
    if (containsAny(lower, {"network", "connection", "timeout"})) {
        return std::make_shared<NetworkError>(QStringLiteral("Network error during ") + operationName,
                                              QStringLiteral("NETWORK_ERROR"), error);
    }
    if (containsAny(lower, {"auth", "unauthorized"})) {
        return std::make_shared<AuthenticationError>(
            QStringLiteral("Authentication error during ") + operationName, QStringLiteral("AUTH_ERROR"),
            error);
    }
    if (containsAny(lower, {"storage", "file", "upload"})) {
        return std::make_shared<StorageError>(QStringLiteral("Storage error during ") + operationName,
                                              QStringLiteral("STORAGE_ERROR"), std::nullopt, std::nullopt,
                                              error);
    }
    // The only branch that puts the original text into the message, because no word has told what
    // went wrong.
    return std::make_shared<NetworkError>(
        QStringLiteral("Unknown error during ") + operationName + QStringLiteral(": ") + text,
        QStringLiteral("UNKNOWN_ERROR"), error);
}

QCoro::Task<> CloudStorageErrorHandler::handleError(QWidget* context, std::exception_ptr error,
                                                    QString operationName, std::function<void()> onRetry,
                                                    bool showDialog) {
    // Held in the coroutine frame, so the references given to the dialogs below stay valid while
    // they are awaited.
    const std::shared_ptr<const SupabaseChatError> chatError = convertToSupabaseError(error, operationName);
    logError(QStringLiteral("Cloud operation failed: ") + operationName + QStringLiteral(": ") +
             chatError->toString());
    if (!showDialog) {
        // Only the toast can offer onRetry; the dialogs below aren't given it. This path doesn't
        // wait for the toast to go away.
        showCloudErrorToast(context, *chatError, std::move(onRetry));
        co_return;
    }
    switch (chatError->kind()) {
        case SupabaseChatError::Kind::storage:
            co_await ErrorDialogs::showStorageErrorDialog(context,
                                                          static_cast<const StorageError&>(*chatError));
            break;
        case SupabaseChatError::Kind::authentication:
            co_await ErrorDialogs::showAuthErrorDialog(context,
                                                       static_cast<const AuthenticationError&>(*chatError));
            break;
        case SupabaseChatError::Kind::network:
            // NetworkError also carries failures that matched no word (UNKNOWN_ERROR above), so
            // the kind alone doesn't justify a dialog with connection tips.
            if (chatError->isNetworkFailure()) {
                co_await ErrorDialogs::showNetworkErrorDialog(context,
                                                              static_cast<const NetworkError&>(*chatError));
            } else {
                co_await ErrorDialogs::showGenericErrorDialog(context, chatError->userFriendlyMessage());
            }
            break;
    }
}

bool CloudStorageErrorHandler::isRecoverable(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SupabaseChatError& chatError) {
        return chatError.isRecoverable();
    } catch (...) {
    }
    // Judges by text only when the error has no answer of its own: "Connection reset" gives true,
    // "File too large" gives false.
    return containsAny(exceptionText(error).toLower(),
                       {"timeout", "connection", "network", "server unavailable"});
}

// Takes the error by value so that the coroutine frame owns it while the dialog, which gets a
// reference, is open.
QCoro::Task<> CloudStorageErrorHandler::handleNetworkError(QWidget* context, NetworkError error) {
    co_await ErrorDialogs::showNetworkErrorDialog(context, error);
}

QCoro::Task<> CloudStorageErrorHandler::handleStorageError(QWidget* context, StorageError error) {
    co_await ErrorDialogs::showStorageErrorDialog(context, error);
}

void CloudStorageErrorHandler::showWarning(QWidget* context, const QString& message,
                                           std::chrono::milliseconds duration) {
    ZunoMessageToast::Options options;
    options.type = MessageType::warning;
    options.message = message;
    showCloudToast(context, std::move(options), duration);
}
