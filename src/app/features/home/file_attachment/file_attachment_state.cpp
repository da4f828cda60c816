/*
 * Turns the state of the pending attachments into text and finds an attachment by its id.
 * FileAttachmentState::toString takes the fields in a fixed order, sends the flags, optional
 * texts, permission status and error type through small helpers, and joins the pieces with commas.
 * An optional without a value reads as null. The functions read the state without changing it, so
 * their order of calls does not matter.
 */
#include "features/home/file_attachment/file_attachment_state.h"

#include "core/helpers/variant_text.h"
#include "data/models/attachment_payload_text.h"

#include <QStringList>

QString toString(FileAttachmentErrorType type) {
    switch (type) {
        case FileAttachmentErrorType::none:
            return QStringLiteral("FileAttachmentErrorType.none");
        case FileAttachmentErrorType::validation:
            return QStringLiteral("FileAttachmentErrorType.validation");
        case FileAttachmentErrorType::format:
            return QStringLiteral("FileAttachmentErrorType.format");
        case FileAttachmentErrorType::fileAccess:
            return QStringLiteral("FileAttachmentErrorType.fileAccess");
        case FileAttachmentErrorType::duplicate:
            return QStringLiteral("FileAttachmentErrorType.duplicate");
        case FileAttachmentErrorType::permission:
            return QStringLiteral("FileAttachmentErrorType.permission");
        case FileAttachmentErrorType::unknown:
            return QStringLiteral("FileAttachmentErrorType.unknown");
    }
    // A value cast from a number outside the enumerators gets past the switch. Without this return
    // the function would then end without a result, which is undefined behaviour in C++.
    return QStringLiteral("FileAttachmentErrorType.unknown");
}

// Scans the list from the front and returns a copy of the first match, so editing the result
// leaves the state as it was. An unknown id or an empty list gives nullopt.
std::optional<AttachmentModel> FileAttachmentState::getAttachmentById(const QString& id) const {
    for (const AttachmentModel& attachment : attachments) {
        if (attachment.id == id) {
            return attachment;
        }
    }
    return std::nullopt;
}

namespace {

QString stateFlagText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A missing text and the text "null" come out the same; a present but empty text leaves nothing
// after the field's colon.
QString optionalStateText(const std::optional<QString>& value) {
    return value.value_or(QStringLiteral("null"));
}

QString permissionStatusText(const std::optional<PermissionStatus>& status) {
    if (!status) {
        return QStringLiteral("null");
    }
    switch (*status) {
        case PermissionStatus::denied:
            return QStringLiteral("PermissionStatus.denied");
        case PermissionStatus::granted:
            return QStringLiteral("PermissionStatus.granted");
        case PermissionStatus::restricted:
            return QStringLiteral("PermissionStatus.restricted");
        case PermissionStatus::limited:
            return QStringLiteral("PermissionStatus.limited");
        case PermissionStatus::permanentlyDenied:
            return QStringLiteral("PermissionStatus.permanentlyDenied");
        case PermissionStatus::provisional:
            return QStringLiteral("PermissionStatus.provisional");
    }
    return QStringLiteral("null");
}

}  // namespace

// The error type goes through ::toString because, inside the struct, the member of the same name
// hides the free function. The success type is a fixed text, which holds while its enum has none
// as the sole value.
QString FileAttachmentState::toString() const {
    QStringList attachmentTexts;
    for (const AttachmentModel& attachment : attachments) {
        attachmentTexts.append(AttachmentPayloadText<AttachmentModel>::text(attachment));
    }
    const QStringList fields{
        QStringLiteral("attachments: [") + attachmentTexts.join(QStringLiteral(", ")) + u']',
        QStringLiteral("isLoading: ") + stateFlagText(isLoading),
        QStringLiteral("isPickingFiles: ") + stateFlagText(isPickingFiles),
        QStringLiteral("isPickingImages: ") + stateFlagText(isPickingImages),
        QStringLiteral("isPickingFromCamera: ") + stateFlagText(isPickingFromCamera),
        QStringLiteral("errorMessage: ") + optionalStateText(errorMessage),
        QStringLiteral("successMessage: ") + optionalStateText(successMessage),
        QStringLiteral("errorType: ") + ::toString(errorType),
        QStringLiteral("errorDetails: ") +
            (errorDetails ? variantText(*errorDetails) : QStringLiteral("null")),
        QStringLiteral("successType: FileAttachmentSuccessType.none"),
        QStringLiteral("permissionStatus: ") + permissionStatusText(permissionStatus),
        QStringLiteral("permissionType: ") + optionalStateText(permissionType),
        QStringLiteral("isPermanentlyDenied: ") + stateFlagText(isPermanentlyDenied),
    };
    return QStringLiteral("FileAttachmentState(") + fields.join(QStringLiteral(", ")) + u')';
}
