/*
 * Turns files chosen in a dialog, or an image pasted by the user, into something the app can
 * attach. Picked paths go one by one through a size and MIME check or, for HEIC names among picked
 * images, through reading, decoding, JPEG encoding and saving to the cache folder; images then get
 * a data URL and perhaps a thumbnail. File reads, codec work and folder cleaning run on worker
 * threads that hand back small structs holding a result or an error text, and the awaiting
 * coroutine turns those texts into exceptions, skipped entries or log lines. Converted and pasted
 * files carry recognisable names, because the cleanup finds them by name alone.
 */
#include "data/services/file_picker_service.h"

#include "core/constants/file_constraints.h"
#include "core/constants/mime_types.h"
#include "core/exceptions/file_picker_exception.h"
#include "core/helpers/log_helper.h"
#include "core/services/file_picker.h"
#include "data/services/heic_decoder.h"
#include "platform/time/clock.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QtConcurrent>

#include <array>
#include <exception>

namespace {

// Compared with the size of the whole image file: a larger file gets no thumbnail at all, it is
// not scaled down to fit.
constexpr qint64 kPickerThumbnailLimit = 102'400;
constexpr int kHeicFirstQuality = 90;
// Tried from left to right, so the first result that fits the limit is also the one with the
// highest quality among these.
constexpr std::array kHeicRetryQualities{85, 70, 55, 40, 25, 10};
// Lower bounds for the scaled sides, not target sizes: the side that needs the larger factor
// decides, and the other ends up above its minimum.
constexpr QSize kHeicFirstMinimumSize{1920, 600};
constexpr QSize kHeicRetryMinimumSize{1920, 1080};
constexpr char kPastedImagesFolder[] = "pasted_images";

// Bytes of a file, or the reason they could not be read.
struct PickedFileBytes {
    QByteArray bytes;
    QString error;
};

// An empty `error` means the file was opened, so an empty file gives empty bytes and no error.
// Callers that can't use an empty file have to test the bytes as well.
PickedFileBytes readPickedFileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {{}, file.errorString()};
    }
    return {file.readAll(), {}};
}

// The path is taken by value so that the coroutine and the worker each own a copy and neither
// depends on the caller's string while the read is running.
QCoro::Task<PickedFileBytes> readPickedFileOnWorker(QString path) {
    QFuture<PickedFileBytes> reading = QtConcurrent::run([path] { return readPickedFileBytes(path); });
    const PickedFileBytes read = co_await reading;
    co_return read;
}

// The picker's size texts: "0 B" below one byte, else B, KB, MB or GB with one decimal.
QString pickerSizeText(qint64 bytes) {
    if (bytes < 1) {
        return QStringLiteral("0 B");
    }
    // The order matters: the index counts steps of 1024, so the unit at position n stands for
    // 2^(10n) bytes.
    static const std::array<QString, 4> units{QStringLiteral("B"), QStringLiteral("KB"), QStringLiteral("MB"),
                                              QStringLiteral("GB")};
    // The bit length finds the unit without floating-point logarithms. For 1536 it is 11, (11 - 1)
    // / 10 gives index 1, and 1536 / 1024 is shown as "1.5 KB". For 1023 it is 10, which gives
    // index 0 and "1023.0 B".
    int bitLength = 0;
    for (quint64 rest = quint64(bytes); rest != 0; rest >>= 1) {
        ++bitLength;
    }
    // The cap keeps the index inside the table, so sizes of a terabyte and more are still
    // expressed in GB.
    const int index = std::min<int>((bitLength - 1) / 10, int(units.size()) - 1);
    const double value = double(bytes) / double(qint64(1) << (10 * index));
    return QString::number(value, 'f', 1) + u' ' + units[std::size_t(index)];
}

QString megabytesText(qint64 bytes) {
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1);
}

// Decides by the extension alone, in any letter case; the content is not looked at until the
// decoder gets it.
bool isHeicName(const QString& name) {
    const QString lower = name.toLower();
    return lower.endsWith(QStringLiteral(".heic")) || lower.endsWith(QStringLiteral(".heif"));
}

QString dataUrl(const QString& mimeType, const QByteArray& bytes) {
    return QStringLiteral("data:") + mimeType + QStringLiteral(";base64,") +
           QString::fromLatin1(bytes.toBase64());
}

