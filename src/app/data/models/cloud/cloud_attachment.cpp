/*
 * Converts an attachment row to a typed record and back under the same column names. Required
 * columns stop the reading with an exception, optional ones stay absent, and a few fall back to a
 * default. Reading and then writing can therefore change a row, because defaults and replaced
 * enumeration texts are written out as ordinary values.
 */
#include "data/models/cloud/cloud_attachment.h"

#include "core/json/json_fields.h"

CloudAttachment CloudAttachment::fromJson(const QJsonObject& row) {
    // Designated initializers must follow the member order of the struct, so a new column goes in
    // the same place in both. They are also evaluated in that order, so when several columns are
    // bad the first one listed raises the error.
    return CloudAttachment{
        .id = JsonFields::requireString(row, u"id"),
        .messageId = JsonFields::requireString(row, u"message_id"),
        .userId = JsonFields::requireString(row, u"user_id"),
        .fileName = JsonFields::requireString(row, u"file_name"),
        .fileType = JsonFields::requireString(row, u"file_type"),
        .mimeType = JsonFields::requireString(row, u"mime_type"),
        .fileSize = JsonFields::requireWholeNumber(row, u"file_size"),
        .storagePath = JsonFields::requireString(row, u"storage_path"),
        .storageBucket = JsonFields::stringOr(row, u"storage_bucket", QStringLiteral("chat-attachments")),
        .attachmentType = Cloud::attachmentTypeFromWire(JsonFields::requireString(row, u"attachment_type")),
        .source = attachmentSourceFromWire(JsonFields::requireString(row, u"source")),
        .width = JsonFields::optionalWholeNumber(row, u"width"),
        .height = JsonFields::optionalWholeNumber(row, u"height"),
        .duration = JsonFields::optionalWholeNumber(row, u"duration"),
        .thumbnailPath = JsonFields::optionalString(row, u"thumbnail_path"),
        .metadata = JsonFields::optionalObject(row, u"metadata").value_or(QJsonObject()),
        .createdAt = JsonFields::requireTimestamp(row, u"created_at"),
        .updatedAt = JsonFields::requireTimestamp(row, u"updated_at"),
        .uploadStatus = uploadStatusFromWire(JsonFields::requireString(row, u"upload_status")),
        .errorMessage = JsonFields::optionalString(row, u"error_message"),
    };
}

QJsonObject CloudAttachment::toJson() const {
    QJsonObject row;
    row.insert(u"id", id);
    row.insert(u"message_id", messageId);
    row.insert(u"user_id", userId);
    row.insert(u"file_name", fileName);
    row.insert(u"file_type", fileType);
    row.insert(u"mime_type", mimeType);
    row.insert(u"file_size", fileSize);
    row.insert(u"storage_path", storagePath);
    // Always written, even when the row that was read had no bucket and the default filled it in.
    row.insert(u"storage_bucket", storageBucket);
    row.insert(u"attachment_type", Cloud::toString(attachmentType));
    row.insert(u"source", toString(source));
    // An absent size stays distinct from zero: it is written as null, so an attachment without
    // dimensions does not turn into one of width 0.
    row.insert(u"width", JsonFields::orNull(width));
    row.insert(u"height", JsonFields::orNull(height));
    row.insert(u"duration", JsonFields::orNull(duration));
    row.insert(u"thumbnail_path", JsonFields::orNull(thumbnailPath));
    row.insert(u"metadata", metadata);
    row.insert(u"created_at", createdAt.toIso8601());
    row.insert(u"updated_at", updatedAt.toIso8601());
    // A status unknown at reading was taken as failed, so writing the record back replaces the
    // original text with that status.
    row.insert(u"upload_status", toString(uploadStatus));
    row.insert(u"error_message", JsonFields::orNull(errorMessage));
    return row;
}
