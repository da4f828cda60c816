/*
 * Builds attachment records from a file, stored JSON or a database row, writes the two stored
 * forms, and answers questions from the fields and the disk. Only fromFile works the kind out from
 * the MIME type; the two readers take it from their data, so validationErrors can find kind and
 * MIME type disagreeing. Nothing derived is cached: methods that look for the file ask the disk at
 * each call, so their answers can change while the record stays the same.
 */
#include "data/models/attachment_model.h"

#include "core/constants/file_constraints.h"
#include "core/exceptions/general_exception.h"
#include "core/helpers/uuid_generator.h"
#include "core/json/json_fields.h"

#include <QFile>
#include <QFileInfo>

#include <array>

namespace {

// Documents the app can read or convert: PDF, text formats and office files.
constexpr std::array kDocumentMimeTypes{
    "application/pdf",
    "text/plain",
    "text/markdown",
    "text/csv",
    "text/rtf",
    "application/rtf",
    "application/msword",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
    "application/vnd.ms-excel",
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
    "application/vnd.ms-powerpoint",
    "application/vnd.openxmlformats-officedocument.presentationml.presentation",
    "application/vnd.oasis.opendocument.text",
    "application/vnd.oasis.opendocument.spreadsheet",
    "application/vnd.oasis.opendocument.presentation",
    "*/*",
};

// Entries must be lower case, because isOpenRouterSupported lowers the MIME type and then compares
// exactly.
constexpr std::array kGatewayImageMimeTypes{"image/jpeg", "image/jpg", "image/png", "image/gif",
                                            "image/webp"};

template <std::size_t N>
bool contains(const std::array<const char*, N>& list, QStringView text, Qt::CaseSensitivity sensitivity) {
    for (const char* entry : list) {
        if (text.compare(QLatin1String(entry), sensitivity) == 0) {
            return true;
        }
    }
    return false;
}

// The record's type rule compares exactly, unlike FileConstraints::isImageMimeType.
bool isImageMimeType(QStringView mimeType) {
    return contains(FileConstraints::kImageMimeTypes, mimeType, Qt::CaseSensitive);
}

bool isStoredLocally(AttachmentStorageType storage) {
    return storage == AttachmentStorageType::local || storage == AttachmentStorageType::both;
}

// An empty path counts as no file. A directory at the path counts as existing, so a true answer
// does not promise that the path can be opened and read.
bool fileExists(const QString& path) {
    return !path.isEmpty() && QFileInfo::exists(path);
}

// Row texts are matched in any letter case and never rejected, whereas fromJson throws for an
// unknown kind.
AttachmentType rowAttachmentType(const QString& text) {
    return attachmentTypeNames().valueOfIgnoringCase(text).value_or(AttachmentType::other);
}

AttachmentStorageType rowStorageType(const QString& text) {
    return attachmentStorageTypeNames().valueOfIgnoringCase(text).value_or(AttachmentStorageType::local);
}

}  // namespace

// The file is not opened: name, size and MIME type are taken as given, so a wrong size shows up
// only where it is used. An `id` given as an empty string is kept rather than replaced, and
// validationErrors then reports it.
AttachmentModel AttachmentModel::fromFile(const QString& name, const QString& path, qint64 size,
                                          const QString& mimeType, const AttachmentFileOptions& options,
                                          const Clock& clock) {
    return AttachmentModel{
        .id = options.id.value_or(UuidGenerator().v4()),
        .name = name,
        .path = path,
        .size = size,
        .mimeType = mimeType,
        .type = determineAttachmentType(mimeType),
        .createdAt = clock.now(),
        .base64Data = options.base64Data,
        .storageType = AttachmentStorageType::local,
        .isAvailable = options.isAvailable,
    };
}