// Scales down, never up, keeping the ratio, as far as both sides stay at or above the minimums.
QImage scaledToMinimum(const QImage& image, QSize minimum) {
    // A null image has no sides to divide by, so it is passed through and left for the writer to
    // reject.
    if (image.width() <= 0 || image.height() <= 0) {
        return image;
    }
    // The larger of the two ratios is the smallest scale that respects both minimums. A 4000x3000
    // picture with the minimum 1920x600 gives max(0.48, 0.2) = 0.48 and becomes 1920x1440.
    const double factor =
        std::max(double(minimum.width()) / image.width(), double(minimum.height()) / image.height());
    // At 1.0 or above at least one side is already at or below its minimum, so any shrinking would
    // break the rule.
    if (factor >= 1.0) {
        return image;
    }
    // Rounding up keeps a fractional side from slipping below its minimum, and the floor of 1
    // rules out an empty target size.
    const QSize target(std::max(1, int(std::ceil(image.width() * factor))),
                       std::max(1, int(std::ceil(image.height() * factor))));
    return image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// One JPEG encoding, or the writer's reason for failing.
struct HeicJpegAttempt {
    QByteArray jpeg;
    QString error;
};

// Scales the full picture afresh on each call, so repeated attempts at lower quality do not add up
// the losses of earlier ones.
HeicJpegAttempt encodeHeicAsJpeg(const QImage& picture, int quality, QSize minimum) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    // JPEG has no alpha channel, so the decoder's RGBA picture is brought to an opaque format
    // before it is written.
    if (!writer.write(scaledToMinimum(picture, minimum).convertToFormat(QImage::Format_RGB32))) {
        return {{}, writer.errorString()};
    }
    return {jpeg, {}};
}

// The image is captured by value; QImage shares its pixels until one side writes, so handing it to
// the worker does not duplicate the pixel data.
QCoro::Task<HeicJpegAttempt> encodeHeicOnWorker(QImage picture, int quality, QSize minimum) {
    QFuture<HeicJpegAttempt> encoding = QtConcurrent::run(
        [picture, quality, minimum] { return encodeHeicAsJpeg(picture, quality, minimum); });
    const HeicJpegAttempt attempt = co_await encoding;
    co_return attempt;
}

struct DecodedHeic {
    QImage picture;
    QString error;
};

QCoro::Task<DecodedHeic> decodeHeicOnWorker(QByteArray bytes) {
    QFuture<DecodedHeic> decoding = QtConcurrent::run([bytes]() -> DecodedHeic {
        // The exception is turned into text on the worker, so the decoder's reason reaches the
        // awaiting coroutine as ordinary data.
        try {
            return {HeicDecoder::decode(bytes), {}};
        } catch (const std::exception& error) {
            return {{}, QString::fromUtf8(error.what())};
        }
    });
    const DecodedHeic decoded = co_await decoding;
    co_return decoded;
}

// An empty return value means success. An existing file at `path` is replaced.
QString writeFileError(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return file.errorString();
    }
    // A short write, for example on a full disk, must not leave a truncated picture behind. The
    // error text is taken first because closing and removing the file can reset it.
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.close();
        file.remove();
        return error;
    }
    return {};
}

// Has to stay in step with the names built in createAttachmentFromHeicFile, such as
// "IMG_1_converted_1700000000000_42.jpg". If one changes without the other, old conversions pile
// up in the cache folder.
bool isConvertedPictureName(const QString& name) {
    return name.contains(QStringLiteral("_converted_")) &&
           (name.endsWith(QStringLiteral(".png")) || name.endsWith(QStringLiteral(".jpg")));
}

// Covers both name forms of writePastedImage, with and without the trailing counter.
bool isPastedPictureName(const QString& name) {
    return name.startsWith(QStringLiteral("clipboard_image_")) && name.endsWith(QStringLiteral(".png"));
}

