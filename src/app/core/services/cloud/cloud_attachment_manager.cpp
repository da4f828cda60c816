/*
 * Runs attachment uploads from a queue that a repeating tick drains. A queued task only holds the
 * arguments; onTick starts processQueueBatch, which awaits processUploadTask for one task after
 * another, and that calls executeUpload and reports the end whatever the outcome. executeUpload
 * moves one row from uploading to completed or failed around the file read, the object upload and
 * the thumbnail. The m_processing flag keeps a second drain from starting and m_disposed ends the
 * running one. The coroutines can outlive the manager, so after a suspension they work on local
 * copies or test a QPointer before touching members.
 */
#include "core/services/cloud/cloud_attachment_manager.h"

#include "core/constants/mime_types.h"
#include "core/errors/detached_task.h"
#include "core/exceptions/general_exception.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/services/cloud/cloud_backend_access.h"
#include "core/services/cloud/supabase_storage_service.h"
#include "platform/backend/backend_client.h"
#include "platform/time/clock.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QtConcurrent>

#include <exception>
#include <optional>
#include <utility>

namespace {

using namespace std::chrono_literals;

// The longest an idle queue waits for its next drain to start. A task added during a drain is
// picked up by the running loop without waiting for a tick.
constexpr std::chrono::milliseconds kUploadTickInterval = 1s;
constexpr int kThumbnailWidth = 200;
const QString kAttachmentsTable = QStringLiteral("chat_attachments");
const QString kAttachmentsBucket = QStringLiteral("chat-attachments");
const QString kThumbnailsBucket = QStringLiteral("chat-thumbnails");
const QString kThumbnailMimeType = QStringLiteral("image/png");

// Integer division drops the part below a millisecond: 1234567 microseconds give 1234.
qint64 epochMillisecondsNow(const Clock& clock) {
    return clock.now().microsecondsSinceEpoch() / 1000;
}

// Falls back to a generic binary type, so the row and the upload request carry a MIME type even
// for an unknown extension.
QString uploadMimeTypeOf(const QString& filePath) {
    return MimeTypes::forPath(filePath).value_or(QStringLiteral("application/octet-stream"));
}

// The extension with its leading dot, as the row's file type; empty without one.
QString fileTypeOf(const QString& fileName) {
    // The suffix is what follows the last dot, so "notes.tar.gz" gives ".gz".
    const QString suffix = QFileInfo(fileName).suffix();
    return suffix.isEmpty() ? QString() : u'.' + suffix;
}

// What the worker hands back. An empty error means success, so an empty file is a valid result
// with no bytes.
struct UploadFileBytes {
    QByteArray bytes;
    QString error;
};

// Loads the whole file into memory on a thread pool thread, which keeps the UI thread free. The
// worker reports an open failure as text, and the coroutine turns it into an exception after the
// await.
QCoro::Task<QByteArray> readUploadFileOnWorker(QString filePath) {
    QFuture<UploadFileBytes> reading = QtConcurrent::run([filePath]() -> UploadFileBytes {
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly)) {
            return {{}, file.errorString()};
        }
        return {file.readAll(), {}};
    });
    const UploadFileBytes read = co_await reading;
    if (!read.error.isEmpty()) {
        throw GeneralException(QStringLiteral("Could not read the attachment file: ") + read.error);
    }
    co_return read.bytes;
}

// The PNG of the image scaled to the thumbnail width, height in proportion; nothing when the bytes are
// no image the decoder knows.
QCoro::Task<std::optional<QByteArray>> encodeThumbnailOnWorker(QByteArray imageBytes) {
    // Decoding and scaling run on a pool thread. The captured QByteArray shares its data with the
    // caller's copy, so handing it over duplicates no image bytes.
    QFuture<std::optional<QByteArray>> encoding =
        QtConcurrent::run([imageBytes]() -> std::optional<QByteArray> {
            const QImage image = QImage::fromData(imageBytes);
            if (image.isNull()) {
                return std::nullopt;
            }
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            // The width becomes 200 in either direction: 1600x1200 shrinks to 200x150, and 100x50
            // grows to 200x100. The buffer writes straight into png.
            if (!image.scaledToWidth(kThumbnailWidth, Qt::SmoothTransformation).save(&buffer, "PNG")) {
                return std::nullopt;
            }
            return png;
        });
    const std::optional<QByteArray> thumbnail = co_await encoding;
    co_return thumbnail;
}

