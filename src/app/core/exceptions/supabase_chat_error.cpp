#include "core/exceptions/supabase_chat_error.h"

#include <QHash>

namespace {

using Texts = QHash<QString, QString>;

const Texts& storageTexts() {
    static const Texts texts{
        {QStringLiteral("UPLOAD_FAILED"), QStringLiteral("Failed to upload file. Please try again.")},
        {QStringLiteral("DOWNLOAD_FAILED"),
         QStringLiteral("Failed to download file. Please check your connection.")},
        {QStringLiteral("FILE_NOT_FOUND"),
         QStringLiteral("File not found. It may have been deleted or moved.")},
        {QStringLiteral("FILE_TOO_LARGE"),
         QStringLiteral("File is too large. Please choose a smaller file.")},
        {QStringLiteral("INVALID_FILE_TYPE"),
         QStringLiteral("File type not supported. Please choose a different file.")},
        {QStringLiteral("QUOTA_EXCEEDED"),
         QStringLiteral("Storage quota exceeded. Please free up some space.")},
        {QStringLiteral("PERMISSION_DENIED"),
         QStringLiteral("Permission denied. You don't have access to this file.")},
    };
    return texts;
}

const Texts& authenticationTexts() {
    static const Texts texts{
        {QStringLiteral("INVALID_SESSION"),
         QStringLiteral("Your session has expired. Please sign in again.")},
        {QStringLiteral("TOKEN_EXPIRED"), QStringLiteral("Your session has expired. Please sign in again.")},
        {QStringLiteral("UNAUTHORIZED"),
         QStringLiteral("You don't have permission to access this resource.")},
        {QStringLiteral("INSUFFICIENT_PERMISSIONS"),
         QStringLiteral("You don't have sufficient permissions for this action.")},
        {QStringLiteral("USER_NOT_FOUND"),
         QStringLiteral("User account not found. Please check your credentials.")},
    };
    return texts;
}

const Texts& networkTexts() {
    static const Texts texts{
        {QStringLiteral("CONNECTION_TIMEOUT"),
         QStringLiteral("Connection timed out. Please check your internet connection and try again.")},
        {QStringLiteral("CONNECTION_REFUSED"),
         QStringLiteral("Unable to connect to the server. Please try again later.")},
        {QStringLiteral("NO_INTERNET"),
         QStringLiteral("No internet connection. Please check your network settings.")},
        {QStringLiteral("SERVER_UNAVAILABLE"),
         QStringLiteral("Service is temporarily unavailable. Please try again later.")},
        {QStringLiteral("RATE_LIMIT_EXCEEDED"),
         QStringLiteral("Too many requests. Please wait a moment before trying again.")},
    };
    return texts;
}

}  // namespace

SupabaseChatError::SupabaseChatError(Kind kind, QString message, QString code,
                                     std::exception_ptr originalError, QVariantMap details)
    : m_kind(kind),
      m_message(std::move(message)),
      m_code(std::move(code)),
      m_originalError(std::move(originalError)),
      m_details(std::move(details)),
      m_what(toString().toStdString()) {}

bool SupabaseChatError::isRecoverable() const {
    switch (m_kind) {
        case Kind::storage:
            return m_code == QLatin1String("UPLOAD_FAILED") || m_code == QLatin1String("DOWNLOAD_FAILED");
        case Kind::authentication:
            return m_code == QLatin1String("TOKEN_EXPIRED") || m_code == QLatin1String("INVALID_SESSION");
        case Kind::network:
            return m_code == QLatin1String("CONNECTION_TIMEOUT") ||
                   m_code == QLatin1String("SERVER_UNAVAILABLE") ||
                   m_code == QLatin1String("RATE_LIMIT_EXCEEDED");
    }
    return false;
}

QString SupabaseChatError::userFriendlyMessage() const {
    switch (m_kind) {
        case Kind::storage:
            return storageTexts().value(m_code, QStringLiteral("File operation failed. Please try again."));
        case Kind::authentication:
            return authenticationTexts().value(m_code,
                                               QStringLiteral("Authentication error. Please sign in again."));
        case Kind::network:
            break;
    }
    return networkTexts().value(
        m_code, QStringLiteral("Network error occurred. Please check your connection and try again."));
}

QString SupabaseChatError::toString() const {
    QString text = QStringLiteral("SupabaseChatError: ") + m_message;
    if (!m_code.isEmpty()) {
        text += QStringLiteral(" (Code: ") + m_code + QLatin1Char(')');
    }
    return text;
}
