/*
 * Names the kinds of attachment failure from one static table and tells which of them are worth
 * another attempt.
 */
#include "core/exceptions/attachment_error.h"

#include <array>

namespace {

using AttachmentErrorEntry = EnumNames<AttachmentError>::Entry;
// Each text equals its enumerator's name. A new kind needs a line here as well as in the enum,
// because toString() takes its name from this table.
constexpr std::array kAttachmentErrorEntries{
    AttachmentErrorEntry{AttachmentError::fileTooLarge, "fileTooLarge"},
    AttachmentErrorEntry{AttachmentError::corruptedFile, "corruptedFile"},
    AttachmentErrorEntry{AttachmentError::networkError, "networkError"},
    AttachmentErrorEntry{AttachmentError::processingTimeout, "processingTimeout"},
    AttachmentErrorEntry{AttachmentError::fileNotFound, "fileNotFound"},
    AttachmentErrorEntry{AttachmentError::permissionDenied, "permissionDenied"},
    AttachmentErrorEntry{AttachmentError::base64ConversionFailed, "base64ConversionFailed"},
    AttachmentErrorEntry{AttachmentError::tooManyAttachments, "tooManyAttachments"},
    AttachmentErrorEntry{AttachmentError::invalidMetadata, "invalidMetadata"},
    AttachmentErrorEntry{AttachmentError::thumbnailGenerationFailed, "thumbnailGenerationFailed"},
    AttachmentErrorEntry{AttachmentError::unknown, "unknown"},
};

}  // namespace

const EnumNames<AttachmentError>& attachmentErrorNames() {
    static constexpr EnumNames<AttachmentError> names("AttachmentError", kAttachmentErrorEntries);
    return names;
}

QString toString(AttachmentError value) {
    return QStringLiteral("AttachmentError.") + attachmentErrorNames().nameOf(value);
}

// A kind counts as final unless it is listed here: processingTimeout gives true, while
// fileTooLarge and unknown give false. A new kind that may pass on a second attempt has to be
// added to this condition.
bool isRetryable(AttachmentError value) {
    return value == AttachmentError::networkError || value == AttachmentError::processingTimeout;
}