// The image test comes first and is exact, the document test ignores letter case.
// "Application/PDF" is therefore a document here, yet isOpenRouterSupported refuses it, since that
// method compares the PDF type exactly.
AttachmentType AttachmentModel::determineAttachmentType(QStringView mimeType) {
    if (isImageMimeType(mimeType)) {
        return AttachmentType::image;
    }
    if (contains(kDocumentMimeTypes, mimeType, Qt::CaseInsensitive)) {
        return AttachmentType::document;
    }
    return AttachmentType::other;
}

AttachmentModel AttachmentModel::fromJson(const QJsonObject& json) {
    return AttachmentModel{
        .id = JsonFields::stringOr(json, u"id", {}),
        .name = JsonFields::stringOr(json, u"name", {}),
        .path = JsonFields::stringOr(json, u"path", {}),
        .size = JsonFields::integerOr(json, u"size", 0),
        .mimeType = JsonFields::stringOr(json, u"mimeType", QStringLiteral("application/octet-stream")),
        .type = JsonFields::enumOr(json, u"type", attachmentTypeNames(), AttachmentType::other),
        .createdAt = JsonFields::requireTimestamp(json, u"createdAt"),
        .thumbnailPath = JsonFields::optionalString(json, u"thumbnailPath"),
        .thumbnailData = JsonFields::optionalBytes(json, u"thumbnailData"),
        .base64Data = JsonFields::optionalString(json, u"base64Data"),
        .cloudUrl = JsonFields::optionalString(json, u"cloudUrl"),
        .storageType = JsonFields::enumOr(json, u"storageType", attachmentStorageTypeNames(),
                                          AttachmentStorageType::local),
        .isAvailable = JsonFields::boolOr(json, u"isAvailable", true),
    };
}

// The keys must stay the same as those fromJson reads; a renamed optional key would silently come
// back as its default.
QJsonObject AttachmentModel::toJson() const {
    QJsonObject json;
    json.insert(u"id", id);
    json.insert(u"name", name);
    json.insert(u"path", path);
    json.insert(u"size", size);
    json.insert(u"mimeType", mimeType);
    json.insert(u"type", toString(type));
    json.insert(u"createdAt", createdAt.toIso8601());
    json.insert(u"thumbnailPath", JsonFields::orNull(thumbnailPath));
    json.insert(u"thumbnailData", JsonFields::bytesToJson(thumbnailData));
    json.insert(u"base64Data", JsonFields::orNull(base64Data));
    json.insert(u"cloudUrl", JsonFields::orNull(cloudUrl));
    json.insert(u"storageType", toString(storageType));
    json.insert(u"isAvailable", isAvailable);
    return json;
}

// `thumbnailData` and `base64Data` have no column and stay unset, so a record that went through a
// row has lost them. The "metadata" column is not read back either.
AttachmentModel AttachmentModel::fromSupabaseJson(const QJsonObject& row) {
    return AttachmentModel{
        .id = JsonFields::requireString(row, u"id"),
        .name = JsonFields::requireString(row, u"name"),
        .path = JsonFields::requireString(row, u"file_path"),
        .size = JsonFields::requireInteger(row, u"size_bytes"),
        .mimeType = JsonFields::requireString(row, u"mime_type"),
        .type = rowAttachmentType(JsonFields::stringOr(row, u"attachment_type", QStringLiteral("other"))),
        .createdAt = JsonFields::requireTimestamp(row, u"created_at"),
        .thumbnailPath = JsonFields::optionalString(row, u"thumbnail_path"),
        .cloudUrl = JsonFields::optionalString(row, u"cloud_url"),
        .storageType = rowStorageType(JsonFields::stringOr(row, u"storage_type", QStringLiteral("local"))),
        .isAvailable = JsonFields::boolOr(row, u"is_available", true),
    };
}

