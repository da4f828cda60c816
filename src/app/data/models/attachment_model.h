#pragma once

#include "data/models/attachment_storage_type.h"
#include "data/models/attachment_type.h"
#include "platform/time/clock.h"
#include "platform/time/timestamp.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

/// What AttachmentModel::fromFile takes besides the file itself.
struct AttachmentFileOptions {
    /// A fresh random UUID when not given.
    std::optional<QString> id{};
    std::optional<QString> base64Data{};
    bool isAvailable = true;
};

/// One file that travels with a chat message.
struct AttachmentModel {
    QString id{};
    QString name{};
    QString path{};
    qint64 size = 0;
    QString mimeType{};
    AttachmentType type = AttachmentType::other;
    Timestamp createdAt{};
    std::optional<QString> thumbnailPath{};
    std::optional<QByteArray> thumbnailData{};
    /// The whole content as "data:<mime>;base64,<standard Base64>".
    std::optional<QString> base64Data{};
    std::optional<QString> cloudUrl{};
    AttachmentStorageType storageType = AttachmentStorageType::local;
    bool isAvailable = true;

    /// A local attachment made now, its kind from the MIME type, without thumbnail or cloud URL.
    static AttachmentModel fromFile(const QString& name, const QString& path, qint64 size,
                                    const QString& mimeType, const AttachmentFileOptions& options = {},
                                    const Clock& clock = Clock::system());
    /// `image` for the seven image MIME types (exact comparison), `document` for document and office
    /// types (any letter case), `other` for the rest.
    static AttachmentType determineAttachmentType(QStringView mimeType);

    /// The stored form. Missing or null keys take their defaults (empty texts, size 0,
    /// "application/octet-stream", `other`, `local`, available); `createdAt` is required.
    /// Throws JsonReadError for a value of the wrong kind or an unknown enumeration text.
    static AttachmentModel fromJson(const QJsonObject& json);
    /// All thirteen keys, absent values as null, thumbnail bytes as a list of integers.
    QJsonObject toJson() const;

    /// A record from a `chat_attachments` row; unknown kind and storage texts fall back to `other` and
    /// `local`. Throws JsonReadError for a missing or mistyped required column.
    static AttachmentModel fromSupabaseJson(const QJsonObject& row);
    /// The `chat_attachments` row, with derived facts under "metadata"; no thumbnail bytes, no base64.
    QJsonObject toSupabaseJson(const QString& messageId, const QString& userId) const;

    bool hasCloudUrl() const { return cloudUrl && !cloudUrl->isEmpty(); }
    bool hasBase64Data() const { return base64Data && !base64Data->isEmpty(); }
    QString formattedSize() const;
    /// The lower-cased text after the last "." of the name; empty without one.
    QString fileExtension() const;

    /// The faults of this record, in a fixed order; empty for a sound one.
    QStringList validationErrors() const;
    bool isValid() const { return validationErrors().isEmpty(); }

    /// Whether the content can be reached: the local file exists (local, both) or a cloud URL is set
    /// (cloud). Looks at the file system.
    bool isAccessible() const;
    /// What an attachment view loads: the local path while the file exists, else the cloud URL, else
    /// the path. Looks at the file system.
    QString displayUrl() const;
    bool isReadyForHistory() const;
    bool needsOptimization() const;
    /// The number of live copies, 0 to 2. Looks at the file system.
    int storageRedundancy() const;

    /// Whether the gateway takes this file inline: "application/pdf" exactly, or one of the JPEG, PNG,
    /// GIF and WebP types in any letter case.
    bool isOpenRouterSupported() const;
    /// The content as a data URL: the stored base64 data, else the local file read and encoded.
    /// Throws GeneralException "Failed to convert file to base64: ..." when the file is missing or
    /// unreadable, or the content lives only in the cloud.
    QString getBase64Data() const;

    bool operator==(const AttachmentModel&) const = default;
};
