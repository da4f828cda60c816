#pragma once

#include "core/enums/permission_status.h"
#include "data/models/attachment_model.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

enum class FileAttachmentErrorType { none, validation, format, fileAccess, duplicate, permission, unknown };
/// "FileAttachmentErrorType." and the value's name, as failure details carry it.
QString toString(FileAttachmentErrorType type);

enum class FileAttachmentSuccessType { none };

/// The attachments waiting in the input bar for the next prompt, and how the last operation went.
struct FileAttachmentState {
    QList<AttachmentModel> attachments{};
    /// Nothing sets it.
    bool isLoading = false;
    bool isPickingFiles = false;
    bool isPickingImages = false;
    /// Nothing sets it: there is no camera on the desktop.
    bool isPickingFromCamera = false;
    std::optional<QString> errorMessage{};
    /// Nothing sets it.
    std::optional<QString> successMessage{};
    FileAttachmentErrorType errorType = FileAttachmentErrorType::none;
    std::optional<QVariantMap> errorDetails{};
    FileAttachmentSuccessType successType = FileAttachmentSuccessType::none;
    std::optional<PermissionStatus> permissionStatus{};
    std::optional<QString> permissionType{};
    bool isPermanentlyDenied = false;

    bool hasAttachments() const { return !attachments.isEmpty(); }
    qsizetype attachmentCount() const { return attachments.size(); }
    std::optional<AttachmentModel> getAttachmentById(const QString& id) const;

    /// "FileAttachmentState(attachments: …, isLoading: …, …)", every field in order.
    QString toString() const;

    bool operator==(const FileAttachmentState&) const = default;
};
