#pragma once

#include "core/helpers/enum_names.h"

#include <QString>

/// The kinds of attachment failure, in declaration order.
enum class AttachmentError {
    fileTooLarge,
    corruptedFile,
    networkError,
    processingTimeout,
    fileNotFound,
    permissionDenied,
    base64ConversionFailed,
    tooManyAttachments,
    invalidMetadata,
    thumbnailGenerationFailed,
    unknown,
};

const EnumNames<AttachmentError>& attachmentErrorNames();
/// "AttachmentError." followed by the value name, for example "AttachmentError.fileNotFound".
QString toString(AttachmentError value);
/// Whether another attempt can succeed: networkError and processingTimeout.
bool isRetryable(AttachmentError value);
