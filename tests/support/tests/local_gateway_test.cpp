/*
 * Exercises a LocalGateway end to end: real requests go out through an HttpClient pointed at the
 * gateway's base URL, and the tests check the status codes and JSON that come back. The fixture
 * owns one gateway and one client per test, so replies scripted in one test cannot leak into the
 * next. A test that needs special behaviour scripts the gateway first and sends afterwards;
 * otherwise it checks the default answers. Expected error bodies are built with the gateway's own
 * static helpers, so those checks compare whole objects.
 */
#include "support/local_gateway.h"

#include "platform/http/http_client.h"

#include <QCoroTask>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class LocalGatewayTest : public ::testing::Test {
protected:
    // Blocks the test by running an event loop until the client's coroutine finishes. The request
    // is taken by value, so the header is set on a copy and the caller's request stays usable
    // afterwards.
    HttpResponse send(HttpRequest request, const QByteArray& authorization) {
        request.headers.set("Authorization", authorization);
        return QCoro::waitFor(client.send(std::move(request)));
    }

    HttpResponse complete(const QJsonObject& body) {
        return send(HttpRequest::postJson(QStringLiteral("/chat/completions"), body), bearer());
    }

    QByteArray bearer() const { return "Bearer " + gateway.apiKey().toUtf8(); }

    static QJsonObject json(const HttpResponse& response) {
        return QJsonDocument::fromJson(response.body).object();
    }

    // Builds the smallest body with both a model and a message, then merges extra on top.
    // QJsonObject::insert replaces an existing key, so an extra entry named "model" would win over
    // the argument.
    static QJsonObject request(const QString& model, const QJsonObject& extra = {}) {
        QJsonObject body{{QStringLiteral("model"), model},
                         {QStringLiteral("messages"),
                          QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                                 {QStringLiteral("content"), QStringLiteral("Hi")}}}}};
        for (auto it = extra.begin(); it != extra.end(); ++it) {
            body.insert(it.key(), it.value());
        }
        return body;
    }

    // Static and given the gateway as an argument because it runs while the fixture's members are
    // still being initialised.
    static HttpClientOptions optionsFor(const LocalGateway& gateway) {
        HttpClientOptions options;
        options.baseUrl = gateway.baseUrl();
        options.timeouts.total = 30s;
        return options;
    }

    // Must stay declared before client: members are initialised in declaration order, and the
    // client's options read this gateway's base URL. Destruction runs in reverse, so the client
    // goes first.
    LocalGateway gateway;
    HttpClient client{optionsFor(gateway)};
};

// One refused login: name becomes the test's suffix, authorization is the complete header value
// including any "Bearer " prefix, and message is the text expected in the 401 body.
struct AuthCase {
    const char* name;
    QByteArray authorization;
    const char* message;
};

class GatewayAuthorization : public LocalGatewayTest, public ::testing::WithParamInterface<AuthCase> {};

TEST_P(GatewayAuthorization, RefusesEveryEndpointWithoutTheBearerKey) {
    // The call to request() in this list still means the fixture's helper, since the loop variable
    // of the same name is only in scope inside the body.
    for (HttpRequest request :
         {HttpRequest::postJson(QStringLiteral("/chat/completions"), request(QStringLiteral("m"))),
          HttpRequest::get(QStringLiteral("/models")), HttpRequest::get(QStringLiteral("/providers"))}) {
        const HttpResponse response = send(request, GetParam().authorization);

        EXPECT_EQ(response.status, 401) << request.target.toStdString();
        EXPECT_EQ(json(response), LocalGateway::errorObject(401, QString::fromUtf8(GetParam().message)));
    }
}

// Four header values against three endpoints give twelve refused requests. Only a well-formed
// bearer value with the wrong key yields "User not found."; the correct key without its prefix
// counts as no credentials. GoogleTest requires unique parameter names made of letters, digits and
// underscores, hence names like wrong_key.
INSTANTIATE_TEST_SUITE_P(LocalGateway, GatewayAuthorization,
                         ::testing::Values(AuthCase{"no_header", {}, "No auth credentials found"},
                                           AuthCase{"empty_bearer", "Bearer ", "No auth credentials found"},
                                           AuthCase{"key_without_bearer", LocalGateway::kDefaultApiKey,
                                                    "No auth credentials found"},
                                           AuthCase{"wrong_key", "Bearer sk-other", "User not found."}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalGatewayTest, UnscriptedCompletionAnswersAsTheRequestedModelInSnakeCase) {
    const HttpResponse response = complete(request(QStringLiteral("openai/gpt-5-mini:online")));

    ASSERT_TRUE(response.isOk());
    const QJsonObject answer = json(response);
    EXPECT_EQ(answer.value(QStringLiteral("model")).toString(), QStringLiteral("openai/gpt-5-mini:online"));
    // Qt's JSON accessors return empty values for missing keys or elements, so an incomplete
    // answer fails the comparisons below instead of crashing.
    const QJsonObject choice = answer.value(QStringLiteral("choices")).toArray().first().toObject();
    EXPECT_EQ(choice.value(QStringLiteral("finish_reason")).toString(), QStringLiteral("stop"));
    EXPECT_EQ(choice.value(QStringLiteral("message")).toObject().value(QStringLiteral("content")).toString(),
              QLatin1String(LocalGateway::kDefaultAnswer));
    EXPECT_TRUE(answer.value(QStringLiteral("usage")).toObject().contains(QStringLiteral("total_tokens")));
    // Comparing the whole list proves both that exactly one completion was recorded and that its
    // body arrived unchanged.
    EXPECT_EQ(gateway.completionBodies(),
              QList<QJsonObject>{request(QStringLiteral("openai/gpt-5-mini:online"))});
}

TEST_F(LocalGatewayTest, UnscriptedImageRequestGetsAnImage) {
    const HttpResponse response = complete(request(
        QStringLiteral("google/gemini-2.5-flash-image"),
        {{QStringLiteral("modalities"), QJsonArray{QStringLiteral("image"), QStringLiteral("text")}}}));

    const QJsonObject message = json(response)
                                    .value(QStringLiteral("choices"))
                                    .toArray()
                                    .first()
                                    .toObject()
                                    .value(QStringLiteral("message"))
                                    .toObject();
    const QJsonArray images = message.value(QStringLiteral("images")).toArray();
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images.first()[QStringLiteral("image_url")][QStringLiteral("url")].toString(),
              LocalGateway::tinyPngDataUrl());
}