// Gone while a coroutine was suspended: there is nobody left to finish the upload for.
[[noreturn]] void throwUploaderGone() {
    // executeUpload catches this itself and works on locals from there, so it can still mark the
    // row failed although the manager is gone.
    throw GeneralException(QStringLiteral("Attachment uploader stopped"));
}

// The writes below come after a suspension, so each checks the client again: it may have gone, or its
// user signed out, meanwhile.

QCoro::Task<> storeUploadObject(QPointer<BackendClient> client, QString bucket, QString path,
                                QByteArray bytes, QString contentType) {
    // Throws on a null client too, so the dereference below is reached only with a live one.
    requireSignedInUserId(client);
    const BackendResult<QString> stored = co_await client->uploadObject(bucket, path, bytes, contentType);
    backendValueOrThrow(stored);
}

// Writes only the columns in changes, and only where both the id and the owner match.
QCoro::Task<> updateAttachmentRow(QPointer<BackendClient> client, QString userId, QString attachmentId,
                                  QJsonObject changes) {
    requireSignedInUserId(client);
    BackendQuery update = client->from(kAttachmentsTable);
    update.update(changes).eq(QStringLiteral("id"), attachmentId).eq(QStringLiteral("user_id"), userId);
    const BackendResult<QJsonArray> updated = co_await update.execute();
    // Called for its throw on failure; the returned rows are not needed.
    backendValueOrThrow(updated);
}

// Reads the row back after the final update, so the returned model shows the stored status and, if
// one was recorded, the thumbnail path.
QCoro::Task<CloudAttachment> readAttachmentRow(QPointer<BackendClient> client, QString userId,
                                               QString attachmentId) {
    requireSignedInUserId(client);
    BackendQuery read = client->from(kAttachmentsTable);
    read.select().eq(QStringLiteral("id"), attachmentId).eq(QStringLiteral("user_id"), userId);
    const BackendResult<QJsonObject> row = co_await read.single();
    co_return CloudAttachment::fromJson(backendValueOrThrow(row));
}

}  // namespace

CloudAttachmentManager::CloudAttachmentManager(BackendClient& client, Clock& clock, QObject* parent)
    : QObject(parent), m_client(&client), m_clock(clock) {
    scheduleTick();
}

// Defined here and not in the header because the unique_ptr needs ScheduledCall as a complete type
// to delete it, and the header only declares it.
CloudAttachmentManager::~CloudAttachmentManager() = default;

void CloudAttachmentManager::queueAttachmentUpload(const QString& filePath, const QString& messageId,
                                                   AttachmentSource source, Cloud::AttachmentType kind) {
    // The id is the message id and the time, such as "m1_1234". It serves the log lines here, so
    // two files queued in the same millisecond may share one.
    AttachmentUploadTask task{
        messageId + u'_' + QString::number(epochMillisecondsNow(m_clock)),
        filePath,
        [this, filePath, messageId, source, kind] {
            // executeUpload takes its arguments by value, so its coroutine keeps its own copies
            // and does not depend on this lambda staying alive.
            return executeUpload(filePath, messageId, source, kind);
        },
    };
    logInfo(QStringLiteral("CloudAttachmentManager: Queued upload task: ") + task.id);
    m_queue.enqueue(std::move(task));
}

Cloud::AttachmentType CloudAttachmentManager::determineAttachmentType(const QString& filePath) {
    // An unknown extension gives an empty string, which matches none of the tests below and ends
    // as file.
    const QString mimeType = MimeTypes::forPath(filePath).value_or(QString());
    if (mimeType.startsWith(QStringLiteral("image/"))) {
        return Cloud::AttachmentType::image;
    }
    if (mimeType.startsWith(QStringLiteral("audio/"))) {
        return Cloud::AttachmentType::audio;
    }
    if (mimeType.startsWith(QStringLiteral("video/"))) {
        return Cloud::AttachmentType::video;
    }
    // Compared as a whole type, so other application types, such as a ZIP archive, fall through to
    // file.
    if (mimeType == QStringLiteral("application/pdf")) {
        return Cloud::AttachmentType::document;
    }
    return Cloud::AttachmentType::file;
}

