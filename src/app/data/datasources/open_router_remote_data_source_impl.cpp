/*
 * Turns the gateway's three calls into HTTP requests and their answers into typed records. Each
 * call builds its request, awaits the client and passes the answer through answerObject(), which
 * throws for a failed exchange or an unexpected body, before the model's fromJson() reads it. The
 * client is held by reference and belongs to someone else.
 */
#include "data/datasources/open_router_remote_data_source_impl.h"

#include "core/json/json_read_error.h"
#include "data/datasources/http_failure_exception.h"

#include "platform/http/answer_limits.h"
#include "platform/http/http_client.h"

#include <QJsonDocument>
#include <QJsonParseError>

// The calls hand their request to the client and, once it is answered, only read the answer: nothing
// touches the data source after the exchange, which lets its owner go away while a call runs.

namespace {

QJsonObject answerObject(const HttpResponse& response) {
    // Checked before parsing, so a failed exchange is reported as an HTTP failure even when its
    // body is no JSON.
    if (response.error) {
        throw HttpFailureException(*response.error);
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        throw JsonReadError(QStringLiteral("The answer is not valid JSON: %1 at offset %2")
                                .arg(parseError.errorString())
                                .arg(parseError.offset));
    }
    // Valid JSON may still be an array at the top, such as [1, 2]; object() would turn that into
    // an empty object and hide the mismatch.
    if (!document.isObject()) {
        throw JsonReadError(QStringLiteral("The answer is not a JSON object"));
    }
    return document.object();
}

}  // namespace

OpenRouterRemoteDataSourceImpl::OpenRouterRemoteDataSourceImpl(HttpClient& client,
                                                               HttpTimeouts completionTimeouts)
    : m_client(client), m_completionTimeouts(completionTimeouts) {}

QCoro::Task<OpenRouterCompletionResponseModel> OpenRouterRemoteDataSourceImpl::createChatCompletion(
    QByteArray body, HttpCancelToken cancelToken) {
    HttpRequest post;
    post.method = "POST";
    post.target = QStringLiteral("/chat/completions");
    post.headers.set("Content-Type", "application/json");
    post.body = std::move(body);
    post.cancelToken = std::move(cancelToken);
    post.headers.set("X-Title", kAppTitle);
    // Replaces the timeouts for this request only; the two list calls leave theirs untouched.
    post.timeouts = m_completionTimeouts;
    post.maxBodyBytes = AnswerLimits::kChatAnswerBytes;
    // The request is moved into send(), so everything it needs, the cancel token included, must be
    // set before this line.
    const HttpResponse response = co_await m_client.send(std::move(post));
    co_return OpenRouterCompletionResponseModel::fromJson(answerObject(response));
}

QCoro::Task<OpenRouterModelsResponseModel> OpenRouterRemoteDataSourceImpl::listAvailableModels(
    std::optional<QString> category) {
    HttpRequest get = HttpRequest::get(QStringLiteral("/models"));
    // Without a category the query stays empty; a category that is present but empty is still
    // sent.
    if (category) {
        get.query.append({QStringLiteral("category"), *category});
    }
    get.maxBodyBytes = AnswerLimits::kModelListBytes;
    const HttpResponse response = co_await m_client.send(std::move(get));
    co_return OpenRouterModelsResponseModel::fromJson(answerObject(response));
}

QCoro::Task<OpenRouterProviderResponseModel> OpenRouterRemoteDataSourceImpl::listProviders() {
    HttpRequest get = HttpRequest::get(QStringLiteral("/providers"));
    get.maxBodyBytes = AnswerLimits::kProviderListBytes;
    const HttpResponse response = co_await m_client.send(std::move(get));
    co_return OpenRouterProviderResponseModel::fromJson(answerObject(response));
}
