#pragma once

#include <QString>
#include <QVariantMap>

#include <exception>
#include <optional>
#include <string>

/// A failed cloud operation: a storage, authentication or network error with a code that chooses the
/// sentence the user sees and whether trying again can help.
class SupabaseChatError : public std::exception {
public:
    enum class Kind { storage, authentication, network };

    Kind kind() const { return m_kind; }
    const QString& message() const { return m_message; }
    /// Such as "UPLOAD_FAILED"; may be empty.
    const QString& code() const { return m_code; }
    /// The failure this one stands for; null when there is none.
    const std::exception_ptr& originalError() const { return m_originalError; }
    const QVariantMap& details() const { return m_details; }

    /// True only for the codes where another attempt can succeed.
    bool isRecoverable() const;
    /// The sentence for the user, chosen by kind and code.
    QString userFriendlyMessage() const;
    /// "SupabaseChatError: <message>" and " (Code: <code>)" when there is a code.
    QString toString() const;
    const char* what() const noexcept override { return m_what.c_str(); }

protected:
    SupabaseChatError(Kind kind, QString message, QString code, std::exception_ptr originalError,
                      QVariantMap details);

private:
    Kind m_kind;
    QString m_message;
    QString m_code;
    std::exception_ptr m_originalError;
    QVariantMap m_details;
    std::string m_what;
};

class StorageError : public SupabaseChatError {
public:
    explicit StorageError(QString message, QString code = {}, std::optional<QString> fileName = std::nullopt,
                          std::optional<QString> filePath = std::nullopt,
                          std::exception_ptr originalError = {}, QVariantMap details = {})
        : SupabaseChatError(Kind::storage, std::move(message), std::move(code), std::move(originalError),
                            std::move(details)),
          m_fileName(std::move(fileName)),
          m_filePath(std::move(filePath)) {}

    const std::optional<QString>& fileName() const { return m_fileName; }
    const std::optional<QString>& filePath() const { return m_filePath; }

private:
    std::optional<QString> m_fileName;
    std::optional<QString> m_filePath;
};

class AuthenticationError : public SupabaseChatError {
public:
    explicit AuthenticationError(QString message, QString code = {}, std::exception_ptr originalError = {},
                                 QVariantMap details = {})
        : SupabaseChatError(Kind::authentication, std::move(message), std::move(code),
                            std::move(originalError), std::move(details)) {}
};

class NetworkError : public SupabaseChatError {
public:
    explicit NetworkError(QString message, QString code = {}, std::exception_ptr originalError = {},
                          QVariantMap details = {})
        : SupabaseChatError(Kind::network, std::move(message), std::move(code), std::move(originalError),
                            std::move(details)) {}
};
