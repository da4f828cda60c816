/*
 * Judges outgoing attachments and gathers the findings instead of stopping at the first. A batch
 * is checked for count and combined size, then each record goes through the same chain of field,
 * size, type, file and name checks, and a search for duplicates comes last. The helpers share no
 * state: they append to an error list and a warning list owned by the caller, and one error is
 * enough to make the result a failure. The start of a file is read once, and the access and
 * integrity steps both judge that reading.
 */
#include "data/services/attachment_validation_service.h"

#include "core/constants/file_constraints.h"
#include "core/constants/mime_types.h"
#include "core/exceptions/general_exception.h"
#include "core/helpers/log_helper.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <exception>
#include <optional>
#include <source_location>

namespace {

// The limit itself is allowed: 10 attachments pass, 11 give an error.
constexpr qsizetype kMaxBatchAttachments = 10;
// 40 MiB (40 × 1,024 × 1,024 bytes). A size above it only draws a warning; the hard limit is
// FileConstraints::kMaxFileSize.
constexpr qint64 kLargeAttachmentSize = 41'943'040;
// Counted in UTF-16 units, as QString::size() does, so an emoji outside the basic plane counts as
// two.
constexpr qsizetype kLongAttachmentName = 100;
// Every signature the integrity step knows fits in the first 12 bytes.
constexpr qint64 kAttachmentHeadBytes = 12;

// Characters that Windows does not allow in file names; a name holding one draws a warning, not an
// error.
const QString kAttachmentNameSpecialCharacters = QStringLiteral("<>:\"/\\|?*");

// The start of an attachment's file, read once for the access and integrity steps.
struct AttachmentFileHead {
    // At most 12 bytes. Empty for an empty file and also after a failure, so `failure` has to be
    // tested first.
    QByteArray bytes{};
    std::exception_ptr failure{};
    // Set only together with `failure`; it selects the permission error instead of the
    // corrupted-file error.
    bool accessDenied = false;
};

// Failures to open or read come back inside the head rather than being thrown, so two later steps
// can each decide what the same failure means to them.
AttachmentFileHead readAttachmentHead(const QString& path) {
    // Asked before opening, because a failed open() alone would not be sorted into the permission
    // case here.
    if (!QFileInfo(path).isReadable()) {
        return {.failure =
                    std::make_exception_ptr(GeneralException(QStringLiteral("Permission denied: ") + path)),
                .accessDenied = true};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {.failure = std::make_exception_ptr(GeneralException(file.errorString()))};
    }
    QByteArray bytes = file.read(kAttachmentHeadBytes);
    // read() gives an empty array both at the end of an empty file and on failure; the file's
    // error state tells the two apart.
    if (file.error() != QFileDevice::NoError) {
        return {.failure = std::make_exception_ptr(GeneralException(file.errorString()))};
    }
    return {.bytes = std::move(bytes)};
}

// Whether the first bytes fit the image type; a head too short for a signature fails it.
bool hasAttachmentImageSignature(const QByteArray& head, const QString& mimeType) {
    // Applies to every type, so even an image type without a signature below fails with fewer than
    // 4 bytes.
    if (head.size() < 4) {
        return false;
    }
    const QString type = mimeType.toLower();
    if (type == QLatin1String("image/jpeg") || type == QLatin1String("image/jpg")) {
        return head.startsWith("\xFF\xD8");
    }
    if (type == QLatin1String("image/png")) {
        return head.startsWith("\x89PNG");
    }
    if (type == QLatin1String("image/gif")) {
        // Accepts the starts of GIF87a and GIF89a. The size test comes first because at(4) needs a
        // fifth byte, which the 4-byte check above does not promise.
        return head.size() >= 5 && head.startsWith("GIF8") && (head.at(4) == '7' || head.at(4) == '9');
    }
    if (type == QLatin1String("image/webp")) {
        // A WebP file is a RIFF container: "RIFF" in bytes 0 to 3, a length in bytes 4 to 7, then
        // "WEBP" in bytes 8 to 11. The length is not compared.
        return head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP";
    }
    // Types without a known signature pass, so they do not draw a warning for a format that was
    // never checked.
    return true;
}

bool isOlderOfficeMimeType(const QString& mimeType) {
    return mimeType == QLatin1String("application/msword") ||
           mimeType == QLatin1String("application/vnd.ms-excel") ||
           mimeType == QLatin1String("application/vnd.ms-powerpoint");
}

QString quotedAttachmentName(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// An empty list becomes an absent value, so a reader of the result can take the presence of
// warnings to mean that there is at least one.
std::optional<QStringList> attachmentWarningsOrAbsent(const QStringList& warnings) {
    return warnings.isEmpty() ? std::nullopt : std::optional<QStringList>(warnings);
}

// Errors alone decide between failure and success; warnings travel with either outcome.
AttachmentValidationResult attachmentResultOf(const QList<AttachmentException>& errors,
                                              const QStringList& warnings) {
    if (!errors.isEmpty()) {
        return AttachmentValidationResult::failure(errors, attachmentWarningsOrAbsent(warnings));
    }
    return AttachmentValidationResult::success(attachmentWarningsOrAbsent(warnings));
}

// The checks are independent, so a record with several gaps gets one error for each. An empty
// record name is replaced by "Unknown file" only in its own error; the other errors carry the name
// as it is.
void checkAttachmentRecordFields(const AttachmentModel& attachment, QList<AttachmentException>& errors) {
    const QString& name = attachment.name;
    if (attachment.id.isEmpty()) {
        errors.append(AttachmentException::invalidMetadata(name, QStringLiteral("Missing attachment ID")));
    }
    if (name.isEmpty()) {
        errors.append(AttachmentException::invalidMetadata(QStringLiteral("Unknown file"),
                                                           QStringLiteral("Missing file name")));
    }
    if (attachment.path.isEmpty()) {
        errors.append(AttachmentException::invalidMetadata(name, QStringLiteral("Missing file path")));
    }
    // Catches zero as well as negative sizes. This is the size the record reports; the length on
    // disk is compared in the integrity step.
    if (attachment.size < 1) {
        errors.append(AttachmentException::invalidMetadata(
            name, QStringLiteral("Invalid file size: ") + QString::number(attachment.size)));
    }
    if (attachment.mimeType.isEmpty()) {
        errors.append(AttachmentException::invalidMetadata(name, QStringLiteral("Missing MIME type")));
    }
}

void checkAttachmentSize(const AttachmentModel& attachment, QList<AttachmentException>& errors,
                         QStringList& warnings) {
    // A file over the hard limit gets the error alone, since advice to compress it for speed would
    // add nothing. A size equal to the limit is still accepted.
    if (attachment.size > FileConstraints::kMaxFileSize) {
        errors.append(AttachmentException::fileTooLarge(attachment.name, attachment.size, attachment.path));
        return;
    }
    if (attachment.size <= kLargeAttachmentSize) {
        return;
    }
    const QString size = FileConstraints::formatFileSize(attachment.size);
    warnings.append(QStringLiteral("File ") + quotedAttachmentName(attachment.name) +
                    QStringLiteral(" is quite large (") + size +
                    QStringLiteral("). Consider compressing it for faster processing."));
    // A large image gets this warning on top of the general one, so it adds two entries to the
    // list.
    if (attachment.type == AttachmentType::image) {
        warnings.append(QStringLiteral("Image ") + quotedAttachmentName(attachment.name) +
                        QStringLiteral(" is quite large (") + size +
                        QStringLiteral("). Consider reducing its resolution or quality."));
    }
}

// Only adds warnings: a doubtful type does not stop the send. The three tests are independent, so
// one file can draw several of them.
void checkAttachmentType(const AttachmentModel& attachment, QStringList& warnings) {
    const QString name = quotedAttachmentName(attachment.name);
    const std::optional<QString> byExtension = MimeTypes::forPath(attachment.path);
    // An extension without a known MIME type leaves `byExtension` empty, and then there is nothing
    // to compare with the record.
    if (byExtension && *byExtension != attachment.mimeType) {
        warnings.append(QStringLiteral("File ") + name + QStringLiteral(" has MIME type \"") +
                        attachment.mimeType + QStringLiteral("\" but extension suggests \"") + *byExtension +
                        QStringLiteral("\". This might cause processing issues."));
    }
    if (!attachment.isOpenRouterSupported()) {
        warnings.append(QStringLiteral("File ") + name + QStringLiteral(" (") + attachment.mimeType +
                        QStringLiteral(") may not be fully supported by the AI service. Only images and PDFs "
                                       "have full support."));
    }
    if (isOlderOfficeMimeType(attachment.mimeType)) {
        warnings.append(
            QStringLiteral("File ") + name +
            QStringLiteral(" is in an older Microsoft Office format. Consider converting to a newer "
                           "format (.docx, .xlsx, .pptx) for better compatibility."));
    }
}

void checkAttachmentAccess(const AttachmentModel& attachment, const AttachmentFileHead& head,
                           QList<AttachmentException>& errors) {
    if (!head.failure) {
        return;
    }
    if (head.accessDenied) {
        errors.append(AttachmentException::permissionDenied(attachment.name, attachment.path));
    } else {
        // Any failure other than denied access counts as a corrupted file, and the original
        // exception goes along as its cause.
        errors.append(AttachmentException::corruptedFile(attachment.name, attachment.path, head.failure));
    }
}

void checkAttachmentIntegrity(const AttachmentModel& attachment, qint64 length,
                              const AttachmentFileHead& head, QList<AttachmentException>& errors,
                              QStringList& warnings) {
    // Runs for every type of file, before the return for other types below. A difference is only a
    // warning, for example when the file was edited after it was picked.
    if (length != attachment.size) {
        warnings.append(QStringLiteral("File ") + quotedAttachmentName(attachment.name) +
                        QStringLiteral(" size mismatch. Reported: ") +
                        FileConstraints::formatFileSize(attachment.size) + QStringLiteral(", Actual: ") +
                        FileConstraints::formatFileSize(length));
    }
    const bool isImage = attachment.type == AttachmentType::image;
    // Only images and PDFs have their first bytes judged; other files are done after the length
    // comparison.
    if (!isImage && attachment.mimeType != QLatin1String("application/pdf")) {
        return;
    }
    // Must come before the test for empty bytes, because a failed reading leaves `bytes` empty too
    // and its cause would be lost. For these types the error comes in addition to the one from the
    // access step.
    if (head.failure) {
        errors.append(AttachmentException::corruptedFile(attachment.name, attachment.path, head.failure));
        return;
    }
    // The reading succeeded but the file holds nothing. That is an error, while a wrong signature
    // below is only a warning.
    if (head.bytes.isEmpty()) {
        errors.append(AttachmentException::corruptedFile(attachment.name, attachment.path));
        return;
    }
    if (isImage) {
        if (!hasAttachmentImageSignature(head.bytes, attachment.mimeType)) {
            warnings.append(QStringLiteral("Image file ") + quotedAttachmentName(attachment.name) +
                            QStringLiteral(" may be corrupted or have an incorrect format."));
        }
    } else if (!head.bytes.startsWith("%PDF")) {
        warnings.append(QStringLiteral("PDF file ") + quotedAttachmentName(attachment.name) +
                        QStringLiteral(" may be corrupted or not a valid PDF."));
    }
}

// Looks at the name alone and only adds warnings. For example, ".env" is reported as hidden but
// not as lacking an extension, because it contains a dot, while "a:b" is reported for its special
// character and for the missing extension.
void checkAttachmentName(const QString& name, QStringList& warnings) {
    const QString quoted = quotedAttachmentName(name);
    if (name.size() > kLongAttachmentName) {
        warnings.append(QStringLiteral("File name ") + quoted +
                        QStringLiteral(" is very long. Consider using a shorter name."));
    }
    if (std::any_of(name.cbegin(), name.cend(),
                    [](QChar character) { return kAttachmentNameSpecialCharacters.contains(character); })) {
        warnings.append(QStringLiteral("File name ") + quoted +
                        QStringLiteral(" contains special characters that might cause issues."));
    }
    if (!name.contains(QLatin1Char('.'))) {
        warnings.append(QStringLiteral("File ") + quoted +
                        QStringLiteral(" has no extension. This might cause format detection issues."));
    }
    if (name.startsWith(QLatin1Char('.'))) {
        warnings.append(QStringLiteral("File ") + quoted + QStringLiteral(" appears to be a hidden file."));
    }
}

}  // namespace

// The body awaits nothing, so the checks, including the file reads, run to the end on the thread
// that runs the coroutine. The list is taken by value and stays alive in the coroutine's frame.
QCoro::Task<AttachmentValidationResult> AttachmentValidationService::validateAttachments(
    QList<AttachmentModel> attachments) const {
    AttachmentValidationResult result = checkBatch(attachments);
    co_return result;
}

QCoro::Task<AttachmentValidationResult> AttachmentValidationService::validateAttachment(
    AttachmentModel attachment) const {
    AttachmentValidationResult result = checkAttachment(attachment);
    co_return result;
}

// Batch errors do not end the check: the single attachments are still examined, so the user sees
// the problems together. Batch errors come first in the list, followed by those of the attachments
// in their order.
AttachmentValidationResult AttachmentValidationService::checkBatch(
    const QList<AttachmentModel>& attachments) const {
    QList<AttachmentException> errors;
    QStringList warnings;
    if (attachments.size() > kMaxBatchAttachments) {
        errors.append(AttachmentException::tooManyAttachments(attachments.size()));
    }
    qint64 totalSize = 0;
    for (const AttachmentModel& attachment : attachments) {
        // Adds up the sizes the records report, not the lengths on disk.
        totalSize += attachment.size;
    }
    // The combined size has the same limit as a single file. A batch of one oversized file
    // therefore gets two errors, this one and its own.
    if (totalSize > FileConstraints::kMaxFileSize) {
        errors.append(AttachmentException::fileTooLarge(QStringLiteral("Combined attachments"), totalSize));
    }
    for (const AttachmentModel& attachment : attachments) {
        const AttachmentValidationResult result = checkAttachment(attachment);
        if (!result.isValid() && result.errors()) {
            errors.append(*result.errors());
        }
        if (result.warnings()) {
            warnings.append(*result.warnings());
        }
    }
    QSet<QString> seenKeys;
    for (const AttachmentModel& attachment : attachments) {
        // Two records count as the same file when name, size and MIME type agree; path and content
        // are not compared. For example, "a.png" with 2,048 bytes gives "a.png_2048_image/png",
        // whatever folder it is in.
        const QString key = attachment.name + QLatin1Char('_') + QString::number(attachment.size) +
                            QLatin1Char('_') + attachment.mimeType;
        // The first record with a key draws no warning and each later one does, so three equal
        // records give two warnings.
        if (seenKeys.contains(key)) {
            warnings.append(QStringLiteral("Duplicate file detected: ") +
                            quotedAttachmentName(attachment.name) +
                            QStringLiteral(" appears to be the same as another attachment."));
        } else {
            seenKeys.insert(key);
        }
    }
    return attachmentResultOf(errors, warnings);
}

AttachmentValidationResult AttachmentValidationService::checkAttachment(
    const AttachmentModel& attachment) const {
    // Declared outside the try block so that errors found before an exception are still returned
    // by the handler. The warnings live inside it and are dropped in that case.
    QList<AttachmentException> errors;
    try {
        QStringList warnings;
        checkAttachmentRecordFields(attachment, errors);
        checkAttachmentSize(attachment, errors, warnings);
        checkAttachmentType(attachment, warnings);
        const QFileInfo info(attachment.path);
        // isFile() is false for a folder as well as for a missing path. An empty path gets the
        // not-found error in addition to the one for the missing field.
        if (!attachment.path.isEmpty() && info.isFile()) {
            const AttachmentFileHead head = readAttachmentHead(attachment.path);
            checkAttachmentAccess(attachment, head, errors);
            // An exception in the integrity step costs only that step: it becomes a warning, and
            // the name is still checked afterwards.
            try {
                checkAttachmentIntegrity(attachment, info.size(), head, errors, warnings);
            } catch (const std::exception& failure) {
                warnings.append(QStringLiteral("Could not verify integrity of file ") +
                                quotedAttachmentName(attachment.name) + QStringLiteral(": ") +
                                QString::fromUtf8(failure.what()));
            }
        } else {
            errors.append(AttachmentException::fileNotFound(attachment.name, attachment.path));
        }
        checkAttachmentName(attachment.name, warnings);
        return attachmentResultOf(errors, warnings);
    } catch (const std::exception& failure) {
        // This message leaves out the file name and the reason; they go to the debug log only.
        logError(QStringLiteral("Unexpected error while validating an attachment"));
        logDebug(QStringLiteral("Validation of \"") + attachment.name + QStringLiteral("\" failed: ") +
                 QString::fromUtf8(failure.what()));
        // Names this place in the handler, not the place where the exception was thrown; the
        // thrown exception itself is passed along through std::current_exception().
        const std::source_location where = std::source_location::current();
        errors.append(AttachmentException::unknown(
            QStringLiteral("Unexpected error during validation: ") + QString::fromUtf8(failure.what()),
            attachment.name, std::current_exception(),
            getFileName(where) + QLatin1Char(':') + QString::number(where.line())));
        return AttachmentValidationResult::failure(errors);
    }
}