// Deletes the files of `folder` itself (no subfolders, no links) whose names `matches` accepts and
// answers how many went; each failed deletion adds "<path>: <reason>" to `failures`.
int deleteLeftovers(const QString& folder, bool (*matches)(const QString&), QStringList& failures) {
    int deleted = 0;
    // A picked file whose name starts with a dot yields a converted name that is hidden on Unix,
    // hence the Hidden filter. A folder that does not exist gives an empty list, so nothing is
    // deleted and no failure is added.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        if (!matches(entry.fileName())) {
            continue;
        }
        QFile file(entry.absoluteFilePath());
        if (file.remove()) {
            ++deleted;
        } else {
            failures.append(entry.absoluteFilePath() + QStringLiteral(": ") + file.errorString());
        }
    }
    return deleted;
}

// Carries counts and failure texts from the worker back to the coroutine, which does the logging.
struct LeftoverCleanup {
    int converted = 0;
    int pasted = 0;
    QStringList failures;
};

struct PastedImageWrite {
    QString path;
    QString error;
};

// Pasted pictures stay private to the user: the folder is 0700 and each file gets a name of its own.
PastedImageWrite writePastedImage(const QImage& picture, const QString& folder, qint64 ms) {
    // mkpath also succeeds for a folder that is already there, so the permissions are set on every
    // save and not just when the folder is created.
    if (!QDir().mkpath(folder) ||
        !QFile::setPermissions(folder,
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        return {{}, QStringLiteral("cannot create ") + folder};
    }
    // Pictures pasted within the same millisecond differ by a counter: "clipboard_image_1700.png",
    // then "clipboard_image_1700_1.png", then "clipboard_image_1700_2.png".
    QString path = QStringLiteral("%1/clipboard_image_%2.png").arg(folder).arg(ms);
    for (int n = 1; QFileInfo::exists(path); ++n) {
        path = QStringLiteral("%1/clipboard_image_%2_%3.png").arg(folder).arg(ms).arg(n);
    }
    QImageWriter writer(path, "png");
    if (!writer.write(picture)) {
        // A failed write may have left a partial file under this name; the writer holds its own
        // error text, so it can still be read after the removal.
        QFile::remove(path);
        return {{}, writer.errorString()};
    }
    return {path, {}};
}

}  // namespace

FilePickerService::FilePickerService(FilePickerServiceOptions options) : m_options(std::move(options)) {
    // Resolved once here, so the other methods can use the option directly without repeating the
    // fallback.
    if (m_options.cacheDirectory.isEmpty()) {
        m_options.cacheDirectory = defaultCacheDirectory();
    }
}

// The injected clock is held as a plain pointer and not owned, so it has to outlive the service.
const Clock& FilePickerService::clock() const {
    return m_options.clock != nullptr ? *m_options.clock : Clock::system();
}

QString FilePickerService::defaultCacheDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

// Saving and cleaning both take the folder from here; that shared source is what lets the cleanup
// find what savePastedImage wrote.
QString FilePickerService::pastedImagesDirectory(const QString& cacheDirectory) {
    return cacheDirectory + u'/' + QLatin1String(kPastedImagesFolder);
}

// Only a failing dialog ends the call with an exception. Each path is then handled in its own try
// block, so one unusable file does not cost the user the others.
QCoro::Task<PickedFiles> FilePickerService::pickFiles() {
    QStringList paths;
    try {
        paths = co_await FilePicker::pick(FilePicker::Kind::anyFile, false);
    } catch (const std::exception& error) {
        throw FilePickerException(QStringLiteral("Failed to pick files: ") + QString::fromUtf8(error.what()));
    }
    PickedFiles picked;
    for (const QString& path : paths) {
        try {
            // HEIC files picked this way keep their own format, and no thumbnail or data URL is
            // produced here.
            picked.attachments.append(createAttachmentFromPlatformFile(path));
        } catch (const FilePickerException& error) {
            // A FilePickerException carries a text meant for the user, so the file is listed as
            // skipped; other exceptions are only logged and the file appears in neither list.
            picked.skipped.append({QFileInfo(path).fileName(), path, error.message()});
        } catch (const std::exception& error) {
            logDebug(QStringLiteral("skipped picked file %1: %2").arg(path, QString::fromUtf8(error.what())));
        }
    }
    co_return picked;
}

