#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

class QWidget;
class SupabaseChatError;

/// Turns a failed cloud operation into a message for the user: a dialog or an error toast.
class CloudStorageErrorHandler {
public:
    static constexpr std::chrono::milliseconds kToastDuration{5000};
    static constexpr std::chrono::milliseconds kToastWithRetryDuration{6000};
    static constexpr int kToastTopOffset = 75;

    /// `error` as a cloud error: kept when it is one, else chosen by the words of its text.
    static std::shared_ptr<const SupabaseChatError> toChatError(const std::exception_ptr& error,
                                                                const QString& operationName);
    /// Shows the dialog for the error's kind (`showDialog`) or an error toast at the top centre, with a
    /// "Retry" action that runs `onRetry` when the error is recoverable and `onRetry` is given; completes
    /// when the message is shown. Throws nothing of its own.
    static QCoro::Task<> handleError(QWidget* context, std::exception_ptr error, QString operationName,
                                     std::function<void()> onRetry = {}, bool showDialog = false);
    /// A cloud error's own answer; for any other error whether its text speaks of a timeout, the
    /// connection, the network or an unavailable server.
    static bool isRecoverable(const std::exception_ptr& error);
};