void CloudAttachmentManager::dispose() {
    // The flag ends a running drain at its next loop check. Nothing in executeUpload reads it, so
    // the current upload goes on to its end.
    m_disposed = true;
    m_tick.reset();
}

void CloudAttachmentManager::scheduleTick() {
    // Arms a single tick and keeps its handle in m_tick; onTick arms the next one.
    m_tick = m_clock.schedule(kUploadTickInterval, [this] { onTick(); });
}

void CloudAttachmentManager::onTick() {
    // Armed first, so ticking goes on whatever happens below. Ticks that arrive during a drain do
    // nothing more than this.
    scheduleTick();
    if (!m_disposed && !m_queue.isEmpty() && !m_processing) {
        detach(processQueueBatch());
    }
}

QCoro::Task<> CloudAttachmentManager::processQueueBatch() {
    QPointer self(this);
    // Set before the first suspension, so a later tick never starts a second drain.
    m_processing = true;
    try {
        while (!m_queue.isEmpty() && !m_disposed) {
            AttachmentUploadTask task = m_queue.dequeue();
            co_await processUploadTask(std::move(task));
            // The loop condition reads members, so this test must come before the next round. With
            // the manager gone there is no flag left to clear.
            if (!self) {
                co_return;
            }
        }
    } catch (...) {
        // Upload failures end in processUploadTask. Anything else that escapes must still clear
        // the flag, or no later tick would start a drain.
        m_processing = false;
        throw;
    }
    m_processing = false;
}

// Takes the task by value so that its callable and file path stay alive across the upload's
// suspensions.
QCoro::Task<> CloudAttachmentManager::processUploadTask(AttachmentUploadTask task) {
    QPointer self(this);
    try {
        co_await task.upload();
        logInfo(QStringLiteral("CloudAttachmentManager: Task completed: ") + task.id);
    } catch (...) {
        logError(QStringLiteral("CloudAttachmentManager: Task failed: ") + task.id + QStringLiteral(" - ") +
                 loggableErrorText(std::current_exception()));
    }
    // Reached after success and failure alike, because the handler above swallows the error. A
    // manager that is gone sends no signal.
    if (self) {
        Q_EMIT uploadEnded(task.filePath);
    }
}

