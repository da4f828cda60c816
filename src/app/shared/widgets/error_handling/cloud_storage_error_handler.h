#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

class NetworkError;
class QWidget;
class StorageError;
class SupabaseChatError;

/// Turns a failed cloud operation into a message for the user: a dialog, an error toast or a warning
/// toast, each at the top centre of the window of `context`.
class CloudStorageErrorHandler {
public:
    static constexpr std::chrono::milliseconds kToastDuration{5000};
    static constexpr std::chrono::milliseconds kToastWithRetryDuration{6000};
    static constexpr int kToastTopOffset = 75;

    /// `error` as a cloud error: kept when it is one, else chosen by the words of its text (network,
    /// then authentication, then storage, else an unknown network error).
    static std::shared_ptr<const SupabaseChatError> convertToSupabaseError(const std::exception_ptr& error,
                                                                           const QString& operationName);
    /// Shows the dialog for the error's kind (`showDialog`) or an error toast at the top centre, with a
    /// "Retry" action that runs `onRetry` when the error is recoverable and `onRetry` is given; completes
    /// when the message is shown. Throws nothing of its own.
    static QCoro::Task<> handleError(QWidget* context, std::exception_ptr error, QString operationName,
                                     std::function<void()> onRetry = {}, bool showDialog = false);
    /// A cloud error's own answer; for any other error whether its text speaks of a timeout, the
    /// connection, the network or an unavailable server.
    static bool isRecoverable(const std::exception_ptr& error);
    /// The network error dialog; completes when it closes.
    static QCoro::Task<> handleNetworkError(QWidget* context, NetworkError error);
    /// The storage error dialog; completes when it closes.
    static QCoro::Task<> handleStorageError(QWidget* context, StorageError error);
    /// A warning toast with `message` for `duration`, without a retry action.
    static void showWarning(QWidget* context, const QString& message, std::chrono::milliseconds duration);
};
