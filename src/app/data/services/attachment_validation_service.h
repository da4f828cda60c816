#pragma once

#include "core/exceptions/attachment_validation_result.h"
#include "data/models/attachment_model.h"

#include <QCoroTask>
#include <QList>

/// Checks the attachments of a message just before they are prepared for sending: the batch as a whole
/// (count, combined size, duplicates) and each attachment by itself (record fields, size, type, access
/// to its file, the first bytes of images and PDFs, the name). Errors stop the send; warnings are only
/// passed along. Keeps no state.
class AttachmentValidationService {
public:
    /// The batch's errors and warnings, each attachment checked in order even after a batch error.
    /// Never throws.
    QCoro::Task<AttachmentValidationResult> validateAttachments(QList<AttachmentModel> attachments) const;
    /// The errors and warnings of one attachment. Never throws.
    QCoro::Task<AttachmentValidationResult> validateAttachment(AttachmentModel attachment) const;

private:
    AttachmentValidationResult checkBatch(const QList<AttachmentModel>& attachments) const;
    AttachmentValidationResult checkAttachment(const AttachmentModel& attachment) const;
};
