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
    /// Such as "UPLOAD_FAILED"; may be empty except for a StorageError.
    const QString& code() const { return m_code; }
    /// Set for a StorageError only.
    const std::optional<QString>& fileName() const { return m_fileName; }
    /// Set for a StorageError only.
    const std::optional<QString>& filePath() const { return m_filePath; }
    /// The failure this one stands for; null when there is none.
    const std::exception_ptr& originalError() const { return m_originalError; }
    const QVariantMap& details() const { return m_details; }

    /// True only for the codes where another attempt can succeed.
    bool isRecoverable() const;
    /// Whether the network failed: a network error of any code but UNKNOWN_ERROR, which stands for a
    /// failure that named no cause.
    bool isNetworkFailure() const;
    /// The sentence for the user, chosen by kind and code; for UNKNOWN_ERROR the failure's own text, as
    /// nothing more is known of it.
    QString userFriendlyMessage() const;
    /// "SupabaseChatError: <message>", then " (Code: <code>)": always for a StorageError, for the others
    /// when there is a code.
    QString toString() const;
    const char* what() const noexcept override { return m_what.c_str(); }

    /// Same kind and equal fields; the details are compared value by value (nested maps and lists
    /// element by element) and the causes by their kind and content, not by identity.
    bool operator==(const SupabaseChatError& other) const;

protected:
    struct StorageFacts {
        std::optional<QString> fileName;
        std::optional<QString> filePath;
    };

    SupabaseChatError(Kind kind, QString message, QString code, StorageFacts storageFacts,
                      std::exception_ptr originalError, QVariantMap details);

private:
    Kind m_kind;
    QString m_message;
    QString m_code;
    std::optional<QString> m_fileName;
    std::optional<QString> m_filePath;
    std::exception_ptr m_originalError;
    QVariantMap m_details;
    std::string m_what;
};

/// Consistent with operator==: equal errors hash alike.
size_t qHash(const SupabaseChatError& error, size_t seed = 0);

class StorageError : public SupabaseChatError {
public:
    StorageError(QString message, QString code, std::optional<QString> fileName = std::nullopt,
                 std::optional<QString> filePath = std::nullopt, std::exception_ptr originalError = {},
                 QVariantMap details = {})
        : SupabaseChatError(Kind::storage, std::move(message), std::move(code),
                            StorageFacts{std::move(fileName), std::move(filePath)}, std::move(originalError),
                            std::move(details)) {}

    /// "Storage quota exceeded", QUOTA_EXCEEDED, with the details currentUsage and maxQuota unset.
    static StorageError quotaExceeded();
    /// "Permission denied", PERMISSION_DENIED, with the detail operation unset.
    static StorageError permissionDenied();
    /// "File \"<name>\" not found", followed by " at <path>" when a path is given; FILE_NOT_FOUND.
    static StorageError fileNotFound(const QString& fileName,
                                     const std::optional<QString>& filePath = std::nullopt);
};

class AuthenticationError : public SupabaseChatError {
public:
    explicit AuthenticationError(QString message, QString code = {}, std::exception_ptr originalError = {},
                                 QVariantMap details = {})
        : SupabaseChatError(Kind::authentication, std::move(message), std::move(code), {},
                            std::move(originalError), std::move(details)) {}

    /// "Insufficient permissions", followed by " for <resource>" when given; INSUFFICIENT_PERMISSIONS,
    /// with the details requiredPermission (unset) and resource.
    static AuthenticationError insufficientPermissions(const std::optional<QString>& resource = std::nullopt);
    /// "Unauthorized access", followed by " to <resource>" when given; UNAUTHORIZED, with the detail
    /// resource.
    static AuthenticationError unauthorized(const std::optional<QString>& resource = std::nullopt);
};

class NetworkError : public SupabaseChatError {
public:
    explicit NetworkError(QString message, QString code = {}, std::exception_ptr originalError = {},
                          QVariantMap details = {})
        : SupabaseChatError(Kind::network, std::move(message), std::move(code), {}, std::move(originalError),
                            std::move(details)) {}

    /// "Connection timeout during <operation>", CONNECTION_TIMEOUT, with the details timeout (unset) and
    /// operation.
    static NetworkError connectionTimeout(const QString& operation);
};
