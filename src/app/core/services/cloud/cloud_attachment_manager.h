#pragma once

#include "data/models/cloud/attachment_source.h"
#include "data/models/cloud/attachment_type.h"
#include "data/models/cloud/attachment_upload_task.h"

#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>

#include <QCoroTask>

#include <memory>

class BackendClient;
class Clock;
class ScheduledCall;

/// Uploads the files of saved chat messages in the background, one at a time in queue order: each
/// gets a `chat_attachments` row, its bytes in `chat-attachments` and, for images, a 200 px wide PNG
/// thumbnail in `chat-thumbnails`. A tick every second starts draining the queue. Failures are logged
/// and leave the row "failed"; nothing is retried. The queue lives in memory only. UI thread only.
class CloudAttachmentManager final : public QObject {
    Q_OBJECT

public:
    CloudAttachmentManager(BackendClient& client, Clock& clock, QObject* parent = nullptr);
    ~CloudAttachmentManager() override;

    /// Queues the upload of the file at `filePath` for the message `messageId`; returns at once.
    void queueAttachmentUpload(const QString& filePath, const QString& messageId, AttachmentSource source,
                               Cloud::AttachmentType kind);
    /// The cloud kind of the file by the MIME type of its extension: image, audio and video by their
    /// MIME family, document for PDF, file for anything else.
    static Cloud::AttachmentType determineAttachmentType(const QString& filePath);
    /// Stops the tick; a running drain stops after its current upload and queued uploads never run.
    void dispose();

Q_SIGNALS:
    /// The upload of the file at `filePath` has ended, stored or failed; the file is no longer read.
    void uploadEnded(const QString& filePath);

private:
    void scheduleTick();
    void onTick();
    QCoro::Task<> processQueueBatch();
    QCoro::Task<> processUploadTask(AttachmentUploadTask task);
    QCoro::Task<CloudAttachment> executeUpload(QString filePath, QString messageId, AttachmentSource source,
                                               Cloud::AttachmentType kind);
    /// Stores the thumbnail of an image and records its path; logs and swallows every failure.
    QCoro::Task<> generateThumbnail(QString userId, QString attachmentId, QByteArray imageBytes);

    QPointer<BackendClient> m_client;
    Clock& m_clock;
    QQueue<AttachmentUploadTask> m_queue;
    bool m_processing = false;
    bool m_disposed = false;
    std::unique_ptr<ScheduledCall> m_tick;
};
