/*
 * Answers chat completion, model list and provider list requests through a local HTTP server and
 * builds the JSON of those answers. A completion request passes the key check, then the body
 * checks, and then goes to the scripted handler or, without one, to a default answer. The lists
 * take the same key check and return a scripted reply or the stored array. Setters run on the
 * caller's thread while answers are made on server threads, so both take m_mutex. The static
 * builders need no gateway: completions share one envelope, and catalogue entries start from one
 * full model entry.
 */
#include "support/local_gateway.h"

#include <QJsonDocument>

#include <atomic>
#include <memory>

namespace {

// Prefixed both to the routes and to baseUrl(), so the two stay in step; path("/models") gives
// "/api/v1/models".
constexpr char kBasePath[] = "/api/v1";

QString path(const char* tail) {
    return QLatin1String(kBasePath) + QLatin1String(tail);
}

// The envelope shared by the completion builders. The id counter is static and atomic because
// server threads and test code may build answers at the same time; it runs on across gateways in
// one process, so a test should not expect a particular id.
QJsonObject answer(const QString& model, const QJsonObject& message, const QString& finishReason) {
    static std::atomic<int> nextId{1};
    const QString content = message.value(QStringLiteral("content")).toString();
    // The completion count is the number of space-separated words: "Hello from the local gateway"
    // gives 5 and a total of 17. Null content reads as an empty string, so a tool call counts 0
    // and totals 12.
    const int completionTokens = int(content.split(u' ', Qt::SkipEmptyParts).size());
    return {
        {QStringLiteral("id"), QStringLiteral("gen-local-%1").arg(nextId++)},
        {QStringLiteral("provider"), QStringLiteral("Local")},
        {QStringLiteral("model"), model},
        {QStringLiteral("object"), QStringLiteral("chat.completion")},
        {QStringLiteral("created"), 1'760'000'000},
        {QStringLiteral("choices"),
         QJsonArray{QJsonObject{{QStringLiteral("index"), 0},
                                {QStringLiteral("logprobs"), QJsonValue::Null},
                                {QStringLiteral("finish_reason"), finishReason},
                                {QStringLiteral("native_finish_reason"), finishReason},
                                {QStringLiteral("message"), message}}}},
        {QStringLiteral("usage"), QJsonObject{{QStringLiteral("prompt_tokens"), 12},
                                              {QStringLiteral("completion_tokens"), completionTokens},
                                              {QStringLiteral("total_tokens"), 12 + completionTokens}}},
    };
}

// Takes a QJsonValue rather than a string so that content can be null. "refusal" and "reasoning"
// are present as null, and callers insert over these keys or add their own.
QJsonObject assistantMessage(const QJsonValue& content) {
    return {{QStringLiteral("role"), QStringLiteral("assistant")},
            {QStringLiteral("content"), content},
            {QStringLiteral("refusal"), QJsonValue::Null},
            {QStringLiteral("reasoning"), QJsonValue::Null}};
}

}  // namespace

const QString& LocalGateway::tinyPngDataUrl() {
    static const QString url = QStringLiteral(
        "data:image/"
        "png;base64,"
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
    return url;
}

// m_server is the last member, so the state its handlers read is already constructed when its
// threads start. The handlers capture `this`, which ties them to this object's address.
LocalGateway::LocalGateway(QString apiKey, int port) : m_apiKey(std::move(apiKey)), m_server(port) {
    // No lock is taken here, unlike for the lists: answerCompletion() runs a caller's handler, and
    // holding m_mutex over it would deadlock a handler that calls a setter.
    m_server.onHandler(QStringLiteral("POST"), path("/chat/completions"),
                       [this](const RecordedRequest& request) { return answerCompletion(request); });
    m_server.onHandler(QStringLiteral("GET"), path("/models"), [this](const RecordedRequest& request) {
        // Held over the whole call because answerList() receives references to the guarded
        // members, not copies.
        const std::lock_guard lock(m_mutex);
        return answerList(request, m_modelsReply, m_models);
    });
    m_server.onHandler(QStringLiteral("GET"), path("/providers"), [this](const RecordedRequest& request) {
        const std::lock_guard lock(m_mutex);
        return answerList(request, m_providersReply, m_providers);
    });
}

// Built on the server's own URL, so it carries the port really bound when the constructor was
// given 0.
QUrl LocalGateway::baseUrl() const {
    return QUrl(m_server.baseUrl().toString() + QLatin1String(kBasePath));
}

// Works through setCompletionHandler(), so it replaces a handler set before. Requests refused with
// 401 or 400 never reach the handler and therefore use up no reply.
void LocalGateway::setCompletionReplies(QList<ScriptedReply> replies) {
    Q_ASSERT(!replies.isEmpty());
    // Shared and atomic because answerCompletion() copies the handler for each request: the copies
    // must advance one counter, possibly from several threads. With three replies the indices run
    // 0, 1, 2, 2, 2.
    auto next = std::make_shared<std::atomic<qsizetype>>(0);
    setCompletionHandler([replies = std::move(replies), next](const QJsonObject&) {
        return replies.at(std::min(next->fetch_add(1), replies.size() - 1));
    });
}

// An empty handler brings the default answers back. A request that has already copied the previous
// handler still finishes with it.
void LocalGateway::setCompletionHandler(CompletionHandler handler) {
    const std::lock_guard lock(m_mutex);
    m_completionHandler = std::move(handler);
}

// Takes effect from the next request, but stays hidden while a reply set through setModelsReply()
// is in place.
void LocalGateway::setModels(const QJsonArray& models) {
    const std::lock_guard lock(m_mutex);
    m_models = models;
}

void LocalGateway::setProviders(const QJsonArray& providers) {
    const std::lock_guard lock(m_mutex);
    m_providers = providers;
}

// Read only when no completion handler is set; a handler has to put its own images into its reply.
void LocalGateway::setImageAnswer(QString dataUrl) {
    const std::lock_guard lock(m_mutex);
    m_imageUrl = std::move(dataUrl);
}

// The key check still comes first, so a request with a wrong key gets the 401 and not this reply.
void LocalGateway::setModelsReply(ScriptedReply reply) {
    const std::lock_guard lock(m_mutex);
    m_modelsReply = std::move(reply);
}

void LocalGateway::setProvidersReply(ScriptedReply reply) {
    const std::lock_guard lock(m_mutex);
    m_providersReply = std::move(reply);
}

QJsonObject LocalGateway::completion(const QString& content, const QString& model) {
    return answer(model, assistantMessage(content), QStringLiteral("stop"));
}

// An empty `imageUrls` still yields an "images" key, holding an empty array.
QJsonObject LocalGateway::imageCompletion(const QString& content, const QStringList& imageUrls,
                                          const QString& model) {
    QJsonArray images;
    for (const QString& url : imageUrls) {
        images.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("image_url")},
                                  {QStringLiteral("image_url"), QJsonObject{{QStringLiteral("url"), url}}}});
    }
    QJsonObject message = assistantMessage(content);
    message.insert(QStringLiteral("images"), images);
    return answer(model, message, QStringLiteral("stop"));
}

