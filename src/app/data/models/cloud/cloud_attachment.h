#pragma once

#include "data/models/cloud/attachment_source.h"
#include "data/models/cloud/attachment_type.h"
#include "data/models/cloud/upload_status.h"
#include "platform/time/timestamp.h"

#include <QJsonObject>
#include <QString>

#include <optional>

/// One row of `chat_attachments` as read from the backend.
struct CloudAttachment {
    QString id;
    QString messageId;
    QString userId;
    QString fileName;
    /// The file name's extension with its leading dot.
    QString fileType;
    QString mimeType;
    qint64 fileSize = 0;
    /// The path inside `storageBucket`.
    QString storagePath;
    QString storageBucket = QStringLiteral("chat-attachments");
    Cloud::AttachmentType attachmentType = Cloud::AttachmentType::file;
    AttachmentSource source = AttachmentSource::userUpload;
    std::optional<qint64> width;
    std::optional<qint64> height;
    std::optional<qint64> duration;
    /// The path in `chat-thumbnails`.
    std::optional<QString> thumbnailPath;
    QJsonObject metadata;
    Timestamp createdAt;
    Timestamp updatedAt;
    UploadStatus uploadStatus = UploadStatus::pending;
    std::optional<QString> errorMessage;

    bool operator==(const CloudAttachment&) const = default;

    /// Throws JsonReadError when a required column is missing, null or of another kind, or an integer
    /// column holds a fraction. Unknown kinds, sources and statuses read as file, externalUrl and failed.
    static CloudAttachment fromJson(const QJsonObject& row);
    /// The row's columns in their order, the enumerations as their wire strings, absent values as null.
    QJsonObject toJson() const;
};
