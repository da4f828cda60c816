// Attachments of a prompt: their preparation, and the text of documents that the gateway does not read
// itself, written into the prompt ahead of the user's words.
#include "features/home/cubit/home_cubit.h"

#include "core/constants/file_constraints.h"
#include "core/constants/mime_types.h"
#include "core/constants/text_file_types.h"
#include "core/exceptions/general_exception.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/helpers/prompt_name.h"
#include "core/helpers/storage_object_name.h"
#include "core/services/file_parser/universal_file_parser_service.h"
#include "data/models/processed_attachment.h"
#include "data/services/attachment_processing_service.h"
#include "data/services/file_converter_service.h"
#include "shared/services/global_message_service.h"

#include "platform/backend/backend_client.h"
#include "platform/http/http_origin.h"
#include "platform/time/clock.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStringConverter>
#include <QUrl>

#include <algorithm>

namespace {

// uploadFileForConversion writes to this bucket and removeTemporaryUpload deletes from it. The two
// must agree, or the temporary copies would stay behind. The converter is handed only the path
// inside the bucket.
const QString kConversionBucket = QStringLiteral("chat-attachments");

// Files whose text this engine reads itself, never sent for conversion; the gateway reads PDFs on its own.
bool isLocalTextFile(const QString& lowerName) {
    // The comparison is case-sensitive, so the caller passes a lower-cased name. NOTES.MD is
    // recognised only because processAttachmentsForPrompt lower-cases it first.
    return lowerName.endsWith(QLatin1String(".txt")) || lowerName.endsWith(QLatin1String(".md")) ||
           lowerName.endsWith(QLatin1String(".markdown"));
}

// Whether a text file holds text: wide text after its byte-order mark, or UTF-8 without binary bytes. One
// that does not is left out of the prompt rather than summarised as a binary file.
bool holdsText(const QByteArray& bytes) {
    // The size is clamped because first() must not be asked for more bytes than there are. A file
    // shorter than the sample is taken whole, and an empty one gives an empty sample.
    const QByteArrayView head =
        QByteArrayView(bytes).first(std::min<qsizetype>(bytes.size(), TextFileTypes::kTextSniffBytes));
    // The byte-order mark is tested first because UTF-16 text is full of zero bytes, which a check
    // for binary bytes would hold against it. The last argument says whether the sample is the
    // whole file, since a sample that was cut may end in the middle of a multi-byte UTF-8
    // character.
    return QStringConverter::encodingForData(bytes).has_value() ||
           TextFileTypes::looksLikeText(head, head.size() == bytes.size());
}

}  // namespace

// Makes a file name fit to be the last segment of a storage path. Separators and control
// characters go first and double dots second, because dropping a separator can bring two dots
// together. For example, "../a/b.txt" becomes "..ab.txt" and then "ab.txt" before storageSafeName
// sees it. A name of which nothing is left becomes "file".
QString HomeCubit::temporaryUploadName(const QString& fileName) {
    QString name;
    name.reserve(fileName.size());
    for (const QChar character : fileName) {
        if (character != u'/' && character != u'\\' && character.category() != QChar::Other_Control) {
            name.append(character);
        }
    }
    name.remove(QStringLiteral(".."));
    return name.isEmpty() ? QStringLiteral("file") : storageSafeName(name);
}

// Expects the extension without its dot and in any case. Only a listed extension gets a code fence
// in buildEnhancedPromptWithFiles, where the lower-cased extension becomes the fence's language
// label.
bool HomeCubit::isCodeFile(const QString& extension) {
    static const QStringList codeExtensions{
        QStringLiteral("JS"), QStringLiteral("TS"),   QStringLiteral("TSX"), QStringLiteral("JSX"),
        QStringLiteral("PY"), QStringLiteral("JAVA"), QStringLiteral("C"),   QStringLiteral("CPP"),
        QStringLiteral("CS"), QStringLiteral("GO"),   QStringLiteral("RS"),  QStringLiteral("PHP"),
        QStringLiteral("RB"), QStringLiteral("KT"),   QStringLiteral("SQL"), QStringLiteral("SH"),
    };
    return codeExtensions.contains(extension.toUpper());
}