// The arguments travel as a string of compact JSON, not as a nested object, so a client has to
// parse them a second time. The call id is the same in every answer and cannot tell two calls
// apart.
QJsonObject LocalGateway::toolCallCompletion(const QString& name, const QJsonObject& arguments,
                                             const QString& model) {
    QJsonObject message = assistantMessage(QJsonValue::Null);
    message.insert(
        QStringLiteral("tool_calls"),
        QJsonArray{QJsonObject{
            {QStringLiteral("id"), QStringLiteral("call_local_1")},
            {QStringLiteral("index"), 0},
            {QStringLiteral("type"), QStringLiteral("function")},
            {QStringLiteral("function"),
             QJsonObject{{QStringLiteral("name"), name},
                         {QStringLiteral("arguments"),
                          QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact))}}}}});
    return answer(model, message, QStringLiteral("tool_calls"));
}

// Without a refusal the key stays null from assistantMessage(); an empty string passed as refusal
// replaces that null with "".
QJsonObject LocalGateway::textlessCompletion(const QJsonValue& content, const std::optional<QString>& refusal,
                                             const QString& finishReason, const QString& model) {
    QJsonObject message = assistantMessage(content);
    if (refusal) {
        message.insert(QStringLiteral("refusal"), *refusal);
    }
    return answer(model, message, finishReason);
}

