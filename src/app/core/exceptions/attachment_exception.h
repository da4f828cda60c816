#pragma once

#include "core/exceptions/attachment_error.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <exception>
#include <optional>
#include <string>
#include <utility>

/// Kind-specific details of an AttachmentException, kept in the order they were given.
using AttachmentErrorData = QList<std::pair<QString, QVariant>>;

/// The optional parts of an AttachmentException.
struct AttachmentExceptionDetails {
    std::optional<QString> fileName{};
    std::optional<QString> filePath{};
    std::optional<qint64> fileSize{};
    std::optional<QString> mimeType{};
    /// The failure that was caught; null when there is none.
    std::exception_ptr originalError{};
    /// Where the failure was caught.
    std::optional<QString> stackTrace{};
    std::optional<AttachmentErrorData> additionalData{};
};

/// A failed attachment step: a kind, a message fixed by the factory of that kind and what is known of the
/// file. Returned inside results and thrown by some preparation steps; what() is the text form.
class AttachmentException : public std::exception {
public:
    AttachmentException(AttachmentError type, QString message, AttachmentExceptionDetails details = {});

    /// "File \"<name>\" not found at path: <path>".
    static AttachmentException fileNotFound(const std::optional<QString>& fileName,
                                            const std::optional<QString>& filePath);
    /// "File \"<name>\" (<size>) exceeds maximum size limit of 50.0 MB", with maxSize and actualSize.
    static AttachmentException fileTooLarge(const std::optional<QString>& fileName, qint64 fileSize,
                                            const std::optional<QString>& filePath = std::nullopt);
    /// "Too many attachments (<count>). Maximum allowed: 10", with count and maxCount.
    static AttachmentException tooManyAttachments(qsizetype count);
    /// "Invalid metadata for file \"<name>\": <reason>", with reason.
    static AttachmentException invalidMetadata(const std::optional<QString>& fileName, const QString& reason);
    /// "Permission denied accessing file \"<name>\" at path: <path>".
    static AttachmentException permissionDenied(const std::optional<QString>& fileName,
                                                const std::optional<QString>& filePath);
    /// "File \"<name>\" appears to be corrupted or cannot be read".
    static AttachmentException corruptedFile(const std::optional<QString>& fileName,
                                             const std::optional<QString>& filePath,
                                             std::exception_ptr originalError = {});
    /// "Network error during attachment processing: <message>".
    static AttachmentException networkError(const QString& message, std::exception_ptr originalError,
                                            const std::optional<QString>& fileName = std::nullopt,
                                            const std::optional<QString>& stackTrace = std::nullopt);
    /// "Processing timeout for file \"<name>\" during <operation> (timeout: 30s)", with timeout 30000
    /// and operation. Nothing enforces the 30 seconds; they are part of the text.
    static AttachmentException processingTimeout(const std::optional<QString>& fileName,
                                                 const QString& operation);
    /// "Failed to generate thumbnail for file \"<name>\"".
    static AttachmentException thumbnailGenerationFailed(const std::optional<QString>& fileName,
                                                         std::exception_ptr originalError);
    /// "Failed to convert file \"<name>\" to base64 format".
    static AttachmentException base64ConversionFailed(const std::optional<QString>& fileName,
                                                      std::exception_ptr originalError);
    /// "Unknown attachment error: <message>".
    static AttachmentException unknown(const QString& message,
                                       const std::optional<QString>& fileName = std::nullopt,
                                       std::exception_ptr originalError = {},
                                       const std::optional<QString>& stackTrace = std::nullopt);

    AttachmentError type() const { return m_type; }
    const QString& message() const { return m_message; }
    const std::optional<QString>& fileName() const { return m_details.fileName; }
    const std::optional<QString>& filePath() const { return m_details.filePath; }
    const std::optional<qint64>& fileSize() const { return m_details.fileSize; }
    /// No factory sets it.
    const std::optional<QString>& mimeType() const { return m_details.mimeType; }
    const std::exception_ptr& originalError() const { return m_details.originalError; }
    const std::optional<QString>& stackTrace() const { return m_details.stackTrace; }
    const std::optional<AttachmentErrorData>& additionalData() const { return m_details.additionalData; }
    /// The detail under `key`; an invalid QVariant when there is none.
    QVariant additionalValue(const QString& key) const;

    /// "AttachmentException(type: AttachmentError.<kind>, message: …, fileName: …, filePath: …,
    /// fileSize: …, mimeType: …, originalError: …, stackTrace: …, additionalData: {…})", absent values
    /// written as "null".
    QString toString() const;
    const char* what() const noexcept override { return m_what.c_str(); }

    /// Same kind, message, file facts and stack trace, the same caught failure and equal details
    /// (compared by key).
    bool operator==(const AttachmentException& other) const;

private:
    AttachmentError m_type;
    QString m_message;
    AttachmentExceptionDetails m_details;
    std::string m_what;
};