QCoro::Task<PickedFiles> FilePickerService::pickImages(bool allowMultiple) {
    QStringList paths;
    try {
        paths = co_await FilePicker::pick(FilePicker::Kind::images, allowMultiple);
    } catch (const std::exception& error) {
        throw FilePickerException(QStringLiteral("Failed to pick images: ") +
                                  QString::fromUtf8(error.what()));
    }
    PickedFiles picked;
    // Files are processed strictly one after another, which keeps the attachments in the order
    // chosen and at most one decoded HEIC picture of this call in memory.
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        try {
            AttachmentModel attachment;
            if (isHeicName(name)) {
                attachment = co_await createAttachmentFromHeicFile(path);
            } else {
                attachment = createAttachmentFromPlatformFile(path);
            }
            // The type is tested again because the dialog's filter does not guarantee it; a file
            // that is not classed as an image is attached without thumbnail and data URL.
            if (attachment.type == AttachmentType::image) {
                attachment = co_await generateThumbnailForImage(attachment);
            }
            picked.attachments.append(attachment);
        } catch (const FilePickerException& error) {
            picked.skipped.append({name, path, error.message()});
        } catch (const std::exception& error) {
            logDebug(
                QStringLiteral("skipped picked image %1: %2").arg(path, QString::fromUtf8(error.what())));
        }
    }
    co_return picked;
}

// A file without a name or gone since it was picked is no attachment; that is not worth a message.
AttachmentModel FilePickerService::createAttachmentFromPlatformFile(const QString& path) const {
    const QFileInfo info(path);
    if (info.fileName().isEmpty() || !info.isFile()) {
        // Deliberately not a FilePickerException: the callers only log this type, so the file
        // drops out without a message.
        throw std::runtime_error("picked file is gone");
    }
    const qint64 size = info.size();
    const QString mimeType = MimeTypes::forPath(path).value_or(QStringLiteral("application/octet-stream"));
    // Accepts sizes from 1 byte up to and including the maximum, so an empty file is refused as
    // well.
    if (size < 1 || size > FileConstraints::kMaxFileSize) {
        throw FilePickerException(
            QStringLiteral("File size %1 exceeds maximum limit of %2")
                .arg(pickerSizeText(size), pickerSizeText(FileConstraints::kMaxFileSize)));
    }
    return AttachmentModel::fromFile(info.fileName(), path, size, mimeType, {}, clock());
}

// Runs read, convert, save and record in that order. Failures leave as FilePickerException, which
// pickImages lists as a skipped file with its message.
QCoro::Task<AttachmentModel> FilePickerService::createAttachmentFromHeicFile(QString path) {
    const QString name = QFileInfo(path).fileName();
    logDebug(QStringLiteral("[HEIC] Converting %1...").arg(name));
    try {
        if (!QFileInfo(path).isFile()) {
            throw FilePickerException(QStringLiteral("HEIC file does not exist at path: ") + path);
        }
        const PickedFileBytes read = co_await readPickedFileOnWorker(path);
        if (!read.error.isEmpty()) {
            throw std::runtime_error(read.error.toStdString());
        }
        if (read.bytes.isEmpty()) {
            throw FilePickerException(QStringLiteral("HEIC file is empty or corrupted"));
        }
        const QByteArray jpeg = co_await convertHeicWithSizeOptimization(read.bytes, name);

        // Drops only the last extension: "trip.day1.heic" gives the stem "trip.day1".
        const qsizetype dot = name.lastIndexOf(u'.');
        const QString stem = dot < 0 ? name : name.left(dot);
        // The clock counts microseconds while the file names use milliseconds.
        const qint64 ms = clock().now().microsecondsSinceEpoch() / 1000;
        // The random part, 0 to 9999, keeps apart pictures of the same stem converted in the same
        // millisecond; the later write truncates whatever already has the name.
        const QString newName = QStringLiteral("%1_converted_%2_%3.jpg")
                                    .arg(stem)
                                    .arg(ms)
                                    .arg(QRandomGenerator::global()->bounded(10000));
        if (!QDir().mkpath(m_options.cacheDirectory)) {
            throw FilePickerException(QStringLiteral("Failed to save converted image: cannot create ") +
                                      m_options.cacheDirectory);
        }
        const QString written = m_options.cacheDirectory + u'/' + newName;
        // A JPEG record must hold JPEG bytes: without its file the picture is not attached at all.
        if (const QString error = writeFileError(written, jpeg); !error.isEmpty()) {
            logDebug(QStringLiteral("[HEIC] Failed to save converted file: ") + error);
            throw FilePickerException(QStringLiteral("Failed to save converted image: ") + error);
        }
        logDebug(QStringLiteral("[HEIC] Saved converted file to temp: ") + written);
        AttachmentFileOptions options;
        // The data URL is built from the bytes still in memory. Name, path, size and MIME type of
        // the record likewise describe the JPEG and not the picked file.
        options.base64Data = dataUrl(QStringLiteral("image/jpeg"), jpeg);
        co_return AttachmentModel::fromFile(newName, written, jpeg.size(), QStringLiteral("image/jpeg"),
                                            options, clock());
    } catch (const FilePickerException&) {
        // Passed on unchanged so that its message does not get the generic prefix added below.
        throw;
    } catch (const std::exception& error) {
        throw FilePickerException(QStringLiteral("Failed to convert HEIC image to PNG: ") +
                                  QString::fromUtf8(error.what()));
    }
}