// Empty metadata leaves the key out altogether instead of sending an empty object.
QJsonObject LocalGateway::errorObject(int code, const QString& message, const QJsonObject& metadata) {
    QJsonObject error{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}};
    if (!metadata.isEmpty()) {
        error.insert(QStringLiteral("metadata"), metadata);
    }
    return {{QStringLiteral("error"), error}};
}

// The status appears twice, as the HTTP status and as "code" in the body: 429 gives both.
ScriptedReply LocalGateway::errorReply(int status, const QString& message) {
    return ScriptedReply::json(errorObject(status, message), status);
}

// Works on its own copy of the reply and overwrites a delay already set; the two are not added up.
ScriptedReply LocalGateway::slow(ScriptedReply reply, std::chrono::milliseconds delay) {
    reply.delay = delay;
    return reply;
}

// The text stops in the middle of an object, so a parser fails at the end of input. The content
// type is left at the reply's default.
ScriptedReply LocalGateway::brokenBody(int status) {
    ScriptedReply reply;
    reply.status = status;
    reply.body = R"({"id": "gen-broken", "choices": [{"message": )";
    return reply;
}

// An empty name falls back to the id, which then also appears in the description. Prices are
// decimal strings, not numbers. "modality" is fixed here and does not follow the two lists;
// showcaseModels() recomputes it for its entries.
QJsonObject LocalGateway::model(const QString& id, const QString& name, const QStringList& inputModalities,
                                const QStringList& outputModalities) {
    const QString displayName = name.isEmpty() ? id : name;
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("canonical_slug"), id + QLatin1String("-20250101")},
        {QStringLiteral("hugging_face_id"), QStringLiteral("")},
        {QStringLiteral("name"), displayName},
        {QStringLiteral("created"), 1'750'000'000},
        {QStringLiteral("description"), QStringLiteral("%1 served by the local gateway.").arg(displayName)},
        {QStringLiteral("context_length"), 128000},
        {QStringLiteral("architecture"),
         QJsonObject{{QStringLiteral("modality"), QStringLiteral("text->text")},
                     {QStringLiteral("input_modalities"), QJsonArray::fromStringList(inputModalities)},
                     {QStringLiteral("output_modalities"), QJsonArray::fromStringList(outputModalities)},
                     {QStringLiteral("tokenizer"), QStringLiteral("Other")},
                     {QStringLiteral("instruct_type"), QJsonValue::Null}}},
        {QStringLiteral("pricing"), QJsonObject{{QStringLiteral("prompt"), QStringLiteral("0.00000025")},
                                                {QStringLiteral("completion"), QStringLiteral("0.000002")},
                                                {QStringLiteral("request"), QStringLiteral("0")},
                                                {QStringLiteral("image"), QStringLiteral("0")}}},
        {QStringLiteral("top_provider"), QJsonObject{{QStringLiteral("context_length"), 128000},
                                                     {QStringLiteral("max_completion_tokens"), 16384},
                                                     {QStringLiteral("is_moderated"), false}}},
        {QStringLiteral("per_request_limits"), QJsonValue::Null},
        {QStringLiteral("supported_parameters"),
         QJsonArray{QStringLiteral("max_tokens"), QStringLiteral("temperature"), QStringLiteral("top_p"),
                    QStringLiteral("frequency_penalty"), QStringLiteral("presence_penalty")}},
    };
}

// Deterministic: the index alone decides each entry, so the same count gives the same list. Index
// 0 takes image and file input and gives image output, index 1 is text only, and index 33 takes
// images and gives images but takes no file. A count of 0 or less gives an empty array.
QJsonArray LocalGateway::catalogue(int count) {
    static const QStringList providers = {QStringLiteral("openai"),     QStringLiteral("google"),
                                          QStringLiteral("anthropic"),  QStringLiteral("mistralai"),
                                          QStringLiteral("meta-llama"), QStringLiteral("qwen")};
    QJsonArray models;
    for (int i = 0; i < count; ++i) {
        QStringList input = {QStringLiteral("text")};
        QStringList output = {QStringLiteral("text")};
        if (i % 3 == 0) {
            input.append(QStringLiteral("image"));
        }
        if (i % 7 == 0) {
            input.append(QStringLiteral("file"));
        }
        if (i % 11 == 0) {
            // Put in front, so such an entry lists its outputs as image, then text.
            output.prepend(QStringLiteral("image"));
        }
        // Providers repeat every six entries, so the index in the id is what keeps ids distinct:
        // index 7 is "google/model-7", after "google/model-1".
        const QString& provider = providers.at(i % providers.size());
        models.append(model(QStringLiteral("%1/model-%2").arg(provider).arg(i),
                            QStringLiteral("%1: Model %2").arg(provider).arg(i), input, output));
    }
    return models;
}

