/*
 * Turns chat requests into the gateway's JSON body, sends them through the remote data source and
 * rewrites every failure as one readable message. A completion first has its body built from
 * messages and options, on a worker thread when parts other than text are present, and is then
 * awaited from the data source. The three operations share one failure path: the exception is
 * captured, worded by failureMessage and thrown again as a GeneralException, so callers have a
 * single type to catch.
 */
#include "data/repositories/open_router_repository_impl.h"

#include "core/exceptions/general_exception.h"
#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "data/datasources/http_failure_exception.h"
#include "data/models/open_router_completion_request_model.h"

#include <QCoroFuture>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QStringList>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace {

const QLatin1String kOnlineSuffix(":online");

// A JSON value as the gateway's error entries are quoted in messages: objects as "{key: value, ...}" and
// lists as "[a, b]", texts without quotes.
QString plainText(const QJsonValue& value) {
    // Works recursively, so nested values are written out in full: {"code": 400, "tags": ["a",
    // null]} becomes "{code: 400, tags: [a, null]}".
    switch (value.type()) {
        case QJsonValue::Object: {
            const QJsonObject object = value.toObject();
            QStringList pairs;
            for (auto it = object.begin(); it != object.end(); ++it) {
                pairs.append(it.key() + QLatin1String(": ") + plainText(it.value()));
            }
            return u'{' + pairs.join(QLatin1String(", ")) + u'}';
        }
        case QJsonValue::Array: {
            QStringList items;
            for (const QJsonValue& item : value.toArray()) {
                items.append(plainText(item));
            }
            return u'[' + items.join(QLatin1String(", ")) + u']';
        }
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Double: {
            const double number = value.toDouble();
            // JSON numbers arrive as doubles. Whole ones print as integers, so 400 does not turn
            // into an exponent form; the bound also keeps the cast within qint64. Others, such as
            // 0.5, take the shortest text that reads back as the same number.
            if (std::trunc(number) == number && std::abs(number) < 1e15) {
                return QString::number(qint64(number));
            }
            return QString::number(number, 'g', QLocale::FloatingPointShortest);
        }
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            break;
    }
    return QStringLiteral("null");
}

// The "error" entry of a failing answer's JSON body, when it has one.
std::optional<QString> errorEntry(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // A body that is empty or not JSON parses to a null document, so it ends here too and the
    // caller falls back to the error's own message.
    if (!document.isObject()) {
        return std::nullopt;
    }
    const QJsonValue error = document.object().value(u"error");
    if (error.isUndefined() || error.isNull()) {
        return std::nullopt;
    }
    return plainText(error);
}

// Any one of three signs is enough: the file name's ending in any letter case ("Report.PDF"), the
// data URL's media type, or "pdf" somewhere in the url, which is matched in lower case only.
bool isPdfFilePart(const QJsonObject& part) {
    if (part.value(u"type").toString() != u"file" || !part.value(u"file").isObject()) {
        return false;
    }
    const QJsonObject file = part.value(u"file").toObject();
    return file.value(u"filename").toString().toLower().endsWith(QLatin1String(".pdf")) ||
           file.value(u"file_data").toString().startsWith(QLatin1String("data:application/pdf")) ||
           file.value(u"url").toString().contains(QLatin1String("pdf"));
}

}  // namespace

OpenRouterRepositoryImpl::OpenRouterRepositoryImpl(
    std::unique_ptr<OpenRouterRemoteDataSource> remoteDataSource)
    : m_remoteDataSource(std::move(remoteDataSource)) {}

// Decides only where the body is written, not what it holds. Messages without a part list are
// passed over, and any part that is not a text record counts, ready-made JSON objects included.
bool OpenRouterRepositoryImpl::hasInlineData(const QList<OpenRouterMessageModel>& messages) {
    for (const OpenRouterMessageModel& message : messages) {
        const QList<OpenRouterContentPart>* parts = message.partsContent();
        if (parts && std::any_of(parts->begin(), parts->end(), [](const OpenRouterContentPart& part) {
                return !std::holds_alternative<OpenRouterTextContentModel>(part);
            })) {
            return true;
        }
    }
    return false;
}

bool OpenRouterRepositoryImpl::containsPdf(const QList<OpenRouterMessageModel>& messages) {
    for (const OpenRouterMessageModel& message : messages) {
        const QList<OpenRouterContentPart>* parts = message.partsContent();
        if (!parts) {
            continue;
        }
        for (const OpenRouterContentPart& part : *parts) {
            // Part records are text and image parts; only ready-made objects can be files.
            const QJsonObject* object = std::get_if<QJsonObject>(&part);
            // This finds the file parts that UnifiedChatMessageModel::formatPdfAttachment builds,
            // since those travel as JSON objects.
            if (object && isPdfFilePart(*object)) {
                return true;
            }
        }
    }
    return false;
}