// Decodes once and then encodes up to seven times, once at the first quality and once for each
// retry quality, until a result is within the limit.
QCoro::Task<QByteArray> FilePickerService::convertHeicWithSizeOptimization(QByteArray bytes, QString name) {
    const qint64 limit = m_options.maxConvertedHeicSize;
    const DecodedHeic decoded = co_await decodeHeicOnWorker(bytes);
    if (!decoded.error.isEmpty()) {
        throw FilePickerException(QStringLiteral("HEIC conversion failed: ") + decoded.error);
    }
    const HeicJpegAttempt first =
        co_await encodeHeicOnWorker(decoded.picture, kHeicFirstQuality, kHeicFirstMinimumSize);
    // A failure here ends the conversion, whereas a failing retry below is logged and the next
    // quality is tried.
    if (!first.error.isEmpty()) {
        throw FilePickerException(QStringLiteral("HEIC conversion failed: ") + first.error);
    }
    // The limit is inclusive: with the default of 41,943,040 bytes, a JPEG of exactly that size is
    // accepted.
    if (first.jpeg.size() <= limit) {
        logDebug(QStringLiteral("[HEIC] Converted to PNG: %1MB").arg(megabytesText(first.jpeg.size())));
        co_return first.jpeg;
    }
    for (const int quality : kHeicRetryQualities) {
        const HeicJpegAttempt attempt =
            co_await encodeHeicOnWorker(decoded.picture, quality, kHeicRetryMinimumSize);
        if (!attempt.error.isEmpty()) {
            logDebug(QStringLiteral("[HEIC] Quality %1 failed: %2").arg(quality).arg(attempt.error));
            continue;
        }
        if (attempt.jpeg.size() <= limit) {
            logDebug(QStringLiteral("[HEIC] Converted to JPG (quality %1): %2MB")
                         .arg(quality)
                         .arg(megabytesText(attempt.jpeg.size())));
            co_return attempt.jpeg;
        }
    }
    // Both placeholders are filled by a single arg() call, so a file name that itself contains
    // "%2" is not mistaken for one.
    const FilePickerException tooLarge(QStringLiteral("Unable to compress HEIC image \"%1\" under 40MB. "
                                                      "Original PNG size: %2MB")
                                           .arg(name, megabytesText(first.jpeg.size())));
    throw FilePickerException(QStringLiteral("HEIC conversion failed: ") +
                              QString::fromUtf8(tooLarge.what()));
}

QCoro::Task<AttachmentModel> FilePickerService::generateThumbnailForImage(AttachmentModel attachment) {
    if (attachment.type != AttachmentType::image) {
        co_return attachment;
    }
    try {
        // Both results are gathered before either is stored. If the second step throws, the
        // attachment is returned exactly as it came in, including a data URL it may already have.
        const std::optional<QByteArray> thumbnail = co_await generateThumbnail(attachment.path);
        const QString base64 = co_await convertImageToBase64(attachment.path);
        attachment.thumbnailData = thumbnail;
        attachment.base64Data = base64;
    } catch (const std::exception& error) {
        logDebug(
            QStringLiteral("no thumbnail for %1: %2").arg(attachment.name, QString::fromUtf8(error.what())));
    }
    co_return attachment;
}

