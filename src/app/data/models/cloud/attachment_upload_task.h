#pragma once

#include "data/models/cloud/cloud_attachment.h"

#include <QString>

#include <QCoroTask>

#include <functional>

/// One queued upload of the background uploader.
struct AttachmentUploadTask {
    /// The message id, "_" and the clock in whole milliseconds since the epoch when it was queued.
    QString id;
    /// The local file being uploaded.
    QString filePath;
    /// Uploads the captured file and completes with its stored attachment row.
    std::function<QCoro::Task<CloudAttachment>()> upload;
};
