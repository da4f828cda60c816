/*
 * Uploads, addresses and deletes stored files for a user, trying each backend write several times.
 * An upload checks its input, builds a path from the user ID and the clock, and runs the write
 * through a retry loop shared with deletion. Attachments go to one bucket and come back as a path,
 * while profile photos go to the public bucket and come back as a URL. Backend refusals arrive as
 * values, become exceptions inside the loop and end as one network error. Uploads also report
 * their start and outcome to the performance monitor.
 */
#include "core/services/cloud/supabase_storage_service.h"

#include "core/exceptions/attachment_exception.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/helpers/storage_object_name.h"
#include "core/services/performance/performance_monitoring_service.h"
#include "data/services/supabase_service.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/backend_exception.h"
#include "platform/time/clock.h"

#include <QRegularExpression>

#include <functional>
#include <memory>
#include <optional>

namespace {

constexpr char kProfilePhotoMimeType[] = "image/jpeg";

// Integer division drops the microseconds: 1700000000123456 becomes 1700000000123.
qint64 storageEpochMs(const Clock& clock) {
    return clock.now().microsecondsSinceEpoch() / 1000;
}

// The first failed check decides the error, so an empty user ID is reported even when the content
// is empty too.
void validateStorageUploadInputs(const QString& userId, const QString& fileName, const QByteArray& bytes,
                                 const QString& mimeType) {
    if (userId.isEmpty()) {
        throw AttachmentException::invalidMetadata(fileName, QStringLiteral("User ID cannot be empty"));
    }
    if (fileName.isEmpty()) {
        throw AttachmentException::invalidMetadata(fileName, QStringLiteral("File name cannot be empty"));
    }
    if (bytes.isEmpty()) {
        throw AttachmentException::invalidMetadata(fileName, QStringLiteral("File content cannot be empty"));
    }
    if (mimeType.isEmpty()) {
        throw AttachmentException::invalidMetadata(fileName, QStringLiteral("MIME type cannot be empty"));
    }
    // A file of exactly the maximum size still passes.
    if (bytes.size() > SupabaseStorageService::kMaxFileSizeBytes) {
        throw AttachmentException::fileTooLarge(fileName, bytes.size());
    }
}

void requireStoragePath(const QString& path) {
    if (path.isEmpty()) {
        throw AttachmentException::invalidMetadata(path, QStringLiteral("File path cannot be empty"));
    }
}

// A refusal as a duplicate means the object exists already; after an attempt whose answer never came,
// that attempt may have stored it.
bool isDuplicateObject(const BackendError& error) {
    // Either sign is enough, the code or status 409, but a 409 of another error kind does not
    // count.
    return error.kind == BackendErrorKind::storage &&
           (error.code == QLatin1String("Duplicate") || error.status() == 409);
}

// With these two kinds the request may have reached the backend and taken effect, so the outcome
// is unknown rather than refused.
bool answerWasLost(const BackendError& error) {
    return error.kind == BackendErrorKind::network || error.kind == BackendErrorKind::timeout;
}

// An exception_ptr cannot be asked for its type, so it is rethrown and caught here. It must not be
// null.
bool isAttachmentException(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const AttachmentException&) {
        return true;
    } catch (...) {
    }
    return false;
}

// What failed, without the file name or path the texts of the failure may hold: lines above debug level
// carry no user content.
QString storageFailureKind(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const AttachmentException& exception) {
        return toString(exception.type());
    } catch (const BackendException& exception) {
        const BackendError& backendError = exception.error();
        return toString(backendError.kind) + QStringLiteral(" error ") +
               QString::number(backendError.status()) + u' ' + backendError.code;
    } catch (...) {
    }
    return QStringLiteral("unexpected error");
}

// The failure line: in full (it names the file) at debug level, its kind at error level.
void logStorageFailure(const QString& fullLine, const QString& errorLine, const std::exception_ptr& error) {
    logDebug(fullLine + exceptionText(error));
    logError(errorLine + storageFailureKind(error));
}

// Tasks are named before they are awaited throughout: GCC 12 destroys temporaries inside a co_await
// expression twice.
using StorageAttempt = std::function<QCoro::Task<std::optional<BackendError>>()>;