QCoro::Task<std::optional<QByteArray>> FilePickerService::generateThumbnail(const QString& path) {
    // A reference parameter of a coroutine may dangle after the first suspension, so the path is
    // copied before anything is awaited.
    const QString filePath = path;
    if (!QFileInfo(filePath).isFile()) {
        co_return std::nullopt;
    }
    const PickedFileBytes read = co_await readPickedFileOnWorker(filePath);
    // A file of 102,400 bytes still serves as its own thumbnail, one of 102,401 does not. A read
    // error counts as no thumbnail and is not reported.
    if (!read.error.isEmpty() || read.bytes.size() > kPickerThumbnailLimit) {
        co_return std::nullopt;
    }
    co_return read.bytes;
}

QCoro::Task<QString> FilePickerService::convertImageToBase64(const QString& path) {
    const QString filePath = path;
    try {
        if (!QFileInfo(filePath).isFile()) {
            throw FilePickerException(QStringLiteral("Image file not found at path: ") + filePath);
        }
        const PickedFileBytes read = co_await readPickedFileOnWorker(filePath);
        if (!read.error.isEmpty()) {
            throw std::runtime_error(read.error.toStdString());
        }
        // The type comes from the path, with JPEG as the fallback when the path does not tell.
        const QString mimeType = MimeTypes::forPath(filePath).value_or(QStringLiteral("image/jpeg"));
        co_return dataUrl(mimeType, read.bytes);
    } catch (const std::exception& error) {
        throw FilePickerException(QStringLiteral("Failed to convert image to base64: ") +
                                  QString::fromUtf8(error.what()));
    }
}

QCoro::Task<QString> FilePickerService::savePastedImage(const QImage& image) {
    // The caller's image may be gone by the time the coroutine resumes; the copy shares the
    // pixels, so it costs little.
    const QImage picture = image;
    // Folder and time are fixed before the worker starts, so the lambda captures plain values and
    // never touches the service.
    const QString folder = pastedImagesDirectory(m_options.cacheDirectory);
    const qint64 ms = clock().now().microsecondsSinceEpoch() / 1000;
    QFuture<PastedImageWrite> saving =
        QtConcurrent::run([picture, folder, ms] { return writePastedImage(picture, folder, ms); });
    const PastedImageWrite written = co_await saving;
    if (!written.error.isEmpty()) {
        throw FilePickerException(QStringLiteral("Failed to save pasted image: ") + written.error);
    }
    co_return written.path;
}

// Being static, it needs no service instance. It judges files by name and not by age, so it has to
// finish before this run converts or pastes pictures in the same folder, or those would be deleted
// too.
QCoro::Task<> FilePickerService::cleanupConvertedHeicFiles(QString cacheDirectory) {
    clearHeicCache();
    const QString folder = cacheDirectory.isEmpty() ? defaultCacheDirectory() : cacheDirectory;
    if (!QFileInfo(folder).isDir()) {
        logDebug(QStringLiteral("[HEIC Cleanup] Temp directory does not exist"));
        co_return;
    }
    QFuture<LeftoverCleanup> cleaning = QtConcurrent::run([folder] {
        LeftoverCleanup cleanup;
        // Converted pictures lie directly in the cache folder and pasted ones in its subfolder, so
        // each place is searched with its own name test.
        cleanup.converted = deleteLeftovers(folder, &isConvertedPictureName, cleanup.failures);
        cleanup.pasted =
            deleteLeftovers(pastedImagesDirectory(folder), &isPastedPictureName, cleanup.failures);
        return cleanup;
    });
    const LeftoverCleanup cleanup = co_await cleaning;
    // Failed deletions are only logged; the files remain and match again at the next cleanup.
    for (const QString& failure : cleanup.failures) {
        logDebug(QStringLiteral("[HEIC Cleanup] Failed to delete ") + failure);
    }
    logDebug(QStringLiteral("[HEIC Cleanup] Deleted %1 old converted HEIC files").arg(cleanup.converted));
    logDebug(QStringLiteral("deleted %1 pasted images of earlier runs").arg(cleanup.pasted));
}

void FilePickerService::clearHeicCache() {
    // Nothing stores conversions in memory, so there is nothing to forget; the line marks the step.
    logDebug(QStringLiteral("[HEIC Cache] Cache cleared"));
}
