/*
 * Decides whether a file has to be turned into text and has a backend function do it for files
 * that already lie in storage. The decision rests on the extension and, when a local path is
 * given, on the file's content. A conversion sends the file's name, type and storage path, not its
 * bytes, and the reply is checked field by field before it becomes a result. Failures of the call
 * and unreadable replies are caught and returned as a failed result, so callers look at `success`
 * rather than catching exceptions.
 */
#include "data/services/file_converter_service.h"

#include "core/constants/text_file_types.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/json/json_read_error.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/backend_exception.h"

#include <QJsonObject>
#include <QJsonValue>

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <array>
#include <exception>

namespace {

// Sent as they are: the gateway reads images and PDFs, and Markdown and plain text are text already.
constexpr std::array kUnconvertedExtensionList{u".txt", u".md",  u".markdown", u".pdf", u".jpg", u".jpeg",
                                               u".png", u".gif", u".webp",     u".bmp", u".svg"};

// The comparison is exact and the entries are lower case with their leading dot, so `extension`
// has to come in that form: ".pdf" matches, "pdf" and ".PDF" do not.
bool isUnconvertedExtension(QStringView extension) {
    return std::any_of(kUnconvertedExtensionList.begin(), kUnconvertedExtensionList.end(),
                       [extension](const char16_t* member) { return extension == QStringView(member); });
}

FileConversionResult failedConversion(const QString& error) {
    return {.success = false, .error = error};
}

// The reply's `error` as text: a string as it stands, any other JSON value in its JSON form.
QString conversionErrorText(const QJsonValue& error) {
    if (error.isString()) {
        return error.toString();
    }
    if (error.isBool()) {
        return error.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
    // 17 significant digits are enough to tell any two doubles apart. Whole numbers stay short, so
    // 404 gives "404", while 0.1 gives "0.10000000000000001".
    if (error.isDouble()) {
        return QString::number(error.toDouble(), 'g', 17);
    }
    // Null and undefined are sorted out by the caller, so only an array or an object gets here.
    const QJsonDocument document =
        error.isArray() ? QJsonDocument(error.toArray()) : QJsonDocument(error.toObject());
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

// An empty reply or a reported error gives a failed result, while a reply of the wrong shape
// throws JsonReadError, which convertFromStorageUrl turns into a failed result as well.
FileConversionResult conversionFromReply(const QJsonValue& body) {
    if (body.isNull() || body.isUndefined()) {
        logError(QStringLiteral("Empty response from function"));
        return failedConversion(QStringLiteral("Empty response from conversion function"));
    }
    if (!body.isObject()) {
        throw JsonReadError(QStringLiteral("The conversion reply is not a JSON object"));
    }
    const QJsonObject reply = body.toObject();
    const QJsonValue error = reply.value(QStringLiteral("error"));
    // An `error` of null counts as no error. Any other value means failure and wins over
    // `content`, even if both are present.
    if (!error.isUndefined() && !error.isNull()) {
        const QString text = conversionErrorText(error);
        logError(QStringLiteral("Conversion error: ") + text);
        return failedConversion(text);
    }
    const QJsonValue content = reply.value(QStringLiteral("content"));
    // Missing or null content is accepted and leads to a success without text; only a value of
    // another type is refused.
    if (!content.isUndefined() && !content.isNull() && !content.isString()) {
        throw JsonReadError(QStringLiteral("The conversion reply's content is not a text"));
    }
    const QJsonValue metadata = reply.value(QStringLiteral("metadata"));
    if (!metadata.isUndefined() && !metadata.isNull() && !metadata.isObject()) {
        throw JsonReadError(QStringLiteral("The conversion reply's metadata is not an object"));
    }
    std::optional<FileConversionMetadata> facts;
    if (metadata.isObject()) {
        facts = FileConversionMetadata::fromJson(metadata.toObject());
    }
    // True only when `metadata` is an object, in which case `facts` has been filled, so the log
    // line below may read through it. Without a reported length the log says "unknown".
    const bool lengthReported =
        metadata.isObject() && metadata.toObject().contains(QStringLiteral("contentLength"));
    logInfo(QStringLiteral("Successfully converted: ") +
            (lengthReported ? QString::number(facts->contentLength) : QStringLiteral("unknown")) +
            QStringLiteral(" chars"));
    return {.success = true,
            .content = content.isString() ? std::optional<QString>(content.toString()) : std::nullopt,
            .metadata = facts};
}

}  // namespace

FileConverterService::FileConverterService(BackendClient& client) : m_client(&client) {}

// Judges by the name alone: whatever is neither on the list above nor a known text extension needs
// conversion.
bool FileConverterService::needsConversion(const QString& fileName) const {
    const QString extension = TextFileTypes::extensionOf(fileName);
    return !isUnconvertedExtension(extension) && !TextFileTypes::isTextExtension(extension);
}

// Can only narrow the answer of the name-only overload: a file that needs no conversion by its
// name is never opened here.
bool FileConverterService::needsConversion(const QString& fileName, const QString& filePath) const {
    if (!needsConversion(fileName)) {
        return false;
    }
    const QString extension = TextFileTypes::extensionOf(fileName);
    // Documents and archives are settled before the content test, so one whose bytes happen to
    // look like text is still converted.
    if (TextFileTypes::isDocumentOrArchiveExtension(extension)) {
        return true;
    }
    return !TextFileTypes::fileLooksLikeText(filePath);
}

// Uses the name-only test, so a file with an unknown extension is sent for conversion even if its
// content is plain text. The parameters are taken by value because they have to outlive the await.
QCoro::Task<FileConversionResult> FileConverterService::convertFromStorageUrl(QString fileName,
                                                                              QString mimeType,
                                                                              QString storagePath) {
    logDebug(QStringLiteral("Converting file from storage: ") + storagePath);
    if (!needsConversion(fileName)) {
        logDebug(QStringLiteral("File ") + fileName + QStringLiteral(" does not need conversion"));
        FileConversionResult unneeded;
        // Success without any content: callers must not take `success` as proof that there is
        // converted text.
        unneeded.success = true;
        co_return unneeded;
    }
    std::exception_ptr failure;
    try {
        // A missing client and a refused call are both raised as BackendException, so they share
        // the one failure path below.
        if (!m_client) {
            throw BackendException(BackendError::notConfigured());
        }
        QJsonObject body;
        body.insert(QStringLiteral("filename"), fileName);
        body.insert(QStringLiteral("storagePath"), storagePath);
        body.insert(QStringLiteral("mimeType"), mimeType);
        body.insert(QStringLiteral("useStorage"), true);
        const QString name = QString::fromLatin1(kFunctionName);
        // No member of the service is read after this await; the rest works on the answer and on
        // locals.
        const BackendResult<FunctionResponse> answer = co_await m_client->invokeFunction(name, body);
        if (!answer.isOk()) {
            throw BackendException(answer.error());
        }
        FileConversionResult result = conversionFromReply(answer.value().body);
        co_return result;
    } catch (...) {
        // Also receives the JsonReadError of a reply with the wrong shape. The handler only keeps
        // the exception; its text is made and logged once, below.
        failure = std::current_exception();
    }
    const QString text = exceptionText(failure);
    logError(QStringLiteral("Exception during conversion: ") + text);
    FileConversionResult failed = failedConversion(text);
    co_return failed;
}