TEST_F(LocalGatewayTest, ScriptedRepliesComeInTurnThenTheLastRepeats) {
    // Three replies serve four requests: 429, then the tool call, then the broken body twice. The
    // sends below must keep this order.
    gateway.setCompletionReplies(
        {LocalGateway::errorReply(429, QStringLiteral("Rate limit exceeded")),
         ScriptedReply::json(LocalGateway::toolCallCompletion(QStringLiteral("search"),
                                                              {{QStringLiteral("q"), QStringLiteral("qt")}})),
         LocalGateway::brokenBody()});

    const HttpResponse limited = complete(request(QStringLiteral("m")));
    const HttpResponse toolCall = complete(request(QStringLiteral("m")));
    const HttpResponse broken = complete(request(QStringLiteral("m")));
    const HttpResponse brokenAgain = complete(request(QStringLiteral("m")));

    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(json(limited), LocalGateway::errorObject(429, QStringLiteral("Rate limit exceeded")));
    const QJsonObject call = json(toolCall)[QStringLiteral("choices")][0][QStringLiteral("message")]
                                           [QStringLiteral("tool_calls")][0]
                                               .toObject();
    // The arguments are a string holding compact JSON, not a nested object, so the text is
    // compared exactly.
    EXPECT_EQ(call[QStringLiteral("function")][QStringLiteral("arguments")].toString(),
              QStringLiteral(R"({"q":"qt"})"));
    // The status is still 200, so the damage shows only when the body is parsed.
    for (const HttpResponse& response : {broken, brokenAgain}) {
        EXPECT_EQ(response.status, 200);
        QJsonParseError error;
        QJsonDocument::fromJson(response.body, &error);
        EXPECT_NE(error.error, QJsonParseError::NoError);
    }
}

TEST_F(LocalGatewayTest, ACompletionBodyWithoutModelOrMessagesIsABadRequest) {
    // Written out by hand because request() would fill in both fields; each body here lacks
    // exactly one.
    for (const QJsonObject& body : {QJsonObject{{QStringLiteral("messages"), QJsonArray{}}},
                                    QJsonObject{{QStringLiteral("model"), QStringLiteral("m")}}}) {
        const HttpResponse response = complete(body);
        EXPECT_EQ(response.status, 400);
        EXPECT_TRUE(json(response).contains(QStringLiteral("error")));
    }
}

TEST_F(LocalGatewayTest, ASlowReplyHoldsBackOnlyItsOwnAnswer) {
    gateway.setCompletionReplies(
        {LocalGateway::slow(ScriptedReply::json(LocalGateway::completion(QStringLiteral("late"))), 10min)});
    // The qualified name is needed because the local variable already hides the helper inside its
    // own initialiser.
    HttpRequest request = HttpRequest::postJson(QStringLiteral("/chat/completions"),
                                                LocalGatewayTest::request(QStringLiteral("m")));
    // Far shorter than the ten-minute delay, so the client gives up first and the test stays
    // quick.
    request.timeouts.receive = 200ms;

    EXPECT_EQ(send(request, bearer()).error->kind, HttpErrorKind::timeout);
    // Sent while the delayed completion would still be pending, so success shows that the delay
    // does not stall other endpoints.
    EXPECT_TRUE(send(HttpRequest::get(QStringLiteral("/models")), bearer()).isOk());
}

TEST_F(LocalGatewayTest, ListsServeTheModelsAndProvidersUnderData) {
    const QJsonArray models = LocalGateway::catalogue(3);
    gateway.setModels(models);
    gateway.setProviders({LocalGateway::provider(QStringLiteral("OpenAI"), QStringLiteral("openai"))});

    const QJsonObject modelAnswer = json(send(HttpRequest::get(QStringLiteral("/models")), bearer()));
    const QJsonObject providerAnswer = json(send(HttpRequest::get(QStringLiteral("/providers")), bearer()));

    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(modelAnswer, (QJsonObject{{QStringLiteral("data"), models}}));
    EXPECT_EQ(providerAnswer[QStringLiteral("data")][0][QStringLiteral("slug")].toString(),
              QStringLiteral("openai"));
    EXPECT_EQ(models.at(0)[QStringLiteral("architecture")][QStringLiteral("input_modalities")].toArray(),
              (QJsonArray{QStringLiteral("text"), QStringLiteral("image"), QStringLiteral("file")}));

    // Takes precedence over the list set earlier, which was served successfully just above.
    gateway.setModelsReply(LocalGateway::errorReply(503, QStringLiteral("Service unavailable")));
    EXPECT_EQ(send(HttpRequest::get(QStringLiteral("/models")), bearer()).status, 503);
}

TEST(LocalGatewayCatalogue, HoldsDistinctModels) {
    const QJsonArray models = LocalGateway::catalogue(400);
    // The set drops duplicates, so a single repeated id would leave 399 entries and fail the
    // check.
    QSet<QString> ids;
    for (const QJsonValue& model : models) {
        ids.insert(model[QStringLiteral("id")].toString());
    }
    EXPECT_EQ(ids.size(), 400);
}

}  // namespace
