/*
 * Prepares a message's image attachments for the chat history, one at a time on a worker thread.
 * An image with a local file is read and hashed, copied into a private attachments folder unless
 * the same content is already there, and given inline data if it is small enough. An image stored
 * only in the cloud has just its URL checked. Images that can't be used become unavailable
 * records, so the result has as many entries as the input, in the same order.
 */
#include "data/services/image_attachment_service.h"

#include "core/helpers/log_helper.h"
#include "platform/time/clock.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <QtConcurrent>

#include <exception>

namespace {

// Why an image cannot be used; logged only, no view shows it.
enum class PlaceholderReason { fileNotFound, networkError, accessDenied, corruptedFile };

const char* placeholderReasonName(PlaceholderReason reason) {
    switch (reason) {
        case PlaceholderReason::fileNotFound:
            return "fileNotFound";
        case PlaceholderReason::networkError:
            return "networkError";
        case PlaceholderReason::accessDenied:
            return "accessDenied";
        case PlaceholderReason::corruptedFile:
            // Leaves the switch for the return below, so the function also ends with a value if
            // the enum holds something unexpected.
            break;
    }
    return "corruptedFile";
}

// The bytes of an accessible local image, or why it is not accessible.
struct HistoryImageRead {
    // The defaults describe a missing file, so returning `{}` means "not accessible,
    // fileNotFound".
    bool isAccessible = false;
    PlaceholderReason reason = PlaceholderReason::fileNotFound;
    QByteArray bytes{};
};

bool keepsLocalCopy(const AttachmentModel& image) {
    return image.storageType == AttachmentStorageType::local ||
           image.storageType == AttachmentStorageType::both;
}

// For an image without a local copy, success means only that a well-formed URL is present: nothing
// is fetched and `bytes` stays empty.
HistoryImageRead readHistoryImage(const AttachmentModel& image) {
    if (!keepsLocalCopy(image)) {
        // This check has to come first, because the next one dereferences the optional URL.
        if (!image.hasCloudUrl()) {
            return {};
        }
        if (!QUrl(*image.cloudUrl, QUrl::StrictMode).isValid()) {
            return {.reason = PlaceholderReason::networkError};
        }
        return {.isAccessible = true};
    }
    if (image.path.isEmpty() || !QFileInfo(image.path).isFile()) {
        return {};
    }
    QFile file(image.path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Sorts a failed open by permission: a file the user may not read counts as accessDenied,
        // any other failure as corruptedFile.
        return {.reason = QFileInfo(image.path).isReadable() ? PlaceholderReason::corruptedFile
                                                             : PlaceholderReason::accessDenied};
    }
    QByteArray bytes = file.readAll();
    // readAll returns what it got before a failure, so only the error state tells a partial read
    // from a complete one.
    if (file.error() != QFileDevice::NoError) {
        return {.reason = PlaceholderReason::corruptedFile};
    }
    return {.isAccessible = true, .bytes = std::move(bytes)};
}

// Feeds the file to the hash in pieces instead of loading it whole. An empty result means the file
// could not be read, since even an empty file has a 32-byte SHA-256.
QByteArray sha256OfFile(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
        return {};
    }
    return hash.result();
}