// Returns the prepared attachments or throws a GeneralException. A failed result is thrown inside
// the try block and so takes the same way out as an exception from the service: it is logged once
// and wrapped in one message for the caller.
QCoro::Task<QList<AttachmentModel>> HomeCubit::processUserAttachmentsForChat(
    QString chatId, QList<AttachmentModel> attachments) {
    // The copied pointer keeps the service alive while the coroutine is suspended. Nothing after
    // the await reads the cubit's members, so no guard on the cubit is needed here.
    const std::shared_ptr<AttachmentProcessingService> processing = m_services.attachmentProcessing;
    std::exception_ptr failure;
    try {
        logDebug(QStringLiteral("HomeCubit: Preparing %1 attachments for chat %2")
                     .arg(attachments.size())
                     .arg(chatId));
        const AttachmentProcessingResult<QList<AttachmentModel>> result =
            co_await processing->processAttachments(attachments);
        // A result that reports success but carries no data counts as a failure too, which is what
        // makes the dereference below valid.
        if (!result.isSuccess() || !result.data()) {
            throw GeneralException(QStringLiteral("Attachment processing failed: ") +
                                   (result.error() ? result.error()->message() : QString()));
        }
        QList<AttachmentModel> prepared = *result.data();
        // The gateway and the history go by the kind; derive it again from the lower-cased type.
        for (AttachmentModel& attachment : prepared) {
            attachment.mimeType = attachment.mimeType.toLower();
            attachment.type = AttachmentModel::determineAttachmentType(attachment.mimeType);
        }
        co_return prepared;
    } catch (...) {
        failure = std::current_exception();
    }
    const QString inner = exceptionText(failure);
    // Attachment failures name the files, which is the user's own text.
    logError(QStringLiteral("Error during attachment processing"));
    logDebug(QStringLiteral("Error during attachment processing: ") + inner);
    throw GeneralException(QStringLiteral("Failed to process attachments: ") + inner);
}

// Turns the attachments that are not images into text and puts it ahead of the prompt. The
// enhanced prompt is set only when at least one document gave text; otherwise it keeps its
// default. Failed parsing does not stop the message: the names of attachments that could not be
// carried are gathered in leftOut instead.
QCoro::Task<HomeCubit::PromptDocuments> HomeCubit::enhanceMessageUsingFiles(QString prompt,
                                                                            QList<AttachmentModel> prepared) {
    PromptDocuments outcome;
    QList<AttachmentModel> documents;
    for (const AttachmentModel& attachment : std::as_const(prepared)) {
        // The type is compared as it stands, whereas processAttachmentsForPrompt lower-cases it
        // first. Lists from processUserAttachmentsForChat already hold lower-cased types.
        if (!FileConstraints::isImageMimeType(attachment.mimeType)) {
            documents.append(attachment);
        }
    }
    if (!documents.isEmpty()) {
        try {
            outcome.documents = co_await processAttachmentsForPrompt(documents);
            if (!outcome.documents.isEmpty()) {
                outcome.enhancedPrompt = buildEnhancedPromptWithFiles(prompt, outcome.documents);
            }
        } catch (...) {
            logWarning(QStringLiteral("File parsing error (non-critical, continuing)"));
            logDebug(QStringLiteral("File parsing error (non-critical, continuing): ") +
                     exceptionText(std::current_exception()));
        }
    }
    // This runs after failed parsing as well. If processing threw, no document counts as carried,
    // and the gateway's own support alone decides what is left out.
    for (const AttachmentModel& attachment : std::as_const(prepared)) {
        // Documents are matched by id, not by name, so two attachments with the same name are told
        // apart. An attachment whose text was extracted is not reported even if the gateway could
        // not read the file itself.
        const bool carriedAsText = std::any_of(outcome.documents.begin(), outcome.documents.end(),
                                               [&attachment](const ProcessedAttachment& document) {
                                                   return document.attachment.id == attachment.id;
                                               });
        if (!carriedAsText && !attachment.isOpenRouterSupported()) {
            outcome.leftOut.append(attachment.name);
        }
    }
    co_return outcome;
}