// Up to three attempts of `attempt`, which answers the backend's refusal or nothing when it succeeded,
// waiting attempt × 2 s after each failed one; then networkError "<action> failed after 3 attempts".
QCoro::Task<> retryStorageCall(Clock& clock, QString action, QString path, StorageAttempt attempt) {
    constexpr int kAttempts = SupabaseStorageService::kMaxAttempts;
    std::exception_ptr lastError;
    // With three attempts and a 2 s step, a call that keeps failing waits 2 s, then 4 s, and
    // throws right after the third attempt.
    for (int number = 1; number <= kAttempts; ++number) {
        logDebug(QStringLiteral("%1 attempt %2/%3 for ").arg(action).arg(number).arg(kAttempts) + path);
        try {
            QCoro::Task<std::optional<BackendError>> running = attempt();
            const std::optional<BackendError> refusal = co_await std::move(running);
            if (!refusal) {
                co_return;
            }
            // Thrown so that a returned refusal and an exception from the attempt itself take the
            // same path: both are logged and both use up an attempt.
            throw BackendException(*refusal);
        } catch (...) {
            lastError = asStdException(std::current_exception());
        }
        logDebug(QStringLiteral("%1 attempt %2 failed for ").arg(action).arg(number) + path +
                 QStringLiteral(": ") + exceptionText(lastError));
        logWarning(QStringLiteral("%1 attempt %2 failed: ").arg(action).arg(number) +
                   storageFailureKind(lastError));
        // No wait follows the last attempt. The wait stands outside the handler because co_await
        // is not allowed inside a catch block.
        if (number < kAttempts) {
            co_await clock.sleep(number * SupabaseStorageService::kRetryStep);
        }
    }
    // The number in this text is fixed, so it has to be changed together with kMaxAttempts. Only
    // the last attempt's error is attached; earlier ones appear in the log alone.
    throw AttachmentException::networkError(action + QStringLiteral(" failed after 3 attempts"), lastError);
}

// One upload without overwriting. A duplicate after an attempt whose answer was lost is that attempt's
// object, so it counts as stored.
QCoro::Task<std::optional<BackendError>> storeObject(BackendClient& client, QString bucket, QString path,
                                                     QByteArray bytes, QString mimeType,
                                                     std::shared_ptr<bool> answerMayBeLost) {
    QCoro::Task<BackendResult<QString>> upload = client.uploadObject(bucket, path, bytes, mimeType);
    const BackendResult<QString> stored = co_await std::move(upload);
    if (stored.isOk()) {
        co_return std::nullopt;
    }
    // The flag must be read before this attempt's own result updates it. Example: attempt 1 times
    // out and sets the flag, attempt 2 gets a 409, and the upload counts as stored. If attempt 1
    // itself gets the 409, the flag is still false and the refusal is returned.
    if (*answerMayBeLost && isDuplicateObject(stored.error())) {
        logDebug(QStringLiteral("Upload of ") + path +
                 QStringLiteral(" was stored by an earlier attempt whose answer was lost"));
        co_return std::nullopt;
    }
    *answerMayBeLost = *answerMayBeLost || answerWasLost(stored.error());
    // Once set, the flag stays set, so a lost answer in attempt 1 still matters in attempt 3 even
    // if attempt 2 was plainly refused.
    co_return stored.error();
}

QCoro::Task<std::optional<BackendError>> removeObject(BackendClient& client, QString path) {
    const QString bucket = QString::fromLatin1(SupabaseStorageService::kBucket);
    const QStringList paths{path};
    QCoro::Task<BackendResult<QJsonArray>> removal = client.removeObjects(bucket, paths);
    const BackendResult<QJsonArray> removed = co_await std::move(removal);
    // Success depends on isOk alone; the returned array is not looked at, even when it is empty.
    if (removed.isOk()) {
        co_return std::nullopt;
    }
    co_return removed.error();
}

}  // namespace

SupabaseStorageService::SupabaseStorageService(BackendClient* client)
    : SupabaseStorageService(client, Clock::system(), PerformanceMonitoringService::instance()) {}

SupabaseStorageService::SupabaseStorageService(BackendClient* client, Clock& clock,
                                               PerformanceMonitoringService& monitor)
    : m_client(client), m_clock(clock), m_monitor(monitor) {}

