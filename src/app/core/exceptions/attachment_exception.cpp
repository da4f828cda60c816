/*
 * Builds attachment exceptions through one named routine per kind of failure, each of which fixes
 * the wording of the message and fills in only the details that kind has. All of them end in the
 * constructor, which stores the parts and renders them once into m_what. Figures that belong to
 * one kind only, such as limits, travel as key and value pairs in the additional data and are read
 * back with additionalValue(). Missing details stay empty optionals and turn into the word null
 * only when text is made.
 */
#include "core/exceptions/attachment_exception.h"

#include "core/constants/file_constraints.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/variant_text.h"

#include <QStringList>

namespace {

// Goes into the message and data of tooManyAttachments(); nothing in this code counts attachments
// against it.
constexpr int kMaxAttachmentCount = 10;
// Stored as the "timeout" value in milliseconds. The message of processingTimeout() spells the
// same limit as "30s" by hand, so both must change together.
constexpr int kProcessingTimeoutMs = 30'000;

// Only a missing value becomes null; a present but empty string stays empty.
QString nameOrNull(const std::optional<QString>& text) {
    return text.value_or(QStringLiteral("null"));
}

// The quotes are added in either case, so a missing name reads "null" within quotes.
QString quoted(const std::optional<QString>& fileName) {
    return QLatin1Char('"') + nameOrNull(fileName) + QLatin1Char('"');
}

// Gives equality a form that ignores the order of entries, as QVariantMap sorts by key. For a
// repeated key the last value wins. Missing data and data without entries both become an empty
// map, so the caller has to tell them apart itself.
QVariantMap asMap(const std::optional<AttachmentErrorData>& data) {
    QVariantMap map;
    if (data) {
        for (const auto& [key, value] : *data) {
            map.insert(key, value);
        }
    }
    return map;
}

// Keeps the entries in their stored order. Missing data reads null, while data without entries
// reads {}.
QString errorDataText(const std::optional<AttachmentErrorData>& data) {
    if (!data) {
        return QStringLiteral("null");
    }
    QStringList parts;
    for (const auto& [key, value] : *data) {
        parts.append(key + QStringLiteral(": ") + variantText(value));
    }
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

}  // namespace

AttachmentException::AttachmentException(AttachmentError type, QString message,
                                         AttachmentExceptionDetails details)
    : m_type(type), m_message(std::move(message)), m_details(std::move(details)) {
    // Runs in the body because toString() reads the type, message and details, which must all be
    // initialised by then.
    m_what = toString().toStdString();
}

// With the name a.png and no path the message reads: File "a.png" not found at path: null.
AttachmentException AttachmentException::fileNotFound(const std::optional<QString>& fileName,
                                                      const std::optional<QString>& filePath) {
    return AttachmentException(AttachmentError::fileNotFound,
                               QStringLiteral("File ") + quoted(fileName) +
                                   QStringLiteral(" not found at path: ") + nameOrNull(filePath),
                               {.fileName = fileName, .filePath = filePath});
}

// The size is kept twice, as the fileSize detail and under "actualSize" next to "maxSize", so the
// data alone shows both sides of the comparison. The caller has already made that comparison; it
// is not repeated here.
AttachmentException AttachmentException::fileTooLarge(const std::optional<QString>& fileName, qint64 fileSize,
                                                      const std::optional<QString>& filePath) {
    return AttachmentException(
        AttachmentError::fileTooLarge,
        QStringLiteral("File ") + quoted(fileName) + QStringLiteral(" (") +
            FileConstraints::formatFileSize(fileSize) + QStringLiteral(") exceeds maximum size limit of ") +
            FileConstraints::maxFileSizeFormatted(),
        {.fileName = fileName,
         .filePath = filePath,
         .fileSize = fileSize,
         .additionalData = AttachmentErrorData{{QStringLiteral("maxSize"), FileConstraints::kMaxFileSize},
                                               {QStringLiteral("actualSize"), fileSize}}});
}

// A count of 12 gives "Too many attachments (12). Maximum allowed: 10". The cast to qint64 stores
// the count with the same type on every platform, whatever the width of qsizetype.
AttachmentException AttachmentException::tooManyAttachments(qsizetype count) {
    return AttachmentException(
        AttachmentError::tooManyAttachments,
        QStringLiteral("Too many attachments (%1). Maximum allowed: %2").arg(count).arg(kMaxAttachmentCount),
        {.additionalData = AttachmentErrorData{{QStringLiteral("count"), qint64(count)},
                                               {QStringLiteral("maxCount"), kMaxAttachmentCount}}});
}

// The reason is both part of the message and stored under "reason", so code can read it without
// taking the message apart.
AttachmentException AttachmentException::invalidMetadata(const std::optional<QString>& fileName,
                                                         const QString& reason) {
    return AttachmentException(
        AttachmentError::invalidMetadata,
        QStringLiteral("Invalid metadata for file ") + quoted(fileName) + QStringLiteral(": ") + reason,
        {.fileName = fileName, .additionalData = AttachmentErrorData{{QStringLiteral("reason"), reason}}});
}

AttachmentException AttachmentException::permissionDenied(const std::optional<QString>& fileName,
                                                          const std::optional<QString>& filePath) {
    return AttachmentException(AttachmentError::permissionDenied,
                               QStringLiteral("Permission denied accessing file ") + quoted(fileName) +
                                   QStringLiteral(" at path: ") + nameOrNull(filePath),
                               {.fileName = fileName, .filePath = filePath});
}

// The cause is kept as an exception_ptr, so it can still be rethrown with its own type; a null
// pointer means no cause and reads null in toString().
AttachmentException AttachmentException::corruptedFile(const std::optional<QString>& fileName,
                                                       const std::optional<QString>& filePath,
                                                       std::exception_ptr originalError) {
    return AttachmentException(
        AttachmentError::corruptedFile,
        QStringLiteral("File ") + quoted(fileName) +
            QStringLiteral(" appears to be corrupted or cannot be read"),
        {.fileName = fileName, .filePath = filePath, .originalError = std::move(originalError)});
}

// The caller's text follows a fixed prefix in the message. This kind is one of the two that
// isRetryable() accepts. The stack trace is carried as ready text and is not collected here.
AttachmentException AttachmentException::networkError(const QString& message,
                                                      std::exception_ptr originalError,
                                                      const std::optional<QString>& fileName,
                                                      const std::optional<QString>& stackTrace) {
    return AttachmentException(
        AttachmentError::networkError,
        QStringLiteral("Network error during attachment processing: ") + message,
        {.fileName = fileName, .originalError = std::move(originalError), .stackTrace = stackTrace});
}

// For a.pdf and the operation "upload" the message ends in: file "a.pdf" during upload (timeout:
// 30s), and the data holds 30000 under "timeout" and "upload" under "operation".
AttachmentException AttachmentException::processingTimeout(const std::optional<QString>& fileName,
                                                           const QString& operation) {
    return AttachmentException(
        AttachmentError::processingTimeout,
        QStringLiteral("Processing timeout for file ") + quoted(fileName) + QStringLiteral(" during ") +
            operation + QStringLiteral(" (timeout: 30s)"),
        {.fileName = fileName,
         .additionalData = AttachmentErrorData{{QStringLiteral("timeout"), kProcessingTimeoutMs},
                                               {QStringLiteral("operation"), operation}}});
}

// No path is recorded, so filePath reads null in toString(); the cause appears there too, but not
// in the message.
AttachmentException AttachmentException::thumbnailGenerationFailed(const std::optional<QString>& fileName,
                                                                   std::exception_ptr originalError) {
    return AttachmentException(AttachmentError::thumbnailGenerationFailed,
                               QStringLiteral("Failed to generate thumbnail for file ") + quoted(fileName),
                               {.fileName = fileName, .originalError = std::move(originalError)});
}

AttachmentException AttachmentException::base64ConversionFailed(const std::optional<QString>& fileName,
                                                                std::exception_ptr originalError) {
    return AttachmentException(
        AttachmentError::base64ConversionFailed,
        QStringLiteral("Failed to convert file ") + quoted(fileName) + QStringLiteral(" to base64 format"),
        {.fileName = fileName, .originalError = std::move(originalError)});
}

// Carries the caller's own text behind a fixed prefix, with the cause and the trace if there are
// any. isRetryable() gives false for this kind.
AttachmentException AttachmentException::unknown(const QString& message,
                                                 const std::optional<QString>& fileName,
                                                 std::exception_ptr originalError,
                                                 const std::optional<QString>& stackTrace) {
    return AttachmentException(
        AttachmentError::unknown, QStringLiteral("Unknown attachment error: ") + message,
        {.fileName = fileName, .originalError = std::move(originalError), .stackTrace = stackTrace});
}

// Searches the pairs in order, and the first entry with the key wins. After
// tooManyAttachments(12), "maxCount" gives 10 and "timeout" gives an invalid QVariant, as does any
// key when there is no additional data.
QVariant AttachmentException::additionalValue(const QString& key) const {
    if (m_details.additionalData) {
        for (const auto& [entryKey, value] : *m_details.additionalData) {
            if (entryKey == key) {
                return value;
            }
        }
    }
    return {};
}

// Lists the fields in a fixed order and writes null for each one that is missing, so the shape of
// the text does not depend on the kind of failure.
QString AttachmentException::toString() const {
    const QString originalError =
        m_details.originalError ? exceptionText(m_details.originalError) : QStringLiteral("null");
    const QString fileSize =
        m_details.fileSize ? QString::number(*m_details.fileSize) : QStringLiteral("null");
    // The leading :: is needed because this member function hides the free toString() for
    // AttachmentError.
    return QStringLiteral("AttachmentException(type: ") + ::toString(m_type) + QStringLiteral(", message: ") +
           m_message + QStringLiteral(", fileName: ") + nameOrNull(m_details.fileName) +
           QStringLiteral(", filePath: ") + nameOrNull(m_details.filePath) + QStringLiteral(", fileSize: ") +
           fileSize + QStringLiteral(", mimeType: ") + nameOrNull(m_details.mimeType) +
           QStringLiteral(", originalError: ") + originalError + QStringLiteral(", stackTrace: ") +
           nameOrNull(m_details.stackTrace) + QStringLiteral(", additionalData: ") +
           errorDataText(m_details.additionalData) + QLatin1Char(')');
}

// Two causes are equal only when both pointers refer to the same exception object or both are
// null; separate exceptions with the same text differ. The has_value() check keeps missing data
// apart from data without entries, which asMap() turns into the same empty map. m_what is left out
// because it is derived from the fields compared here.
bool AttachmentException::operator==(const AttachmentException& other) const {
    return m_type == other.m_type && m_message == other.m_message &&
           m_details.fileName == other.m_details.fileName && m_details.filePath == other.m_details.filePath &&
           m_details.fileSize == other.m_details.fileSize && m_details.mimeType == other.m_details.mimeType &&
           m_details.stackTrace == other.m_details.stackTrace &&
           m_details.originalError == other.m_details.originalError &&
           m_details.additionalData.has_value() == other.m_details.additionalData.has_value() &&
           asMap(m_details.additionalData) == asMap(other.m_details.additionalData);
}