bool ensurePrivateFolder(const QString& folder) {
    if (!QDir().mkpath(folder)) {
        return false;
    }
    return QFile::setPermissions(folder,
                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The name a copy of `fileName` takes when `fileName` is taken by other content: stem_<ms>.ext, then
// stem_<ms>_2.ext and so on.
QString clashFreeName(const QString& fileName, qint64 nowMs, int round) {
    // Only a dot after the first character starts an extension. With the time 1700, "a.png"
    // becomes "a_1700.png" and in round 2 "a_1700_2.png", while ".png" becomes ".png_1700".
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    const QString extension = dot > 0 ? fileName.mid(dot) : QString();
    const QString suffix =
        round == 1 ? QString::number(nowMs) : QStringLiteral("%1_%2").arg(nowMs).arg(round);
    return stem + u'_' + suffix + extension;
}

// The record pointing at its kept copy in `folder`. The same content under the same name is shared;
// a name held by other content gets a fresh one. Any failure leaves the record as it was.
AttachmentModel keepHistoryCopy(AttachmentModel image, const QByteArray& contentHash, const QString& folder,
                                qint64 nowMs) {
    const QFileInfo source(image.path);
    // An empty hash is refused here because it would equal the empty result of sha256OfFile for an
    // unreadable target, and unrelated content would then count as the same.
    if (!source.isFile() || contentHash.isEmpty() || !ensurePrivateFolder(folder)) {
        return image;
    }
    const QString fileName = source.fileName();
    QString target = folder + u'/' + fileName;
    // Moves through candidate names until one is free or already holds this content; each round
    // changes the name, so the search goes on past any number of clashes.
    for (int round = 1; QFileInfo::exists(target); ++round) {
        const QFileInfo existing(target);
        // The image already is the file in the folder, for instance when a kept record is prepared
        // again. Canonical paths see through links and different spellings of the same path.
        if (existing.canonicalFilePath() == source.canonicalFilePath()) {
            return image;
        }
        if (sha256OfFile(target) == contentHash) {
            image.path = target;
            return image;
        }
        target = folder + u'/' + clashFreeName(fileName, nowMs, round);
    }
    // QFile::copy does not overwrite, so if another file takes the name after the check, the copy
    // fails and the record keeps its old path.
    if (!QFile::copy(image.path, target)) {
        logWarning(QStringLiteral("Could not keep a copy of an image for the chat history"));
        return image;
    }
    image.path = target;
    return image;
}

// The steps of one image, on a worker thread.
AttachmentModel prepareHistoryImage(const AttachmentModel& original, const QString& folder, qint64 nowMs) {
    const HistoryImageRead read = readHistoryImage(original);
    if (!read.isAccessible) {
        logDebug(QStringLiteral("Image \"") + original.name + QStringLiteral("\" is not accessible: ") +
                 QLatin1String(placeholderReasonName(read.reason)));
        return ImageAttachmentService::createEnhancedImagePlaceholder(original);
    }
    AttachmentModel image = original;
    // Cloud-only images skip this block because no bytes were read for them; their record goes
    // back unchanged.
    if (keepsLocalCopy(image)) {
        // Hashes the bytes already in memory, so the source file is not read a second time for the
        // comparison.
        const QByteArray hash = QCryptographicHash::hash(read.bytes, QCryptographicHash::Sha256);
        image = keepHistoryCopy(std::move(image), hash, folder, nowMs);
        // A thumbnail the record already has, inline or as a path, wins; otherwise a small enough
        // file serves as its own thumbnail.
        if (!image.thumbnailData && !image.thumbnailPath &&
            read.bytes.size() <= ImageAttachmentService::kMaxHistoryThumbnailBytes) {
            image.thumbnailData = read.bytes;
        }
        if (!image.hasBase64Data() && image.size <= ImageAttachmentService::kMaxHistoryBase64Bytes) {
            image.base64Data = QStringLiteral("data:") + image.mimeType + QStringLiteral(";base64,") +
                               QString::fromLatin1(read.bytes.toBase64());
        }
    }
    return image;
}

}  // namespace

// Empty folder and null clock select the defaults. The clock is not owned and must outlive the
// service.
ImageAttachmentService::ImageAttachmentService(QString attachmentsFolder, Clock* clock)
    : m_attachmentsFolder(attachmentsFolder.isEmpty() ? defaultAttachmentsFolder()
                                                      : std::move(attachmentsFolder)),
      m_clock(clock != nullptr ? clock : &Clock::system()) {}

QString ImageAttachmentService::defaultAttachmentsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u'/' +
           QLatin1String(kAttachmentsFolderName);
}

// Starts from a blank record and copies selected fields, so thumbnail and base64 data are left
// out. Identity, path and cloud data stay, so the entry can still be matched to its image.
AttachmentModel ImageAttachmentService::createEnhancedImagePlaceholder(const AttachmentModel& image) {
    AttachmentModel placeholder;
    placeholder.id = image.id;
    placeholder.name = image.name;
    placeholder.path = image.path;
    placeholder.size = image.size;
    placeholder.mimeType = image.mimeType;
    placeholder.type = AttachmentType::image;
    placeholder.createdAt = image.createdAt;
    placeholder.cloudUrl = image.cloudUrl;
    placeholder.storageType = image.storageType;
    placeholder.isAvailable = false;
    return placeholder;
}

QCoro::Task<QList<AttachmentModel>> ImageAttachmentService::prepareImagesForHistory(
    QList<AttachmentModel> attachments) const {
    QList<AttachmentModel> prepared;
    prepared.reserve(attachments.size());
    const QString folder = m_attachmentsFolder;
    // One timestamp serves the whole call, so images of the same name in one message are told
    // apart by the round number in clashFreeName.
    const qint64 nowMs = m_clock->now().microsecondsSinceEpoch() / 1000;
    // Each image is finished before the next starts. Two entries with the same name and content
    // therefore share one copy, because the second finds the file the first has written; in
    // parallel both could see the name as free.
    for (const AttachmentModel& attachment : attachments) {
        if (attachment.type != AttachmentType::image) {
            prepared.append(attachment);
            continue;
        }
        QFuture<AttachmentModel> preparing = QtConcurrent::run([attachment, folder, nowMs] {
            // An exception in one image must not lose the rest, so that image keeps its data and
            // is only marked unavailable.
            try {
                return prepareHistoryImage(attachment, folder, nowMs);
            } catch (const std::exception&) {
                AttachmentModel unavailable = attachment;
                unavailable.isAvailable = false;
                return unavailable;
            }
        });
        AttachmentModel image = co_await preparing;
        prepared.append(std::move(image));
    }
    co_return prepared;
}
