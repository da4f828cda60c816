/*
 * Prepares a batch of attachments for sending: validates the batch, then takes each attachment in
 * turn through its own validation, base64 reading and, for images, a thumbnail, and finally passes
 * the whole list to the image history step. File reading and image work run on worker threads,
 * which report outcomes as plain structs that the coroutines turn into attachment errors. A failed
 * validation or content read ends the batch, while a failed thumbnail or history step only adds a
 * warning. Warnings are gathered along the way and travel with the result.
 */
#include "data/services/attachment_processing_service.h"

#include "core/exceptions/supabase_chat_error.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "data/services/attachment_validation_service.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtConcurrent>

#include <exception>

namespace {

using PreparedAttachments = AttachmentProcessingResult<QList<AttachmentModel>>;
using PreparedAttachment = AttachmentProcessingResult<AttachmentModel>;

// A failure as a sentence for a message: an attachment or cloud error by its message, never by its
// debug form (which holds paths and causes).
QString preparationFailureText(const std::exception_ptr& failure) {
    try {
        // Rethrown to recover its type; types not caught by name fall through to the general text
        // below.
        std::rethrow_exception(failure);
    } catch (const AttachmentException& error) {
        return error.message();
    } catch (const SupabaseChatError& error) {
        return error.message();
    } catch (...) {
    }
    return exceptionText(failure);
}

std::optional<QStringList> preparationWarningsOrAbsent(const QStringList& warnings) {
    // An empty list becomes an absent value, so a result built with this carries either no
    // warnings or at least one.
    return warnings.isEmpty() ? std::nullopt : std::optional<QStringList>(warnings);
}

// The content of a file as a data URL, or why it could not be read.
struct DataUrlRead {
    enum class Outcome { read, missing, accessDenied, failed };
    // Failure is the default, so a return that sets only the failure text still counts as failed.
    Outcome outcome = Outcome::failed;
    QString dataUrl{};
    QString failure{};
};

// Read in chunks of a multiple of three bytes, so their base64 texts join into the text of the whole.
constexpr qint64 kDataUrlReadChunk = 3 * 1024 * 1024;

DataUrlRead readDataUrlOnWorker(const QString& path, const QString& mimeType) {
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        return {.outcome = DataUrlRead::Outcome::missing};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Opening failed although the file exists; its read permission tells a denied access from
        // other causes.
        return {.outcome = QFileInfo(path).isReadable() ? DataUrlRead::Outcome::failed
                                                        : DataUrlRead::Outcome::accessDenied,
                .failure = file.errorString()};
    }
    const QString prefix = QStringLiteral("data:") + mimeType + QStringLiteral(";base64,");
    QString dataUrl;
    // Base64 turns each three bytes, or a last part of them, into four characters: 10 bytes give
    // (10 + 2) / 3 = 4 groups, so 16 characters. Reserving this avoids growing a large string
    // again and again.
    dataUrl.reserve(prefix.size() + 4 * ((file.size() + 2) / 3));
    dataUrl += prefix;
    QByteArray chunk(kDataUrlReadChunk, Qt::Uninitialized);
    for (;;) {
        qint64 filled = 0;
        // A read may return fewer bytes than asked for. The chunk is filled up before encoding,
        // because a short chunk in the middle would put padding inside the base64 text and break
        // it.
        while (filled < chunk.size()) {
            const qint64 read = file.read(chunk.data() + filled, chunk.size() - filled);
            if (read < 0) {
                return {.failure = file.errorString()};
            }
            if (read == 0) {
                break;
            }
            filled += read;
        }
        // The bytes are wrapped without a copy and encoded before the chunk is reused. A 4 MiB
        // file takes two rounds: a full 3 MiB without padding, then 1 MiB whose text ends in
        // padding.
        dataUrl += QLatin1String(QByteArray::fromRawData(chunk.constData(), filled).toBase64());
        // Only the end of the file leaves a chunk partly filled. A file of exactly 3 MiB takes one
        // more round that reads and adds nothing.
        if (filled < chunk.size()) {
            break;
        }
    }
    return {.outcome = DataUrlRead::Outcome::read, .dataUrl = std::move(dataUrl)};
}

// The base64 step: throws the attachment error of a file that is missing or cannot be read.
QCoro::Task<QString> readAttachmentDataUrl(AttachmentModel attachment) {
    QFuture<DataUrlRead> reading =
        QtConcurrent::run([path = attachment.path, mimeType = attachment.mimeType] {
            return readDataUrlOnWorker(path, mimeType);
        });
    DataUrlRead read = co_await reading;
    switch (read.outcome) {
        case DataUrlRead::Outcome::read:
            co_return std::move(read.dataUrl);
        case DataUrlRead::Outcome::missing:
            throw AttachmentException::fileNotFound(attachment.name, attachment.path);
        case DataUrlRead::Outcome::accessDenied:
            throw AttachmentException::permissionDenied(attachment.name, attachment.path);
        case DataUrlRead::Outcome::failed:
            break;
    }
    // Only the failed outcome gets here. The read error becomes the cause, and since this is
    // already an attachment error the retry step keeps its kind.
    throw AttachmentException::base64ConversionFailed(
        attachment.name, std::make_exception_ptr(std::runtime_error(read.failure.toStdString())));
}