QJsonObject OpenRouterRepositoryImpl::buildCompletionBody(
    const std::optional<OpenRouterMessageModel>& currentMessage,
    const QList<OpenRouterMessageModel>& messages, const QString& modelId,
    const OpenRouterCompletionOptions& options) {
    QString model = modelId;
    // A model id that already ends in the suffix is left alone, so "a/b" and "a/b:online" both end
    // up as "a/b:online".
    if (options.enableWebSearch && !model.endsWith(kOnlineSuffix)) {
        model += kOnlineSuffix;
    }
    OpenRouterCompletionRequestModel request;
    request.model = model;
    request.messages = messages;
    request.stream = false;
    request.maxTokens = options.maxTokens.value_or(OpenRouterCompletionOptions::kDefaultMaxTokens);
    if (options.topK) {
        request.topK = *options.topK;
    }
    if (options.seed) {
        request.seed = *options.seed;
    }
    request.temperature = options.temperature.value_or(OpenRouterCompletionOptions::kDefaultTemperature);
    request.topP = options.topP;
    request.frequencyPenalty = options.frequencyPenalty;
    request.presencePenalty = options.presencePenalty;

    // Options that were not given come out of toJson as null and are removed, so the gateway does
    // not receive them. Only top-level entries are checked; nulls inside messages stay.
    QJsonObject body = request.toJson();
    for (auto it = body.begin(); it != body.end();) {
        // Erasing returns the iterator to the following entry, so the loop must not advance again
        // after a removal.
        it = it.value().isNull() ? body.erase(it) : std::next(it);
    }

    // Web search and PDF parsing add their plugins independently, so a request can carry both, web
    // first. With neither, the "plugins" key is left out altogether.
    QJsonArray plugins;
    if (options.enableWebSearch) {
        plugins.append(QJsonObject{
            {QStringLiteral("id"), QStringLiteral("web")},
            {QStringLiteral("max_results"),
             options.webSearchResults.value_or(OpenRouterCompletionOptions::kDefaultWebSearchResults)},
            {QStringLiteral("search_prompt"),
             currentMessage ? currentMessage->contentJson() : QJsonValue(QJsonValue::Null)},
        });
    }
    // The whole conversation is searched, so a PDF in an older message still brings in the parser
    // for a later question.
    if (containsPdf(messages)) {
        plugins.append(QJsonObject{
            {QStringLiteral("id"), QStringLiteral("file-parser")},
            {QStringLiteral("pdf"), QJsonObject{{QStringLiteral("engine"), QStringLiteral("pdf-text")}}},
        });
    }
    if (!plugins.isEmpty()) {
        body.insert(u"plugins", plugins);
    }
    if (options.enableImageGeneration) {
        body.insert(u"modalities", QJsonArray{QStringLiteral("image"), QStringLiteral("text")});
    }
    return body;
}

// Rethrows the captured exception to sort it by type. It must hold a real exception, as rethrowing
// a null pointer is undefined.
QString OpenRouterRepositoryImpl::failureMessage(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const HttpFailureException& exception) {
        const HttpError& error = exception.error();
        switch (error.kind) {
            case HttpErrorKind::httpStatus:
                // With status 402 and the body {"error": {"code": 402, "message": "No credits"}}
                // the text is "OpenRouter API error (402): {code: 402, message: No credits}". The
                // gateway's text is filled in last, so a "%1" inside it is not taken for a
                // placeholder.
                return QStringLiteral("OpenRouter API error (%1): %2")
                    .arg(error.httpStatus)
                    .arg(errorEntry(error.body).value_or(error.message));
            case HttpErrorKind::notConfigured:
                // Says how to set the key; "Network error" would send the user looking in the wrong place.
                return error.message;
            default:
                return QLatin1String("Network error: ") + error.message;
        }
    } catch (...) {
    }
    // Reached by whatever is not an HttpFailureException, such as an answer that could not be
    // read; the empty handler above only lets control get here.
    return QLatin1String("Error: ") + exceptionText(failure);
}

QCoro::Task<OpenRouterCompletionResponseModel> OpenRouterRepositoryImpl::createChatCompletion(
    std::optional<OpenRouterMessageModel> currentMessage, QList<OpenRouterMessageModel> messages,
    QString modelId, OpenRouterCompletionOptions options, HttpCancelToken cancelToken) {
    std::exception_ptr failure;
    try {
        // The lambda holds its own copies of the inputs, because it may run on another thread
        // while this coroutine is suspended.
        const auto writeBody = [currentMessage, messages, modelId, options] {
            return QJsonDocument(buildCompletionBody(currentMessage, messages, modelId, options))
                .toJson(QJsonDocument::Compact);
        };
        // Pictures and documents travel inline and make bodies of megabytes: those are written off the
        // UI thread.
        QFuture<QByteArray> writing =
            hasInlineData(messages) ? QtConcurrent::run(writeBody) : QtFuture::makeReadyFuture(writeBody());
        // Both paths give a future, so the code from here on is the same; for text-only messages
        // the body was already written on the calling thread.
        QByteArray body = co_await writing;
        QCoro::Task<OpenRouterCompletionResponseModel> sending =
            m_remoteDataSource->createChatCompletion(std::move(body), std::move(cancelToken));
        OpenRouterCompletionResponseModel response = co_await sending;
        co_return response;
    } catch (...) {
        failure = std::current_exception();
    }
    // Building the body lies inside the try as well, so its exceptions get the same wording as a
    // failed request.
    throw GeneralException(failureMessage(failure));
}

QCoro::Task<OpenRouterModelsResponseModel> OpenRouterRepositoryImpl::listAvailableModels() {
    std::exception_ptr failure;
    try {
        OpenRouterModelsResponseModel models = co_await m_remoteDataSource->listAvailableModels(std::nullopt);
        logDebug(QStringLiteral("result models length: %1").arg(models.data.size()));
        co_return models;
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached only after a failure, since success has already returned from inside the try.
    throw GeneralException(failureMessage(failure));
}

QCoro::Task<OpenRouterProviderResponseModel> OpenRouterRepositoryImpl::listProviders() {
    std::exception_ptr failure;
    try {
        OpenRouterProviderResponseModel providers = co_await m_remoteDataSource->listProviders();
        co_return providers;
    } catch (...) {
        failure = std::current_exception();
    }
    throw GeneralException(failureMessage(failure));
}
