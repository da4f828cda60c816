/*
 * Sends requests through an HttpClient to a scripted server on this machine and checks what two
 * interceptors make of them: one adds a bearer key, the other writes log lines. The fixture owns
 * the server and derives the client options from its address. A test scripts a reply, adds
 * interceptors in the order it needs and waits for the response with sendAndWait. What went over
 * the wire is read back from the server's recorded requests, and what was logged from a LogCapture
 * created before the request is sent.
 */
#include "platform/http/bearer_auth_interceptor.h"
#include "platform/http/http_redaction.h"
#include "platform/http/logging_interceptor.h"

#include "core/helpers/log_helper.h"
#include "platform/http/http_test_support.h"
#include "support/local_http_server.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;

// The same value serves as bearer key, header value, query value and password, so one search of
// the log text finds it whichever way it got there.
constexpr char kSecret[] = "sk-or-v1-0123456789abcdef";

QString secret() {
    return QString::fromLatin1(kSecret);
}

struct BearerCase {
    const char* name;
    const char* key;
    const char* header;
};

class BearerValue : public ::testing::TestWithParam<BearerCase> {};

// A key that already starts with "Bearer " is passed through unchanged. The match is exact:
// "bearer sk-1" does not count as prefixed and becomes "Bearer bearer sk-1".
TEST_P(BearerValue, PrefixesTheKeyUnlessItCarriesThePrefix) {
    EXPECT_EQ(BearerAuthInterceptor::authorizationValue(QString::fromLatin1(GetParam().key)),
              QByteArray(GetParam().header));
}

INSTANTIATE_TEST_SUITE_P(BearerAuthInterceptor, BearerValue,
                         ::testing::Values(BearerCase{"plain_key", "sk-1", "Bearer sk-1"},
                                           BearerCase{"already_prefixed", "Bearer sk-1", "Bearer sk-1"},
                                           BearerCase{"prefix_is_case_sensitive", "bearer sk-1",
                                                      "Bearer bearer sk-1"}),
                         [](const auto& info) { return std::string(info.param.name); });

class InterceptorTest : public ::testing::Test {
protected:
    // The base URL has a path of its own, so a request for "/models" arrives at the server as
    // "/api/v1/models". Scripted replies must be registered under that longer path.
    HttpClientOptions options() const {
        HttpClientOptions options;
        options.baseUrl = QUrl(server.baseUrl().toString() + QStringLiteral("/api/v1"));
        options.timeouts.total = 30s;
        return options;
    }

    LocalHttpServer server;
};

// Both servers run on this machine and differ by port, so the key has to be tied to the whole
// origin and not just to the host name. The second request gives an absolute address, which takes
// it away from the client's base URL.
TEST_F(InterceptorTest, BearerKeyGoesOnlyToItsOrigin) {
    LocalHttpServer other;
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/models"), ScriptedReply::json(QJsonObject{}));
    other.on(QStringLiteral("GET"), QStringLiteral("/page"), ScriptedReply::text(QStringLiteral("page")));
    HttpClient client(options());
    client.addInterceptor(
        std::make_shared<BearerAuthInterceptor>(secret(), QString(), client.options().baseUrl));

    ASSERT_TRUE(sendAndWait(client, HttpRequest::get(QStringLiteral("/models"))).isOk());
    ASSERT_TRUE(
        sendAndWait(client, HttpRequest::get(other.baseUrl().toString() + QStringLiteral("/page"))).isOk());

    EXPECT_EQ(server.lastRequest().headers.value(QStringLiteral("authorization")),
              QStringLiteral("Bearer ") + secret());
    EXPECT_FALSE(other.lastRequest().headers.contains(QStringLiteral("authorization")));
}

TEST_F(InterceptorTest, WithoutAKeyNothingIsSentAndTheMessageSaysHowToSetIt) {
    server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/chat/completions"),
              ScriptedReply::json(QJsonObject{}));
    const QString howTo = QStringLiteral("Set QUILLOX_GATEWAY_API_KEY to your gateway key.");
    // A null key and one made of blanks must both count as no key. A new client for each turn
    // keeps the interceptor of the previous turn out of the chain.
    for (const QString& key : {QString(), QStringLiteral("  ")}) {
        HttpClient client(options());
        client.addInterceptor(std::make_shared<BearerAuthInterceptor>(key, howTo, client.options().baseUrl));

        const HttpResponse response =
            sendAndWait(client, HttpRequest::postJson(QStringLiteral("/chat/completions"), {}));

        ASSERT_EQ(kindOf(response), HttpErrorKind::notConfigured);
        EXPECT_EQ(response.error->message, howTo);
    }
    // The server is scripted to answer this path, so an empty request list shows that the refusal
    // came before anything was sent, for both keys.
    EXPECT_TRUE(server.requests().isEmpty());
}