// Thumbnail bytes of an image, or why there are none.
struct PreparationThumbnail {
    // Set only on success; otherwise either the missing flag or the failure text says why.
    std::optional<QByteArray> bytes{};
    bool fileMissing = false;
    QString failure{};
};

QImage onWhiteBackground(const QImage& image) {
    // JPEG holds no transparency, so the image is drawn over white to give see-through areas a
    // defined colour.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

PreparationThumbnail makePreparationThumbnail(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) {
        return {.fileMissing = true};
    }
    // A file already within the byte limit serves as its own thumbnail, unchanged: it is not
    // decoded, so its format and pixel size stay as they are.
    if (info.size() <= AttachmentProcessingService::kMaxThumbnailBytes) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return {.failure = file.errorString()};
        }
        QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            return {.failure = file.errorString()};
        }
        return {.bytes = std::move(bytes)};
    }
    const QSize box(AttachmentProcessingService::kThumbnailSide, AttachmentProcessingService::kThumbnailSide);
    QImageReader reader(path);
    // Applies the orientation stored in the file, so that a photo taken sideways is upright. The
    // reader scales before it turns the image, but the box is square, so the result fits either
    // way.
    reader.setAutoTransform(true);
    const QSize fullSize = reader.size();
    // Scaling while decoding spares holding the full picture in memory. A 4000 by 3000 image gets
    // the box side as its width and three quarters of it as its height; smaller images are not
    // enlarged.
    if (fullSize.isValid() && (fullSize.width() > box.width() || fullSize.height() > box.height())) {
        reader.setScaledSize(fullSize.scaled(box, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return {.failure = reader.errorString()};
    }
    // Catches images whose size the reader could not tell beforehand and which were therefore
    // decoded in full.
    if (image.width() > box.width() || image.height() > box.height()) {
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    const QImage flat = onWhiteBackground(image);
    // Tries qualities 85, 70, 55, 40 and 25 and keeps the first result within the byte limit,
    // which is the best of these that fits. Each round encodes the same flat image into a fresh
    // buffer, so losses do not add up.
    for (int quality = 85; quality >= 25; quality -= 15) {
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(quality);
        if (!writer.write(flat)) {
            return {.failure = writer.errorString()};
        }
        if (encoded.size() <= AttachmentProcessingService::kMaxThumbnailBytes) {
            return {.bytes = std::move(encoded)};
        }
    }
    return {.failure = QStringLiteral("The thumbnail stays larger than its limit")};
}

QCoro::Task<AttachmentProcessingResult<QByteArray>> preparationThumbnail(AttachmentModel image) {
    QFuture<PreparationThumbnail> making =
        QtConcurrent::run([path = image.path] { return makePreparationThumbnail(path); });
    // Ordinary failures come back as a result rather than an exception, which lets the caller go
    // on without a thumbnail.
    PreparationThumbnail thumbnail = co_await making;
    if (thumbnail.bytes) {
        co_return AttachmentProcessingResult<QByteArray>::success(std::move(*thumbnail.bytes));
    }
    if (thumbnail.fileMissing) {
        co_return AttachmentProcessingResult<QByteArray>::failure(
            AttachmentException::fileNotFound(image.name, image.path));
    }
    co_return AttachmentProcessingResult<QByteArray>::failure(AttachmentException::thumbnailGenerationFailed(
        image.name, std::make_exception_ptr(std::runtime_error(thumbnail.failure.toStdString()))));
}

QCoro::Task<PreparedAttachment> prepareOneAttachment(AttachmentModel attachment,
                                                     std::shared_ptr<AttachmentValidationService> validation,
                                                     AttachmentNetworkService network) {
    std::exception_ptr failure;
    try {
        const AttachmentValidationResult checked = co_await validation->validateAttachment(attachment);
        // Refers into the validation result, which must stay in scope as long as this is used.
        const std::optional<QStringList>& warnings = checked.warnings();
        if (!checked.isValid()) {
            // Only the first validation error is reported; the unknown error covers an invalid
            // result that lists none.
            const AttachmentException error =
                checked.errors() && !checked.errors()->isEmpty()
                    ? checked.errors()->first()
                    : AttachmentException::unknown(QStringLiteral("Validation failed"), attachment.name);
            co_return PreparedAttachment::failure(error, warnings);
        }
        AttachmentModel prepared = attachment;
        // Content already loaded is kept, so such an attachment is neither read from disk nor
        // retried.
        if (!attachment.hasBase64Data()) {
            // The operation may run several times. It holds its own copy of the attachment and
            // starts a new read on each call, so no attempt depends on an earlier one.
            const AttachmentNetworkService::Operation<QString> readContent = [attachment] {
                return readAttachmentDataUrl(attachment);
            };
            const AttachmentProcessingResult<QString> content =
                co_await network.executeWithRetry(readContent, attachment.name);
            if (!content.isSuccess()) {
                co_return PreparedAttachment::failure(*content.error(), warnings);
            }
            prepared.base64Data = *content.data();
        }
        QStringList gathered = warnings.value_or(QStringList());
        // An image that already has thumbnail bytes or a thumbnail path keeps them. When making
        // one fails, the attachment still succeeds, with a warning naming it.
        if (attachment.type == AttachmentType::image && !attachment.thumbnailData &&
            !attachment.thumbnailPath) {
            const AttachmentProcessingResult<QByteArray> thumbnail =
                co_await preparationThumbnail(attachment);
            if (thumbnail.isSuccess()) {
                prepared.thumbnailData = *thumbnail.data();
            } else {
                gathered.append(QStringLiteral("Could not generate thumbnail for ") + attachment.name);
            }
        }
        co_return PreparedAttachment::success(std::move(prepared), preparationWarningsOrAbsent(gathered));
    } catch (...) {
        failure = std::current_exception();
    }
    logError(QStringLiteral("Unexpected error while preparing an attachment"));
    // Wraps whatever was thrown, keeping the original as the cause. Warnings found earlier are not
    // part of this result.
    const AttachmentException error =
        AttachmentException::unknown(QStringLiteral("Error processing attachment ") + attachment.name +
                                         QStringLiteral(": ") + preparationFailureText(failure),
                                     attachment.name, failure);
    co_return PreparedAttachment::failure(error);
}

}  // namespace

AttachmentProcessingService::AttachmentProcessingService(
    std::shared_ptr<AttachmentValidationService> validation, AttachmentNetworkService network,
    ImageAttachmentService images)
    : m_validation(std::move(validation)), m_network(network), m_images(std::move(images)) {}

QCoro::Task<PreparedAttachments> AttachmentProcessingService::processAttachments(
    QList<AttachmentModel> attachments) const {
    // Copies: the service may go away while a batch is prepared.
    const std::shared_ptr<AttachmentValidationService> validation = m_validation;
    // The copy still points to the same clock, which has to outlive the batch.
    const AttachmentNetworkService network = m_network;
    const ImageAttachmentService images = m_images;
    std::exception_ptr failure;
    try {
        const AttachmentValidationResult batch = co_await validation->validateAttachments(attachments);
        if (!batch.isValid()) {
            const QString firstMessage = batch.errors() && !batch.errors()->isEmpty()
                                             ? batch.errors()->first().message()
                                             : QStringLiteral("Unknown error");
            // The error stands for the whole batch, so a general label takes the place of a file
            // name and only the first message is quoted.
            const AttachmentException error = AttachmentException::invalidMetadata(
                QStringLiteral("Multiple files"), QStringLiteral("Validation failed: ") + firstMessage);
            co_return PreparedAttachments::failure(error, batch.warnings());
        }
        QStringList warnings = batch.warnings().value_or(QStringList());
        QList<AttachmentModel> prepared;
        for (const AttachmentModel& attachment : attachments) {
            // Attachments are prepared one after another, which keeps their order and holds one
            // file read at a time. The first failure ends the batch: those already prepared are
            // dropped and later ones are not started.
            const PreparedAttachment one = co_await prepareOneAttachment(attachment, validation, network);
            if (!one.isSuccess()) {
                // Logs the kind of error only, leaving file names and paths out of the log.
                logWarning(QStringLiteral("An attachment could not be prepared: ") +
                           toString(one.error()->type()));
                co_return PreparedAttachments::failure(*one.error(), preparationWarningsOrAbsent(warnings));
            }
            prepared.append(*one.data());
            if (one.warnings()) {
                warnings.append(*one.warnings());
            }
        }
        // Has its own handler so that a failure here does not reach the outer one and discard the
        // batch. The list is assigned only after the step has finished; if it throws, the
        // attachments are returned with a warning added.
        try {
            prepared = co_await images.prepareImagesForHistory(prepared);
        } catch (...) {
            warnings.append(QStringLiteral("Image history preparation failed: ") +
                            preparationFailureText(std::current_exception()));
        }
        co_return PreparedAttachments::success(std::move(prepared), preparationWarningsOrAbsent(warnings));
    } catch (...) {
        failure = std::current_exception();
    }
    logError(QStringLiteral("Unexpected error during attachment processing"));
    const AttachmentException error = AttachmentException::unknown(
        QStringLiteral("Unexpected error during attachment processing: ") + preparationFailureText(failure),
        std::nullopt, failure);
    co_return PreparedAttachments::failure(error);
}