// Inserts the row before reading the file, so that later failures have a row to be recorded in and
// the thumbnail has an id for its path. A failure before the insert returns leaves only a log
// line.
QCoro::Task<CloudAttachment> CloudAttachmentManager::executeUpload(QString filePath, QString messageId,
                                                                   AttachmentSource source,
                                                                   Cloud::AttachmentType kind) {
    QPointer self(this);
    const QPointer<BackendClient> client = m_client;
    QString userId;
    std::optional<QString> attachmentId;
    // C++ forbids co_await inside a catch handler, so the error is kept here and the failed status
    // is written after the handler has ended.
    std::exception_ptr failure;
    try {
        const QFileInfo file(filePath);
        const QString fileName = file.fileName();
        const QString mimeType = uploadMimeTypeOf(filePath);
        // The file name is the user's own text.
        logDebug(QStringLiteral("CloudAttachmentManager: Uploading attachment: %1 (%2 bytes)")
                     .arg(fileName)
                     .arg(file.size()));
        // The user id heads the storage path: user u1 and message m1 at 1234 ms give "u1/m1/1234_"
        // and the sanitised name. The time separates files of the same name uploaded at different
        // moments.
        userId = requireSignedInUserId(client);
        // The object is named by the sanitised name; the row keeps the name as on disk.
        const QString storagePath = userId + u'/' + messageId + u'/' +
                                    QString::number(epochMillisecondsNow(m_clock)) + u'_' +
                                    SupabaseStorageService::sanitizeFileName(fileName);

        QJsonObject row;
        row.insert(QStringLiteral("message_id"), messageId);
        row.insert(QStringLiteral("user_id"), userId);
        row.insert(QStringLiteral("file_name"), fileName);
        row.insert(QStringLiteral("file_type"), fileTypeOf(fileName));
        row.insert(QStringLiteral("mime_type"), mimeType);
        row.insert(QStringLiteral("file_size"), file.size());
        row.insert(QStringLiteral("storage_path"), storagePath);
        row.insert(QStringLiteral("attachment_type"), Cloud::toString(kind));
        row.insert(QStringLiteral("source"), toString(source));
        row.insert(QStringLiteral("metadata"), QJsonObject());
        row.insert(QStringLiteral("upload_status"), toString(UploadStatus::uploading));
        BackendQuery insert = client->from(kAttachmentsTable);
        // Asks for the new row's id, which the later updates and the thumbnail path need.
        insert.insert(row).select(QStringLiteral("id"));
        const BackendResult<QJsonObject> inserted = co_await insert.single();
        attachmentId = backendValueOrThrow(inserted).value(u"id").toString();
        if (!self) {
            throwUploaderGone();
        }

        const QByteArray bytes = co_await readUploadFileOnWorker(filePath);
        if (!self) {
            throwUploaderGone();
        }
        co_await storeUploadObject(client, kAttachmentsBucket, storagePath, bytes, mimeType);
        if (!self) {
            throwUploaderGone();
        }
        // Reuses the bytes already in memory. A failed thumbnail does not throw, so the image
        // still completes without one.
        if (kind == Cloud::AttachmentType::image) {
            co_await generateThumbnail(userId, *attachmentId, bytes);
            if (!self) {
                throwUploaderGone();
            }
        }
        // From here on only locals and free functions are used, so the manager may go away without
        // stopping the last two requests.
        const QJsonObject completed{{QStringLiteral("upload_status"), toString(UploadStatus::completed)}};
        co_await updateAttachmentRow(client, userId, *attachmentId, completed);
        CloudAttachment stored = co_await readAttachmentRow(client, userId, *attachmentId);
        logDebug(QStringLiteral("CloudAttachmentManager: Upload completed: ") + fileName);
        co_return stored;
    } catch (...) {
        failure = std::current_exception();
    }

    logError(QStringLiteral("CloudAttachmentManager: Upload failed: ") + loggableErrorText(failure));
    // A recorded row says how its upload ended instead of staying "uploading".
    if (attachmentId) {
        // The user's own row gets the full error text, while the log lines get the reduced one.
        const QJsonObject failed{{QStringLiteral("upload_status"), toString(UploadStatus::failed)},
                                 {QStringLiteral("error_message"), exceptionText(failure)}};
        // Has its own handler so that a failure of this write does not replace the original error,
        // which is rethrown below.
        try {
            co_await updateAttachmentRow(client, userId, *attachmentId, failed);
        } catch (...) {
            logError(QStringLiteral("CloudAttachmentManager: Could not mark attachment %1 failed: %2")
                         .arg(*attachmentId, loggableErrorText(std::current_exception())));
        }
    }
    std::rethrow_exception(failure);
}

QCoro::Task<> CloudAttachmentManager::generateThumbnail(QString userId, QString attachmentId,
                                                        QByteArray imageBytes) {
    // The only use of a member, made before the first suspension; the rest runs on locals even if
    // the manager goes away.
    const QPointer<BackendClient> client = m_client;
    try {
        const std::optional<QByteArray> thumbnail = co_await encodeThumbnailOnWorker(imageBytes);
        // Bytes that cannot be decoded are no error here: the row simply gets no thumbnail path.
        if (!thumbnail) {
            co_return;
        }
        const QString thumbnailPath =
            userId + QStringLiteral("/thumbnails/") + attachmentId + QStringLiteral(".png");
        // The object is stored before its path is recorded, so the row does not name a thumbnail
        // whose upload failed.
        co_await storeUploadObject(client, kThumbnailsBucket, thumbnailPath, *thumbnail, kThumbnailMimeType);
        const QJsonObject recorded{{QStringLiteral("thumbnail_path"), thumbnailPath}};
        co_await updateAttachmentRow(client, userId, attachmentId, recorded);
        logInfo(QStringLiteral("CloudAttachmentManager: Thumbnail generated: ") + attachmentId);
    } catch (...) {
        logError(QStringLiteral("CloudAttachmentManager: Failed to generate thumbnail: ") +
                 loggableErrorText(std::current_exception()));
    }
}