// The metadata is a snapshot: storageRedundancy looks at the disk, so the same record can give
// different rows before and after its file is deleted.
QJsonObject AttachmentModel::toSupabaseJson(const QString& messageId, const QString& userId) const {
    QJsonObject metadata;
    metadata.insert(u"file_extension", fileExtension());
    metadata.insert(u"formatted_size", formattedSize());
    metadata.insert(u"has_thumbnail", thumbnailData.has_value() || thumbnailPath.has_value());
    metadata.insert(u"storage_redundancy", storageRedundancy());
    // "is_image" and "is_document" are written only when true; an attachment of kind `other` has
    // neither key.
    if (type == AttachmentType::image) {
        metadata.insert(u"is_image", true);
        metadata.insert(u"needs_optimization", needsOptimization());
    }
    if (type == AttachmentType::document) {
        metadata.insert(u"is_document", true);
    }
    metadata.insert(u"is_ready_for_history", isReadyForHistory());
    metadata.insert(u"openrouter_supported", isOpenRouterSupported());

    QJsonObject row;
    row.insert(u"id", id);
    row.insert(u"message_id", messageId);
    row.insert(u"user_id", userId);
    row.insert(u"name", name);
    row.insert(u"file_path", path);
    row.insert(u"cloud_url", JsonFields::orNull(cloudUrl));
    row.insert(u"size_bytes", size);
    row.insert(u"mime_type", mimeType);
    row.insert(u"attachment_type", toString(type));
    row.insert(u"storage_type", toString(storageType));
    row.insert(u"is_available", isAvailable);
    row.insert(u"thumbnail_path", JsonFields::orNull(thumbnailPath));
    row.insert(u"created_at", createdAt.toIso8601());
    row.insert(u"metadata", metadata);
    return row;
}

QString AttachmentModel::formattedSize() const {
    return FileConstraints::formatFileSize(size);
}