// Each reserved character becomes its own underscore, while a run of white space becomes a single
// one. "My Photo (1).PNG" turns into "my_photo__1_.png" before storageSafeName gets it. Slashes
// are replaced as well, so the name adds no folder level at this stage.
QString SupabaseStorageService::sanitizeFileName(const QString& fileName) {
    static const QRegularExpression reservedCharacters(QStringLiteral(R"([<>:"/\\|?*()])"));
    static const QRegularExpression whiteSpaceRun(QStringLiteral(R"(\s+)"));
    QString sanitized = fileName;
    sanitized.replace(reservedCharacters, QStringLiteral("_"));
    sanitized.replace(whiteSpaceRun, QStringLiteral("_"));
    return storageSafeName(sanitized.toLower());
}

// Looked up on each call instead of being stored, so without an injected client each attempt uses
// the client that is current at that moment.
BackendClient& SupabaseStorageService::backend() const {
    return m_client != nullptr ? *m_client : SupabaseService::client();
}

// User "u1" and file "a b.png" at 1700000000123 ms give "u1/attachments/1700000000123_" followed
// by the cleaned name. The time prefix keeps later uploads of the same name apart.
QString SupabaseStorageService::generateFilePath(const QString& userId, const QString& fileName) const {
    return userId + QStringLiteral("/attachments/") + QString::number(storageEpochMs(m_clock)) + u'_' +
           sanitizeFileName(fileName);
}

QCoro::Task<QString> SupabaseStorageService::uploadFile(QByteArray bytes, QString fileName, QString mimeType,
                                                        QString userId) {
    // Started before validation, so rejected input is also recorded as a failed operation. Both
    // outcomes below have to complete this ID.
    const QString operationId =
        m_monitor.startFileOperation(QStringLiteral("upload"), fileName, bytes.size(), mimeType, userId);
    logDebug(QStringLiteral("Starting file upload: ") + fileName + QStringLiteral(" (") +
             QString::number(bytes.size()) + QStringLiteral(" bytes)"));
    std::exception_ptr failure;
    try {
        validateStorageUploadInputs(userId, fileName, bytes, mimeType);
        // Built once, ahead of the retries: each attempt must aim at the same path, or a duplicate
        // refusal could not be traced to an earlier attempt.
        const QString path = generateFilePath(userId, fileName);
        logDebug(QStringLiteral("Generated file path: ") + path);
        QCoro::Task<> uploading = uploadWithRetry(QString::fromLatin1(kBucket), path, bytes, mimeType);
        co_await std::move(uploading);
        // The URL goes to the monitor only; the caller receives the path, which is what
        // getObjectUrl and deleteFile take.
        const QString url = getObjectUrl(path);
        m_monitor.completeFileOperation(operationId, true, bytes.size(), url);
        logDebug(QStringLiteral("File uploaded successfully: ") + path);
        co_return path;
    } catch (...) {
        failure = std::current_exception();
    }
    logStorageFailure(QStringLiteral("File upload failed for ") + fileName + QStringLiteral(": "),
                      QStringLiteral("File upload failed: "), failure);
    m_monitor.completeFileOperation(operationId, false, std::nullopt, std::nullopt, exceptionText(failure));
    // Validation errors and the final error of the retry loop already have the right type and pass
    // unchanged. Anything else is wrapped below, with the original attached.
    if (isAttachmentException(failure)) {
        std::rethrow_exception(failure);
    }
    throw AttachmentException::networkError(
        QStringLiteral("Failed to upload file: ") + exceptionText(failure), failure, fileName);
}

