#pragma once

#include "core/exceptions/attachment_processing_result.h"
#include "data/models/attachment_model.h"
#include "data/models/attachment_payload_text.h"
#include "data/services/attachment_network_service.h"
#include "data/services/image_attachment_service.h"

#include <QCoroTask>
#include <QList>

#include <memory>

class AttachmentValidationService;

/// Prepares the attachments of a message for the gateway and the chat history: checks the batch, puts
/// each file's content inline as a base64 data URL, gives images small thumbnail bytes and lets the
/// history step keep copies of the images. Files are read, encoded and scaled on a worker thread.
class AttachmentProcessingService {
public:
    /// Thumbnails up to this size are the file's own bytes; larger images get a JPEG of at most
    /// kThumbnailSide pixels that stays within it.
    static constexpr qint64 kMaxThumbnailBytes = 102'400;
    static constexpr int kThumbnailSide = 256;

    AttachmentProcessingService(std::shared_ptr<AttachmentValidationService> validation,
                                AttachmentNetworkService network, ImageAttachmentService images);

    /// The prepared records in order with the warnings gathered, or the first failure: a batch that does
    /// not pass validation, or the first attachment that cannot be prepared (those after it are not
    /// touched). Never throws.
    QCoro::Task<AttachmentProcessingResult<QList<AttachmentModel>>> processAttachments(
        QList<AttachmentModel> attachments) const;

private:
    std::shared_ptr<AttachmentValidationService> m_validation;
    AttachmentNetworkService m_network;
    ImageAttachmentService m_images;
};
