#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

class AuthenticationError;
class NetworkError;
class QWidget;
class StorageError;

/// The modal dialogs that explain a failed storage, authentication or network operation. Each completes
/// when its dialog closes.
class ErrorDialogs {
public:
    static QCoro::Task<> showGenericErrorDialog(QWidget* context, QString message);
    static QCoro::Task<> showStorageErrorDialog(QWidget* context, const StorageError& error);
    static QCoro::Task<> showAuthErrorDialog(QWidget* context, const AuthenticationError& error);
    static QCoro::Task<> showNetworkErrorDialog(QWidget* context, const NetworkError& error);

    static QString storageErrorTitle(const QString& code);
    /// The role of the storage dialog's icon for `code`, such as "missing_file".
    static QString storageErrorIcon(const QString& code);
    /// The advice block for `code`: its heading, then the bulleted lines; empty for none.
    static QStringList storageErrorSuggestions(const QString& code);
};