// The slug becomes the host name under the reserved .example domain, so it has to be valid there.
QJsonObject LocalGateway::provider(const QString& name, const QString& slug) {
    return {
        {QStringLiteral("name"), name},
        {QStringLiteral("slug"), slug},
        {QStringLiteral("privacy_policy_url"), QStringLiteral("https://%1.example/privacy").arg(slug)},
        {QStringLiteral("terms_of_service_url"), QStringLiteral("https://%1.example/terms").arg(slug)},
        {QStringLiteral("status_page_url"), QJsonValue::Null},
        {QStringLiteral("may_log_prompts"), false},
        {QStringLiteral("may_train_on_data"), false},
        {QStringLiteral("moderated_by_openrouter"), true},
    };
}

// Starts each entry from model() and overwrites what differs between real models. The description
// and the completion token limit keep the common form from model().
QJsonArray LocalGateway::showcaseModels() {
    // The char pointers are read as Latin-1 below, so a name with characters outside that set
    // would come out garbled.
    struct Entry {
        const char* id;
        const char* name;
        int contextLength;
        const char* promptPrice;
        const char* completionPrice;
        const char* imagePrice;
        QStringList input;
        QStringList output;
    };
    const QString text = QStringLiteral("text");
    const QString image = QStringLiteral("image");
    const QString file = QStringLiteral("file");
    const QList<Entry> entries = {
        {"openai/gpt-5-mini",
         "OpenAI: GPT-5 Mini",
         400000,
         "0.00000025",
         "0.000002",
         "0",
         {text, image, file},
         {text}},
        {"anthropic/claude-sonnet-4",
         "Anthropic: Claude Sonnet 4",
         200000,
         "0.000003",
         "0.000015",
         "0.0048",
         {text, image, file},
         {text}},
        {"google/gemini-2.5-flash",
         "Google: Gemini 2.5 Flash",
         1048576,
         "0.0000003",
         "0.0000025",
         "0.001238",
         {file, image, text},
         {text}},
        {"mistralai/mistral-small-3.2-24b-instruct",
         "Mistral: Mistral Small 3.2 24B",
         131072,
         "0.00000005",
         "0.0000001",
         "0",
         {image, text},
         {text}},
        {"meta-llama/llama-3.3-70b-instruct",
         "Meta: Llama 3.3 70B Instruct",
         131072,
         "0.00000013",
         "0.0000004",
         "0",
         {text},
         {text}},
        {"google/gemini-2.5-flash-image",
         "Google: Gemini 2.5 Flash Image",
         32768,
         "0.0000003",
         "0.0000025",
         "0.001238",
         {image, text},
         {image, text}},
    };
    QJsonArray models;
    for (const Entry& entry : entries) {
        QJsonObject listed =
            model(QString::fromLatin1(entry.id), QString::fromLatin1(entry.name), entry.input, entry.output);
        listed.insert(QStringLiteral("context_length"), entry.contextLength);
        // toObject() returns a copy, so each nested object is changed and then inserted again;
        // without the second insert the change would be lost.
        QJsonObject architecture = listed.value(QStringLiteral("architecture")).toObject();
        // Follows the order in the entry: inputs text, image, file with output text become
        // "text+image+file->text".
        architecture.insert(QStringLiteral("modality"),
                            entry.input.join(u'+') + QStringLiteral("->") + entry.output.join(u'+'));
        listed.insert(QStringLiteral("architecture"), architecture);
        QJsonObject pricing = listed.value(QStringLiteral("pricing")).toObject();
        pricing.insert(QStringLiteral("prompt"), QString::fromLatin1(entry.promptPrice));
        pricing.insert(QStringLiteral("completion"), QString::fromLatin1(entry.completionPrice));
        pricing.insert(QStringLiteral("image"), QString::fromLatin1(entry.imagePrice));
        listed.insert(QStringLiteral("pricing"), pricing);
        QJsonObject topProvider = listed.value(QStringLiteral("top_provider")).toObject();
        // The context length stands in two places of an entry, and both have to be changed
        // together to agree.
        topProvider.insert(QStringLiteral("context_length"), entry.contextLength);
        listed.insert(QStringLiteral("top_provider"), topProvider);
        models.append(listed);
    }
    return models;
}