// "Archive.tar.GZ" gives "gz", ".env" gives "env", and "notes." gives an empty text, just like a
// name without a dot.
QString AttachmentModel::fileExtension() const {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

// The checks do not stop at the first fault, so one record can collect several messages. None of
// them looks at the disk; a path is required even for cloud storage, but its file need not exist.
QStringList AttachmentModel::validationErrors() const {
    QStringList errors;
    if (id.isEmpty()) {
        errors.append(QStringLiteral("Attachment ID cannot be empty"));
    }
    if (name.isEmpty()) {
        errors.append(QStringLiteral("Attachment name cannot be empty"));
    }
    if (path.isEmpty()) {
        errors.append(QStringLiteral("Attachment path cannot be empty"));
    }
    if (storageType == AttachmentStorageType::cloud && !hasCloudUrl()) {
        errors.append(QStringLiteral("Cloud storage type requires a cloud URL"));
    }
    if (storageType == AttachmentStorageType::both && !hasCloudUrl()) {
        errors.append(QStringLiteral("Both storage type requires a cloud URL"));
    }
    if (size < 1) {
        errors.append(QStringLiteral("Attachment size must be greater than 0"));
    }
    // A size of exactly kMaxFileSize passes. An image above it gets this message and the image
    // message below.
    if (size > FileConstraints::kMaxFileSize) {
        errors.append(QStringLiteral("File size exceeds maximum limit of ") +
                      FileConstraints::maxFileSizeFormatted());
    }
    if (type == AttachmentType::image && size > FileConstraints::kMaxFileSize) {
        errors.append(QStringLiteral("Image size exceeds maximum limit of ") +
                      FileConstraints::maxFileSizeFormatted());
    }
    if (mimeType.isEmpty()) {
        errors.append(QStringLiteral("MIME type cannot be empty"));
    }
    if (type == AttachmentType::image && !isImageMimeType(mimeType)) {
        errors.append(QStringLiteral("Attachment type is image but MIME type \"%1\" is not an image type")
                          .arg(mimeType));
    }
    // Only an image MIME type contradicts the document kind here; a document with
    // "application/zip" passes.
    if (type == AttachmentType::document && isImageMimeType(mimeType)) {
        errors.append(
            QStringLiteral("Attachment type is document but MIME type \"%1\" is not a document type")
                .arg(mimeType));
    }
    return errors;
}

// For `both` the local file alone decides: once it is gone this is false, although displayUrl
// still answers with the cloud URL if one is set.
bool AttachmentModel::isAccessible() const {
    if (!isAvailable) {
        return false;
    }
    if (storageType == AttachmentStorageType::cloud) {
        return hasCloudUrl();
    }
    return fileExists(path);
}

// An unavailable attachment gets its path at once, without a look at the disk or the cloud URL.
// Otherwise a local record whose file is missing still uses a cloud URL when it has one. The
// result is empty when only an empty path is left.
QString AttachmentModel::displayUrl() const {
    if (!isAvailable) {
        return path;
    }
    if (isStoredLocally(storageType) && fileExists(path)) {
        return path;
    }
    return hasCloudUrl() ? *cloudUrl : path;
}

// Attachments other than images are ready even when marked unavailable. For images the storage
// type is trusted without checking that the file exists.
bool AttachmentModel::isReadyForHistory() const {
    if (type != AttachmentType::image) {
        return true;
    }
    return isAvailable && (isStoredLocally(storageType) || hasCloudUrl());
}

// Size splits images into three bands. Without any thumbnail, 2,000,000 bytes gives true and
// 700,000 gives false; 100,000 gives true only if the image is stored locally and has no base64
// data. Exactly 1,048,576 falls in the middle band, exactly 524,288 in the lowest.
bool AttachmentModel::needsOptimization() const {
    if (type != AttachmentType::image) {
        return false;
    }
    constexpr qint64 kLarge = 1'048'576;
    constexpr qint64 kSmall = 524'288;
    if (size > kLarge && !thumbnailData && !thumbnailPath) {
        return true;
    }
    if (size > kSmall) {
        return false;
    }
    return !hasBase64Data() && isStoredLocally(storageType);
}

// A `both` record with its file on disk and a cloud URL counts 2, and 1 after the file is deleted.
// A cloud URL on a `local` record is not counted, and the cloud copy itself is not contacted.
int AttachmentModel::storageRedundancy() const {
    if (!isAvailable) {
        return 0;
    }
    int copies = 0;
    if (isStoredLocally(storageType) && fileExists(path)) {
        ++copies;
    }
    if (storageType != AttachmentStorageType::local && hasCloudUrl()) {
        ++copies;
    }
    return copies;
}

bool AttachmentModel::isOpenRouterSupported() const {
    return mimeType == QLatin1String("application/pdf") ||
           contains(kGatewayImageMimeTypes, mimeType.toLower(), Qt::CaseSensitive);
}

// Stored base64 data is returned as it is, before any look at storage type or disk. The failures
// below are thrown inside the try block so that the handler gives them all the same prefix.
QString AttachmentModel::getBase64Data() const {
    if (hasBase64Data()) {
        return *base64Data;
    }
    try {
        // Cloud storage without a URL, and `both` with one, go on to the local path.
        if (storageType == AttachmentStorageType::cloud && hasCloudUrl()) {
            throw GeneralException(
                QStringLiteral("Cannot convert cloud URL to base64. Use cloud URL directly."));
        }
        QFile file(path);
        if (!fileExists(path)) {
            throw GeneralException(QStringLiteral("File not found at path: ") + path);
        }
        if (!file.open(QIODevice::ReadOnly)) {
            throw GeneralException(
                QStringLiteral("Cannot read file at path: %1 (%2)").arg(path, file.errorString()));
        }
        // readAll cannot report a failure through its result, so the file's error state is
        // checked; otherwise a partly read file would be encoded as if complete.
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            throw GeneralException(
                QStringLiteral("Cannot read file at path: %1 (%2)").arg(path, file.errorString()));
        }
        // For "text/plain" and the two bytes "Hi" this gives "data:text/plain;base64,SGk=". An
        // empty file gives the prefix with nothing after it.
        return QStringLiteral("data:") + mimeType + QStringLiteral(";base64,") +
               QString::fromLatin1(bytes.toBase64());
    } catch (const std::exception& failure) {
        throw GeneralException(QStringLiteral("Failed to convert file to base64: ") +
                               QString::fromUtf8(failure.what()));
    }
}
