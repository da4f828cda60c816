#pragma once

#include "support/local_http_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

/// A stand-in for the AI model gateway on 127.0.0.1, speaking its OpenAI-style JSON in snake case under
/// "/api/v1": POST "/chat/completions", GET "/models", GET "/providers".
///
/// Every request must carry "Authorization: Bearer <apiKey()>"; without it the answer is 401 with
/// {"error": {"code": 401, "message": "No auth credentials found"}}, with another key 401 with
/// "User not found.". A completion body must be a JSON object with a text "model" and an array
/// "messages", else the answer is 400 with an error object.
///
/// Unscripted, a completion answers "Hello from the local gateway" as the requested model, with one
/// image (tinyPngDataUrl() unless set) when the body asks for the "image" output modality; the model and
/// provider lists are empty. Scripted replies and handlers replace that; they run on server threads.
class LocalGateway {
public:
    static constexpr char kDefaultApiKey[] = "sk-local-gateway-test-key-0123456789";
    static constexpr char kDefaultAnswer[] = "Hello from the local gateway";
    /// A 1×1 PNG as a data URL, the image of the unscripted image answer.
    static const QString& tinyPngDataUrl();

    using CompletionHandler = std::function<ScriptedReply(const QJsonObject& body)>;

    /// Listens on `port` of 127.0.0.1, or an ephemeral one for 0.
    explicit LocalGateway(QString apiKey = QString::fromLatin1(kDefaultApiKey), int port = 0);

    /// "http://127.0.0.1:<port>/api/v1".
    QUrl baseUrl() const;
    const QString& apiKey() const { return m_apiKey; }
    LocalHttpServer& server() { return m_server; }

    /// Completions answer these in turn, then repeat the last; `replies` must not be empty.
    void setCompletionReplies(QList<ScriptedReply> replies);
    void setCompletionHandler(CompletionHandler handler);
    /// GET /models answers {"data": models}.
    void setModels(const QJsonArray& models);
    /// GET /providers answers {"data": providers}.
    void setProviders(const QJsonArray& providers);
    /// The picture of the unscripted image answer, as a data URL.
    void setImageAnswer(QString dataUrl);
    /// Replaces the list answer of "/models" or "/providers" (an error, a broken body, a slow answer).
    void setModelsReply(ScriptedReply reply);
    void setProvidersReply(ScriptedReply reply);

    // Answers in the gateway's format.
    /// {"id", "object": "chat.completion", "created", "model", "choices": [{"index": 0, "message":
    /// {"role": "assistant", "content"}, "finish_reason": "stop", "native_finish_reason": "stop"}],
    /// "usage": {"prompt_tokens", "completion_tokens", "total_tokens"}}.
    static QJsonObject completion(const QString& content,
                                  const QString& model = QStringLiteral("openai/gpt-5-mini"));
    /// A completion whose message also holds "images": [{"type": "image_url", "image_url": {"url"}}].
    static QJsonObject imageCompletion(
        const QString& content, const QStringList& imageUrls,
        const QString& model = QStringLiteral("google/gemini-2.5-flash-image"));
    /// A completion with "content" null, one "tool_calls" entry {"id", "type": "function", "function":
    /// {"name", "arguments": the arguments as JSON text}} and "finish_reason" "tool_calls".
    static QJsonObject toolCallCompletion(const QString& name, const QJsonObject& arguments,
                                          const QString& model = QStringLiteral("openai/gpt-5-mini"));
    /// A completion whose message holds no text, as the gateway sends a refusal (content null, the
    /// reason in "refusal", "finish_reason" "stop") or the answer of a reasoning model that spent
    /// max_tokens before writing (content "" or null, no refusal, "finish_reason" "length").
    static QJsonObject textlessCompletion(const QJsonValue& content, const std::optional<QString>& refusal,
                                          const QString& finishReason,
                                          const QString& model = QStringLiteral("openai/gpt-5-mini"));
    /// {"error": {"code": code, "message": message}}, with "metadata" when given.
    static QJsonObject errorObject(int code, const QString& message, const QJsonObject& metadata = {});
    /// `status` with errorObject(status, message) as the body.
    static ScriptedReply errorReply(int status, const QString& message);
    /// `reply`, held back for `delay` before it is answered.
    static ScriptedReply slow(ScriptedReply reply, std::chrono::milliseconds delay);
    /// A 200 answer whose "application/json" body is not JSON.
    static ScriptedReply brokenBody(int status = 200);

    /// One catalogue entry with every key the gateway sends.
    static QJsonObject model(const QString& id, const QString& name = {},
                             const QStringList& inputModalities = {QStringLiteral("text")},
                             const QStringList& outputModalities = {QStringLiteral("text")});
    /// `count` distinct catalogue entries, of varied providers and modalities.
    static QJsonArray catalogue(int count);
    static QJsonObject provider(const QString& name, const QString& slug);
    /// What `scripts/local-services` lists: text models of several providers and an image model, with
    /// their own prices, context lengths and modalities, and those providers.
    static QJsonArray showcaseModels();
    static QJsonArray showcaseProviders();

    // What arrived.
    QList<RecordedRequest> requests() const { return m_server.requests(); }
    RecordedRequest lastRequest() const { return m_server.lastRequest(); }
    /// The bodies of the completion requests, in arrival order.
    QList<QJsonObject> completionBodies() const;
    bool waitForRequests(int count, std::chrono::milliseconds timeout) const {
        return m_server.waitForRequests(count, timeout);
    }

private:
    std::optional<ScriptedReply> authorizationFailure(const RecordedRequest& request) const;
    ScriptedReply answerCompletion(const RecordedRequest& request);
    ScriptedReply answerList(const RecordedRequest& request, const std::optional<ScriptedReply>& scripted,
                             const QJsonArray& data);

    QString m_apiKey;
    mutable std::mutex m_mutex;
    CompletionHandler m_completionHandler;
    QJsonArray m_models;
    QJsonArray m_providers;
    QString m_imageUrl = tinyPngDataUrl();
    std::optional<ScriptedReply> m_modelsReply;
    std::optional<ScriptedReply> m_providersReply;
    // Last, so its threads stop before the state their handlers read goes away.
    LocalHttpServer m_server;
};