// Interceptors are asked in the order they were added. The bearer one has no key and refuses
// first, so the recorder is not asked and its count stays 0, yet it is still told of the final
// response.
TEST_F(InterceptorTest, AnInterceptorRefusalStopsTheLaterOnesButAllObserveTheEnd) {
    struct Recorder final : HttpInterceptor {
        std::optional<HttpError> intercept(HttpRequest&, const QUrl&) override {
            ++intercepted;
            return std::nullopt;
        }
        void observe(const HttpRequest&, const QUrl&, const HttpResponse& response) override {
            observed = kindOf(response);
        }
        int intercepted = 0;
        // Stays empty when observe is not called or the response has no error, so the comparison
        // with notConfigured fails in both of those cases.
        std::optional<HttpErrorKind> observed;
    };
    auto recorder = std::make_shared<Recorder>();
    HttpClient client(options());
    client.addInterceptor(std::make_shared<BearerAuthInterceptor>(QString(), QStringLiteral("no key"),
                                                                  client.options().baseUrl));
    client.addInterceptor(recorder);

    sendAndWait(client, HttpRequest::get(QStringLiteral("/models")));

    EXPECT_EQ(recorder->intercepted, 0);
    EXPECT_EQ(recorder->observed, HttpErrorKind::notConfigured);
}

// Every way a credential travels with a request; the log must show none of them.
struct LeakCase {
    const char* name;
    HttpHeaders headers;
    QList<QPair<QString, QString>> query;
    bool credentialsInAddress = false;
};

// Takes the parameter through WithParamInterface because InterceptorTest already derives from
// testing::Test; TestWithParam would bring in that base a second time.
class LoggedRequest : public InterceptorTest, public ::testing::WithParamInterface<LeakCase> {};

TEST_P(LoggedRequest, ShowsMethodAddressAndStatusButNoCredential) {
    const LeakCase& row = GetParam();
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/models"),
              ScriptedReply::json(QJsonObject{}, 401));
    HttpClientOptions clientOptions = options();
    // The credentials must be in the address before the client and the bearer interceptor are
    // built, since both are given this base URL.
    if (row.credentialsInAddress) {
        clientOptions.baseUrl.setUserInfo(QStringLiteral("user:") + secret());
    }
    HttpClient client(clientOptions);
    // Added ahead of the logger, so that the authorization header is already on the request when
    // the logger sees it. The row without credentials of its own depends on this for something to
    // mask.
    client.addInterceptor(
        std::make_shared<BearerAuthInterceptor>(secret(), QString(), clientOptions.baseUrl));
    // With the second argument true, one request is expected to give two lines;
    // LogsAFailureWithItsKind leaves it out and expects one.
    client.addInterceptor(
        std::make_shared<LoggingInterceptor>([](const QString& line) { logInfo(line); }, true));
    HttpRequest request = HttpRequest::get(QStringLiteral("/models"));
    request.headers = row.headers;
    request.query = row.query;
    // A harmless parameter, which must come through readable: masking may not swallow the whole
    // query.
    request.query.append({QStringLiteral("category"), QStringLiteral("programming")});

    const LogCapture log;
    sendAndWait(client, request);

    const QString text = log.lines().join(u'\n');
    ASSERT_EQ(log.lines().size(), 2) << text.toStdString();
    // The secret consists of letters, digits and hyphens, which percent-encoding leaves alone, so
    // this search works on the logged address too.
    EXPECT_FALSE(text.contains(secret())) << text.toStdString();
    EXPECT_TRUE(text.contains(HttpRedaction::kMask)) << text.toStdString();
    EXPECT_TRUE(log.lines().at(1).contains(
        QStringLiteral("HTTP GET http://127.0.0.1:%1/api/v1/models?").arg(server.port())))
        << text.toStdString();
    EXPECT_TRUE(log.lines().at(1).contains(QStringLiteral("category=programming"))) << text.toStdString();
    EXPECT_TRUE(log.lines().at(1).contains(QStringLiteral("-> 401"))) << text.toStdString();
}

const QByteArray kSecretBytes(kSecret);

INSTANTIATE_TEST_SUITE_P(
    LoggingInterceptor, LoggedRequest,
    ::testing::Values(
        LeakCase{"authorization_header_only", {}, {}},
        LeakCase{"api_key_headers",
                 {{"x-api-key", kSecretBytes}, {"apikey", kSecretBytes}, {"X-Goog-Api-Key", kSecretBytes}},
                 {}},
        LeakCase{"cookies", {{"Cookie", "session=" + kSecretBytes}}, {}},
        LeakCase{"query_keys",
                 {},
                 {{QStringLiteral("key"), QString::fromLatin1(kSecret)},
                  {QStringLiteral("api_key"), QString::fromLatin1(kSecret)},
                  {QStringLiteral("access_token"), QString::fromLatin1(kSecret)},
                  {QStringLiteral("X-Amz-Signature"), QString::fromLatin1(kSecret)}}},
        LeakCase{"user_and_password_in_the_address", {}, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InterceptorTest, LogsAFailureWithItsKind) {
    ScriptedReply slow = ScriptedReply::json(QJsonObject{});
    // The reply would come after ten minutes, far beyond the 200 ms receive timeout and the 30 s
    // total, so the receive timeout ends the request first.
    slow.delay = 10min;
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/models"), slow);
    HttpClient client(options());
    client.addInterceptor(std::make_shared<LoggingInterceptor>([](const QString& line) { logInfo(line); }));
    HttpRequest request = HttpRequest::get(QStringLiteral("/models"));
    request.timeouts.receive = 200ms;

    const LogCapture log;
    sendAndWait(client, request);

    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().contains(QStringLiteral("-> failed (timeout): No answer from")))
        << log.lines().first().toStdString();
}

}  // namespace