// Tries the ways to a document's text in a fixed order: local reading for plain text, conversion
// through the backend's storage, then the local parser. Images and PDFs are passed over and
// produce no entry. Results keep the order of the input, and a document that yields nothing is
// simply absent, which the caller detects by its id.
QCoro::Task<QList<ProcessedAttachment>> HomeCubit::processAttachmentsForPrompt(
    QList<AttachmentModel> documents) {
    // The cubit can be destroyed while this coroutine is suspended. The guard then turns null, and
    // the loop ends with what it has gathered. The converter and the parser are held through
    // shared pointers of their own, so a call in progress on them does not depend on the cubit.
    QPointer self(this);
    const std::shared_ptr<FileConverterService> converter = m_services.fileConverter;
    const std::shared_ptr<const UniversalFileParserService> parser = m_fileParser;
    QList<ProcessedAttachment> processed;
    for (const AttachmentModel& document : std::as_const(documents)) {
        // The try block lies inside the loop so that an exception from one document costs only
        // that document and the next one is still processed.
        try {
            const QString lowerName = document.name.toLower();
            if (FileConstraints::isImageMimeType(document.mimeType.toLower())) {
                continue;
            }
            // The name decides here, not the MIME type. With no entry in the result, a PDF is
            // judged in enhanceMessageUsingFiles by isOpenRouterSupported alone.
            if (lowerName.endsWith(QLatin1String(".pdf"))) {
                logDebug(QStringLiteral("HomeCubit: The gateway reads this file itself: ") + document.name);
                continue;
            }
            // This branch ends with continue whatever happens, so a text file that cannot be read
            // never reaches the conversion or the second parser call below.
            if (isLocalTextFile(lowerName)) {
                // Read in the document worker and cut at the text budget, as every other file is.
                const std::optional<QByteArray> bytes = co_await readAttachmentData(document);
                if (!self) {
                    co_return processed;
                }
                std::optional<FileParseResult> parsed;
                // Missing bytes and binary content both leave the parse result empty, so they end
                // in the same warning as a failed parse.
                if (bytes && holdsText(*bytes)) {
                    parsed = co_await parser->parseFile(*bytes, document.path, document.mimeType);
                    if (!self) {
                        co_return processed;
                    }
                }
                if (parsed && parsed->success) {
                    processed.append(ProcessedAttachment{document, parsed->content});
                } else {
                    logWarning(QStringLiteral("HomeCubit: A text attachment holds no readable text"));
                    logDebug(QStringLiteral("HomeCubit: Unreadable text attachment: ") + document.name);
                }
                continue;
            }
            if (converter && converter->needsConversion(document.name)) {
                std::optional<QString> storagePath;
                bool temporary = false;
                // A file that already lies in the backend's storage is converted from there, which
                // saves reading and uploading it again.
                if (document.hasCloudUrl() && isBackendStorageUrl(QUrl(*document.cloudUrl))) {
                    const QStringList segments =
                        QUrl(*document.cloudUrl).path().split(u'/', Qt::SkipEmptyParts);
                    // The first two path segments are dropped, and at least one must remain.
                    // "/a/b/c/d.docx" gives "c/d.docx", while "/a/b" gives nothing and the
                    // document is uploaded as a temporary copy instead.
                    if (segments.size() > 2) {
                        storagePath = segments.mid(2).join(u'/');
                    }
                }
                if (!storagePath) {
                    const std::optional<QByteArray> bytes = co_await readDocumentData(document);
                    if (!self) {
                        co_return processed;
                    }
                    // The local parser would need the same bytes, so there is nothing to fall back
                    // on. readDocumentData has already logged the failure.
                    if (!bytes) {
                        continue;
                    }
                    storagePath = co_await uploadFileForConversion(document.name, *bytes);
                    if (!self) {
                        co_return processed;
                    }
                    // Only a copy uploaded here may be deleted after the conversion. An object
                    // found through the attachment's own address belongs to the chat and must
                    // stay.
                    temporary = storagePath.has_value();
                    if (!storagePath) {
                        logWarning(
                            QStringLiteral("Failed to upload a document to storage - will use local parser"));
                        logDebug(QStringLiteral("Failed to upload ") + document.name +
                                 QStringLiteral(" to storage - will use local parser"));
                    }
                }
                if (storagePath) {
                    const FileConversionResult result = co_await converter->convertFromStorageUrl(
                        document.name, document.mimeType, *storagePath);
                    // The temporary copy is removed before the result is examined, so it goes
                    // whether the conversion reports success or not.
                    if (temporary) {
                        co_await removeTemporaryUpload(*storagePath);
                    }
                    if (!self) {
                        co_return processed;
                    }
                    // Empty converted content is treated like a failure, so the document gets a
                    // second chance with the local parser below.
                    if (result.success && result.content && !result.content->isEmpty()) {
                        processed.append(ProcessedAttachment{document, *result.content});
                        continue;
                    }
                    logWarning(QStringLiteral("Storage conversion failed: ") +
                               result.error.value_or(QString()));
                }
            }
            // Reached by documents that need no conversion and by those whose upload or conversion
            // gave no text. The bytes are read again because those of the upload were local to
            // that branch.
            const std::optional<QByteArray> bytes = co_await readDocumentData(document);
            if (!self) {
                co_return processed;
            }
            if (!bytes) {
                continue;
            }
            const FileParseResult parsed =
                co_await parser->parseFile(*bytes, document.path, document.mimeType);
            if (!self) {
                co_return processed;
            }
            if (parsed.success) {
                processed.append(ProcessedAttachment{document, parsed.content});
            } else {
                logWarning(QStringLiteral("Failed to parse a document"));
                logDebug(QStringLiteral("Failed to parse ") + document.name + QStringLiteral(": ") +
                         parsed.error.value_or(QString()));
            }
        } catch (...) {
            logWarning(QStringLiteral("HomeCubit: Failed to process an attachment for the prompt"));
            logDebug(QStringLiteral("HomeCubit: Failed to process an attachment for the prompt: ") +
                     exceptionText(std::current_exception()));
        }
    }
    co_return processed;
}

