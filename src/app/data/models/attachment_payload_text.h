/*
 * Specializes AttachmentPayloadText so that a preparation result can write an AttachmentModel as
 * one line of text. Two small helpers cover the optional fields: one writes the value or "null",
 * the other only a length. A new field that holds file content belongs with the second, or whole
 * files would end up in the text.
 */
#pragma once

#include "core/exceptions/attachment_processing_result.h"
#include "data/models/attachment_model.h"

/// An attachment as a preparation result writes it. The content (thumbnail bytes, base64 data) is
/// written as its length only: a result's text goes to logs, where whole files do not belong.
template <>
struct AttachmentPayloadText<AttachmentModel> {
    static QString typeName() { return QStringLiteral("AttachmentModel"); }
    static QString text(const AttachmentModel& attachment) {
        const auto orNull = [](const std::optional<QString>& value) {
            return value.value_or(QStringLiteral("null"));
        };
        // Takes both byte arrays and strings. A thumbnail of 2048 bytes becomes "<2048 bytes>", a
        // set but empty one "<0 bytes>", and an unset one "null". For base64 data the count is
        // that of the encoded text, not of the file's bytes.
        const auto lengthOrNull = [](const auto& value, const char* unit) {
            return value ? QStringLiteral("<%1 %2>").arg(value->size()).arg(QLatin1String(unit))
                         : QStringLiteral("null");
        };
        // Joining with + leaves a "%1" inside a name or path untouched, where chained arg() calls
        // could fill it in.
        return QStringLiteral("AttachmentModel(id: ") + attachment.id + QStringLiteral(", name: ") +
               attachment.name + QStringLiteral(", path: ") + attachment.path + QStringLiteral(", size: ") +
               QString::number(attachment.size) + QStringLiteral(", mimeType: ") + attachment.mimeType +
               QStringLiteral(", type: AttachmentType.") + toString(attachment.type) +
               QStringLiteral(", createdAt: ") + attachment.createdAt.toIso8601() +
               QStringLiteral(", thumbnailPath: ") + orNull(attachment.thumbnailPath) +
               QStringLiteral(", thumbnailData: ") + lengthOrNull(attachment.thumbnailData, "bytes") +
               QStringLiteral(", base64Data: ") + lengthOrNull(attachment.base64Data, "characters") +
               QStringLiteral(", cloudUrl: ") + orNull(attachment.cloudUrl) +
               QStringLiteral(", storageType: AttachmentStorageType.") + toString(attachment.storageType) +
               QStringLiteral(", isAvailable: ") +
               (attachment.isAvailable ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char(')');
    }
};