// The stored name comes from the clock alone, so no caller-supplied file name is cleaned here. The
// object lands in the public bucket, and the result is its URL rather than its path.
QCoro::Task<QString> SupabaseStorageService::uploadProfilePhoto(QByteArray bytes, QString userId) {
    const QString fileName =
        QStringLiteral("profile_photo_") + QString::number(storageEpochMs(m_clock)) + QStringLiteral(".jpg");
    const QString mimeType = QString::fromLatin1(kProfilePhotoMimeType);
    // As in uploadFile, the operation is opened before validation and has to be completed on both
    // outcomes.
    const QString operationId = m_monitor.startFileOperation(QStringLiteral("upload_profile_photo"), fileName,
                                                             bytes.size(), mimeType, userId);
    logDebug(QStringLiteral("Starting profile photo upload: ") + fileName);
    std::exception_ptr failure;
    try {
        validateStorageUploadInputs(userId, fileName, bytes, mimeType);
        const QString path = userId + QStringLiteral("/profile_photos/") + fileName;
        const QString bucket = QString::fromLatin1(kPublicBucket);
        QCoro::Task<> uploading = uploadWithRetry(bucket, path, bytes, mimeType);
        co_await std::move(uploading);
        const QString url = backend().publicObjectUrl(bucket, path);
        logDebug(QStringLiteral("Generated public URL for ") + path + QStringLiteral(": ") + url);
        m_monitor.completeFileOperation(operationId, true, bytes.size(), url);
        co_return url;
    } catch (...) {
        failure = std::current_exception();
    }
    logStorageFailure(QStringLiteral("Profile photo upload failed: "),
                      QStringLiteral("Profile photo upload failed: "), failure);
    m_monitor.completeFileOperation(operationId, false, std::nullopt, std::nullopt, exceptionText(failure));
    // Rethrown with its own type, without the wrapping that uploadFile does, so callers may also
    // meet exceptions other than AttachmentException.
    std::rethrow_exception(failure);
}

// Builds the address for an object in the attachment bucket without awaiting anything. An empty
// path is refused before the backend is asked.
QString SupabaseStorageService::getObjectUrl(const QString& path) {
    try {
        requireStoragePath(path);
        const QString url = backend().authenticatedObjectUrl(QString::fromLatin1(kBucket), path);
        logDebug(QStringLiteral("Generated object URL for ") + path + QStringLiteral(": ") + url);
        return url;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        logStorageFailure(QStringLiteral("Failed to generate object URL for ") + path + QStringLiteral(": "),
                          QStringLiteral("Failed to generate object URL: "), failure);
        if (isAttachmentException(failure)) {
            // A bare throw passes the current exception on unchanged and works only while the
            // handler is still active.
            throw;
        }
        throw AttachmentException::networkError(
            QStringLiteral("Failed to generate object URL: ") + exceptionText(failure), failure);
    }
}

// Expects the full path inside the attachment bucket, as uploadFile returns it, not a URL or a
// bare file name.
QCoro::Task<> SupabaseStorageService::deleteFile(QString path) {
    logDebug(QStringLiteral("Deleting file: ") + path);
    std::exception_ptr failure;
    try {
        requireStoragePath(path);
        QCoro::Task<> deleting = deleteWithRetry(path);
        co_await std::move(deleting);
        logDebug(QStringLiteral("File deleted successfully: ") + path);
        // Success leaves here, so everything after the try block handles failure only.
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    logStorageFailure(QStringLiteral("File deletion failed for ") + path + QStringLiteral(": "),
                      QStringLiteral("File deletion failed: "), failure);
    if (isAttachmentException(failure)) {
        std::rethrow_exception(failure);
    }
    throw AttachmentException::networkError(
        QStringLiteral("Failed to delete file: ") + exceptionText(failure), failure);
}

QCoro::Task<> SupabaseStorageService::uploadWithRetry(QString bucket, QString path, QByteArray bytes,
                                                      QString mimeType) {
    // Shared by all attempts of this upload and fresh for each upload. A plain bool copied into
    // each attempt would forget that an earlier answer was lost.
    auto answerMayBeLost = std::make_shared<bool>(false);
    // The closure may run several times, so it hands storeObject copies and keeps its own values
    // for the next attempt. It also holds `this`, so the service has to outlive the retries.
    StorageAttempt attempt = [=, this] {
        return storeObject(backend(), bucket, path, bytes, mimeType, answerMayBeLost);
    };
    QCoro::Task<> retrying = retryStorageCall(m_clock, QStringLiteral("Upload"), path, std::move(attempt));
    co_await std::move(retrying);
}

// Takes no bucket because removeObject names the attachment bucket itself. As with uploads, the
// client is looked up anew for each attempt.
QCoro::Task<> SupabaseStorageService::deleteWithRetry(QString path) {
    StorageAttempt attempt = [=, this] { return removeObject(backend(), path); };
    QCoro::Task<> retrying = retryStorageCall(m_clock, QStringLiteral("Delete"), path, std::move(attempt));
    co_await std::move(retrying);
}