// Puts a heading, the text and a dividing line for each document before the prompt. One file is
// headed "Content from attached file", while the second of three is headed "Content from file
// 2/3". Without documents the prompt is returned unchanged; otherwise a line break is added at its
// end.
QString HomeCubit::buildEnhancedPromptWithFiles(const QString& prompt,
                                                const QList<ProcessedAttachment>& documents) {
    if (documents.isEmpty()) {
        return prompt;
    }
    QString text;
    const qsizetype count = documents.size();
    for (qsizetype index = 0; index < count; ++index) {
        const ProcessedAttachment& document = documents.at(index);
        const QString& name = document.attachment.name;
        const QString shownName = PromptName::escaped(name);
        if (count == 1) {
            text += QStringLiteral("Content from attached file \"") + shownName + QStringLiteral("\":");
        } else {
            // The numbers are filled in before the file name is appended. A name such as
            // "50%1.txt" therefore keeps its percent sign instead of being taken for a
            // placeholder.
            text +=
                QStringLiteral("Content from file %1/%2: \"").arg(index + 1).arg(count) + shownName + u'"';
        }
        text += QStringLiteral("\n\n");
        // Only the part after the last dot counts, so "a.tar.gz" gives GZ. A name without a dot
        // gives UNKNOWN, which is not in the list of code extensions, so its text stays unfenced.
        const qsizetype dot = name.lastIndexOf(u'.');
        const QString extension = dot < 0 ? QStringLiteral("UNKNOWN") : name.mid(dot + 1).toUpper();
        const QString content = document.extractedText.value_or(QString());
        // Text that already opens with a fence, leading white space aside, is not wrapped again,
        // since a nested fence would end the outer one early.
        if (content.trimmed().startsWith(QLatin1String("```")) || !isCodeFile(extension)) {
            text += content;
        } else {
            text += QStringLiteral("```") + extension.toLower() + u'\n' + content + QStringLiteral("\n```");
        }
        text += QStringLiteral("\n\n");
        text += QStringLiteral("---\n\n");
    }
    return text + prompt + u'\n';
}

// Both the origin and the start of the path must match the configured storage address. If that
// address is invalid, no URL passes. The answer decides whether a stored file is converted in
// place and whether readAttachmentData downloads it with the user's session.
bool HomeCubit::isBackendStorageUrl(const QUrl& url) const {
    const QUrl& storage = m_services.storageAddress;
    return url.isValid() && storage.isValid() && isSameOrigin(url, storage) &&
           url.path().startsWith(storage.path());
}

// Adds the log entries to readAttachmentData. The name goes only to the debug log. A missing value
// means the file could not be read, whereas an empty array is an empty file.
QCoro::Task<std::optional<QByteArray>> HomeCubit::readDocumentData(AttachmentModel document) {
    std::optional<QByteArray> bytes = co_await readAttachmentData(document);
    if (!bytes) {
        logWarning(QStringLiteral("Could not read attachment"));
        logDebug(QStringLiteral("Could not read attachment: ") + document.name);
    }
    co_return bytes;
}