// The slugs are not the prefixes of the model ids: "mistral" stands beside "mistralai/..." and
// "meta" beside "meta-llama/...", so the two lists cannot be joined on them.
QJsonArray LocalGateway::showcaseProviders() {
    return {provider(QStringLiteral("OpenAI"), QStringLiteral("openai")),
            provider(QStringLiteral("Anthropic"), QStringLiteral("anthropic")),
            provider(QStringLiteral("Google"), QStringLiteral("google")),
            provider(QStringLiteral("Mistral"), QStringLiteral("mistral")),
            provider(QStringLiteral("Meta"), QStringLiteral("meta"))};
}

// Walks a snapshot of the server's record, which is written before a request is checked. Refused
// completions are therefore included, and a body that does not parse appears as an empty object.
QList<QJsonObject> LocalGateway::completionBodies() const {
    QList<QJsonObject> bodies;
    for (const RecordedRequest& request : m_server.requests()) {
        if (request.method == u"POST" && request.path == path("/chat/completions")) {
            bodies.append(request.bodyJson());
        }
    }
    return bodies;
}

std::optional<ScriptedReply> LocalGateway::authorizationFailure(const RecordedRequest& request) const {
    // The name is in lower case because the server stores header names that way; a missing header
    // gives an empty string and fails the next test.
    const QString authorization = request.headers.value(QStringLiteral("authorization"));
    // "Bearer " has 7 characters, so a size of 7 means an empty key and counts as no credentials;
    // "Bearer x" has 8 and goes on to the key comparison.
    if (!authorization.startsWith(QLatin1String("Bearer ")) || authorization.size() <= 7) {
        return errorReply(401, QStringLiteral("No auth credentials found"));
    }
    if (authorization.mid(7) != m_apiKey) {
        return errorReply(401, QStringLiteral("User not found."));
    }
    return std::nullopt;
}

// The order of checks decides which error a request with several mistakes gets: key first, then
// JSON, then the fields, and only then the scripted answer. A handler can thus rely on a text
// "model" and an array "messages".
ScriptedReply LocalGateway::answerCompletion(const RecordedRequest& request) {
    if (auto failure = authorizationFailure(request)) {
        return *failure;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &parseError);
    const QJsonObject body = document.object();
    // An array parses without error, so the isObject() test is needed as well.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        return errorReply(400, QStringLiteral("Invalid JSON in request body"));
    }
    if (!body.value(QStringLiteral("model")).isString() ||
        !body.value(QStringLiteral("messages")).isArray()) {
        return errorReply(400, QStringLiteral("Input required: specify \"model\" and \"messages\""));
    }
    CompletionHandler handler;
    QString imageUrl;
    {
        // Copies under the lock and answers outside it, so a slow handler holds up neither the
        // setters nor other requests.
        const std::lock_guard lock(m_mutex);
        handler = m_completionHandler;
        imageUrl = m_imageUrl;
    }
    if (handler) {
        return handler(body);
    }
    const QString model = body.value(QStringLiteral("model")).toString();
    // A missing "modalities", or one that is not an array, reads as an empty array and leads to
    // the text answer.
    if (body.value(QStringLiteral("modalities")).toArray().contains(QStringLiteral("image"))) {
        return ScriptedReply::json(imageCompletion(QLatin1String(kDefaultAnswer), {imageUrl}, model));
    }
    return ScriptedReply::json(completion(QLatin1String(kDefaultAnswer), model));
}

// The caller must hold m_mutex, since `scripted` and `data` refer to members that the setters
// replace.
ScriptedReply LocalGateway::answerList(const RecordedRequest& request,
                                       const std::optional<ScriptedReply>& scripted, const QJsonArray& data) {
    if (auto failure = authorizationFailure(request)) {
        return *failure;
    }
    if (scripted) {
        return *scripted;
    }
    return ScriptedReply::json(QJsonObject{{QStringLiteral("data"), data}});
}