// Looks at inline data first, then at the local file, then at the cloud address. The first source
// present decides: a local file that exists but cannot be opened gives no value, without a try at
// the cloud. A path that no longer leads to a file falls through to the cloud address. Failures
// are logged and returned as no value, not thrown.
QCoro::Task<std::optional<QByteArray>> HomeCubit::readAttachmentData(AttachmentModel attachment) {
    try {
        if (attachment.hasBase64Data()) {
            QString data = *attachment.base64Data;
            // Inline data may be a whole data URL or bare Base64. "data:text/plain;base64,SGk=" is
            // cut after its first comma to "SGk=", which decodes to "Hi".
            if (data.startsWith(QLatin1String("data:")) && data.contains(u',')) {
                data = data.mid(data.indexOf(u',') + 1);
            }
            co_return QByteArray::fromBase64(data.toLatin1());
        }
        if (!attachment.path.isEmpty() && QFileInfo(attachment.path).isFile()) {
            QFile file(attachment.path);
            if (file.open(QIODevice::ReadOnly)) {
                co_return file.readAll();
            }
            co_return std::nullopt;
        }
        if (attachment.hasCloudUrl()) {
            const QUrl url(*attachment.cloudUrl);
            // Only the backend's own storage is asked for a file; any other address gets nothing.
            if (!isBackendStorageUrl(url)) {
                logWarning(QStringLiteral(
                    "HomeCubit: An attachment address outside the backend's storage was not read"));
                co_return std::nullopt;
            }
            // Read with the user's session whatever form the address has: older messages hold the
            // bucket's former public address, which the storage no longer serves.
            const QPointer<BackendClient> backend = m_services.backend;
            // A backend that is gone gives no object either, so the check below also covers the
            // use of the backend pointer in the download.
            const std::optional<StorageObject> object =
                backend ? backend->storageObjectAt(url) : std::nullopt;
            if (!object) {
                logWarning(QStringLiteral("HomeCubit: The attachment address names no stored object"));
                co_return std::nullopt;
            }
            const BackendResult<QByteArray> downloaded =
                co_await backend->downloadObject(object->bucket, object->path);
            if (downloaded.isOk()) {
                co_return downloaded.value();
            }
            logWarning(QStringLiteral("HomeCubit: The attachment could not be downloaded: ") +
                       downloaded.error().toString());
        }
    } catch (...) {
        logWarning(QStringLiteral("HomeCubit: Failed to read attachment data: ") +
                   exceptionText(std::current_exception()));
    }
    co_return std::nullopt;
}

// Returns the path of the stored copy, or no value after logging the reason. The caller takes no
// value as the sign to use the local parser, so no exception leaves this function.
QCoro::Task<std::optional<QString>> HomeCubit::uploadFileForConversion(QString fileName, QByteArray bytes) {
    const QPointer<BackendClient> backend = m_services.backend;
    try {
        // The session is checked before its user id is read, because the path of the copy begins
        // with that id.
        if (!backend || !backend->currentSession()) {
            logWarning(QStringLiteral("User not authenticated, cannot upload file"));
            co_return std::nullopt;
        }
        const QString userId = backend->currentSession()->user.id;
        // Dividing microseconds by 1000 gives milliseconds: 1700000000123456 becomes
        // 1700000000123, and the path starts "<user id>/temp_1700000000123_". The time keeps
        // repeated uploads of the same file apart.
        const QString path = userId + QStringLiteral("/temp_") +
                             QString::number(clock().now().microsecondsSinceEpoch() / 1000) + u'_' +
                             temporaryUploadName(fileName);
        // The type is derived from the original name, not the cleaned one, and an unknown
        // extension falls back to the general binary type.
        const QString contentType =
            MimeTypes::forPath(fileName).value_or(QStringLiteral("application/octet-stream"));
        const BackendResult<QString> stored =
            co_await backend->uploadObject(kConversionBucket, path, std::move(bytes), contentType);
        if (stored.isOk()) {
            co_return path;
        }
        // A refusal by the storage gets its own message, which tells a matter of permissions from
        // a network or server failure in the log. Both return no value.
        if (stored.error().status() == 403) {
            logWarning(
                QStringLiteral("HomeCubit: The storage's row-level security policy refused the upload"));
        } else {
            logWarning(QStringLiteral("HomeCubit: Upload for conversion failed: ") +
                       stored.error().toString());
        }
    } catch (...) {
        logWarning(QStringLiteral("HomeCubit: Upload for conversion failed: ") +
                   exceptionText(std::current_exception()));
    }
    co_return std::nullopt;
}

// A failed removal is only logged, because the conversion's result is usable without it. Without a
// backend nothing is removed.
QCoro::Task<> HomeCubit::removeTemporaryUpload(QString storagePath) {
    const QPointer<BackendClient> backend = m_services.backend;
    if (!backend) {
        co_return;
    }
    QStringList paths{storagePath};
    const BackendResult<QJsonArray> removed = co_await backend->removeObjects(kConversionBucket, paths);
    if (!removed.isOk()) {
        logWarning(QStringLiteral("HomeCubit: The temporary upload could not be removed: ") +
                   removed.error().toString());
    }
}

// The user sees the names, while the log gets only their number, since file names are the user's
// own text. An empty list shows nothing.
void HomeCubit::reportAttachmentsLeftOut(const QStringList& names) {
    if (names.isEmpty()) {
        return;
    }
    logWarning(QStringLiteral("HomeCubit: %1 attachments could not be sent").arg(names.size()));
    GlobalMessageService::show(MessageType::warning, QStringLiteral("Not sent with your message: ") +
                                                         names.join(QStringLiteral(", ")));
}
