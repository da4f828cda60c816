#include "platform/http/http_client.h"

#include "platform/http/http_test_support.h"
#include "support/local_http_server.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;

class HttpClientTest : public ::testing::Test {
protected:
    HttpClientOptions optionsAt(const QString& basePath = {}) const {
        HttpClientOptions options;
        options.baseUrl = QUrl(server.baseUrl().toString() + basePath);
        // Generous, so a slow machine never trips them; the tests that need a time-out set their own.
        options.timeouts.total = 30s;
        return options;
    }

    LocalHttpServer server;
};

TEST_F(HttpClientTest, JoinsTheBasePathAndEncodesQueryItems) {
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/models"), ScriptedReply::json(QJsonObject{}));
    HttpClient client(optionsAt(QStringLiteral("/api/v1/")));
    HttpRequest request = HttpRequest::get(QStringLiteral("/models"));
    request.query = {{QStringLiteral("category"), QStringLiteral("a b&c=d+e")}};

    const HttpResponse response = sendAndWait(client, request);

    EXPECT_TRUE(response.isOk());
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.url.path(), QStringLiteral("/api/v1/models"));
    EXPECT_EQ(server.lastRequest().path, QStringLiteral("/api/v1/models"));
    EXPECT_EQ(server.lastRequest().query.value(QStringLiteral("category")), QStringLiteral("a b&c=d+e"));
}

TEST_F(HttpClientTest, SendsDefaultHeadersUnderTheRequestsOwnAndTheJsonBody) {
    server.on(QStringLiteral("POST"), QStringLiteral("/chat/completions"),
              ScriptedReply::json(QJsonObject{{QStringLiteral("id"), QStringLiteral("gen-1")}}));
    HttpClientOptions options = optionsAt();
    options.headers = {{"X-Title", "Quillox"}, {"Accept", "text/plain"}};
    HttpClient client(options);
    HttpRequest request =
        HttpRequest::postJson(QStringLiteral("chat/completions"), QJsonObject{{QStringLiteral("model"), 1}});
    request.headers.set("accept", "application/json");

    const HttpResponse response = sendAndWait(client, request);

    ASSERT_TRUE(response.isOk());
    EXPECT_EQ(QJsonDocument::fromJson(response.body).object().value(QStringLiteral("id")).toString(),
              QStringLiteral("gen-1"));
    EXPECT_EQ(response.headers.value("content-type"), "application/json");
    const RecordedRequest recorded = server.lastRequest();
    EXPECT_EQ(recorded.headers.value(QStringLiteral("x-title")), QStringLiteral("Quillox"));
    EXPECT_EQ(recorded.headers.value(QStringLiteral("accept")), QStringLiteral("application/json"));
    EXPECT_EQ(recorded.headers.value(QStringLiteral("content-type")), QStringLiteral("application/json"));
    EXPECT_EQ(recorded.body, R"({"model":1})");
}

struct StatusCase {
    const char* name;
    ScriptedReply reply;
};

class FailingStatus : public HttpClientTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(FailingStatus, IsAnHttpStatusErrorThatKeepsStatusAndBody) {
    const ScriptedReply& reply = GetParam().reply;
    server.on(QStringLiteral("GET"), QStringLiteral("/models"), reply);
    HttpClient client(optionsAt());

    const HttpResponse response = sendAndWait(client, HttpRequest::get(QStringLiteral("/models")));

    ASSERT_EQ(kindOf(response), HttpErrorKind::httpStatus);
    EXPECT_EQ(response.status, reply.status);
    EXPECT_EQ(response.error->httpStatus, reply.status);
    EXPECT_EQ(response.error->body, reply.body);
    EXPECT_EQ(response.body, reply.body);
    EXPECT_TRUE(response.error->message.contains(QString::number(reply.status)))
        << response.error->message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    HttpClient, FailingStatus,
    ::testing::Values(
        StatusCase{"unauthorized_with_error_object",
                   ScriptedReply::json(QJsonObject{{QStringLiteral("error"),
                                                    QJsonObject{{QStringLiteral("code"), 401},
                                                                {QStringLiteral("message"),
                                                                 QStringLiteral("No auth")}}}},
                                       401)},
        StatusCase{"bad_request",
                   ScriptedReply::json(QJsonObject{{QStringLiteral("error"), QStringLiteral("bad")}}, 400)},
        StatusCase{"not_found_as_text", ScriptedReply::text(QStringLiteral("nothing here"), 404)},
        StatusCase{"too_many_requests", ScriptedReply::text(QStringLiteral("slow down"), 429)},
        StatusCase{"server_error_without_body", ScriptedReply::text(QString(), 500)},
        StatusCase{"unavailable_with_json",
                   ScriptedReply::json(QJsonObject{{QStringLiteral("busy"), true}}, 503)},
        StatusCase{"redirect_without_location", ScriptedReply::text(QStringLiteral("moved"), 302)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpClientTest, EveryStatusOf2xxIsASuccess) {
    server.on(QStringLiteral("POST"), QStringLiteral("/rows"), ScriptedReply::json(QJsonObject{}, 201));
    server.on(QStringLiteral("DELETE"), QStringLiteral("/rows"), ScriptedReply::text(QString(), 204));
    HttpClient client(optionsAt());

    HttpRequest remove = HttpRequest::get(QStringLiteral("/rows"));
    remove.method = "DELETE";
    EXPECT_TRUE(sendAndWait(client, HttpRequest::postJson(QStringLiteral("/rows"), {})).isOk());
    EXPECT_EQ(sendAndWait(client, remove).status, 204);
}

TEST_F(HttpClientTest, ARefusedConnectionIsNoConnectionWithoutStatus) {
    HttpClientOptions options;
    options.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    HttpClient client(options);

    const HttpResponse response = sendAndWait(client, HttpRequest::get(QStringLiteral("/models")));

    ASSERT_EQ(kindOf(response), HttpErrorKind::noConnection);
    EXPECT_EQ(response.status, 0);
    EXPECT_EQ(response.error->httpStatus, 0);
    EXPECT_TRUE(response.error->message.contains(QStringLiteral("refused")))
        << response.error->message.toStdString();
}

TEST_F(HttpClientTest, AConnectionClosedWithoutAnswerIsNoConnection) {
    ScriptedReply drop;
    drop.dropConnection = true;
    server.on(QStringLiteral("POST"), QStringLiteral("/chat/completions"), drop);
    HttpClient client(optionsAt());

    const HttpResponse response =
        sendAndWait(client, HttpRequest::postJson(QStringLiteral("/chat/completions"), {}));

    EXPECT_EQ(kindOf(response), HttpErrorKind::noConnection);
    EXPECT_EQ(response.status, 0);
}

// Sent again, a POST whose answer was lost could take effect twice; an idempotent request may be repeated.
TEST_F(HttpClientTest, OnlyAnIdempotentRequestIsSentAgainAfterItsConnectionClosedUnanswered) {
    struct ResendCase {
        const char* name;
        QByteArray method;
        qsizetype timesSent;
        bool succeeds;
    };
    const QList<ResendCase> cases{
        {"post", "POST", 1, false}, {"patch", "PATCH", 1, false}, {"put", "PUT", 2, true}};
    for (const ResendCase& resend : cases) {
        SCOPED_TRACE(resend.name);
        ScriptedReply drop;
        drop.dropConnection = true;
        const QString path = QStringLiteral("/rows/") + QString::fromLatin1(resend.name);
        server.onSequence(QString::fromLatin1(resend.method), path,
                          {drop, ScriptedReply::json(QJsonObject{})});
        HttpClient client(optionsAt());
        HttpRequest request = HttpRequest::postJson(path, QJsonObject{{QStringLiteral("n"), 1}});
        request.method = resend.method;

        const HttpResponse response = sendAndWait(client, request);

        EXPECT_EQ(response.isOk(), resend.succeeds);
        qsizetype timesSent = 0;
        for (const RecordedRequest& sent : server.requests()) {
            if (sent.path == path) {
                ++timesSent;
                EXPECT_EQ(sent.body, QByteArray(R"({"n":1})"));
            }
        }
        EXPECT_EQ(timesSent, resend.timesSent);
    }
}

TEST_F(HttpClientTest, ReceiveTimeOutEndsAnAnswerThatDoesNotCome) {
    ScriptedReply slow = ScriptedReply::json(QJsonObject{});
    slow.delay = 10min;
    server.on(QStringLiteral("POST"), QStringLiteral("/chat/completions"), slow);
    HttpClient client(optionsAt());
    HttpRequest request = HttpRequest::postJson(QStringLiteral("/chat/completions"), {});
    request.timeouts.receive = 300ms;

    const HttpResponse response = sendAndWait(client, request);

    ASSERT_EQ(kindOf(response), HttpErrorKind::timeout);
    EXPECT_EQ(response.status, 0);
    EXPECT_EQ(response.error->message,
              QStringLiteral("No answer from 127.0.0.1:%1 for 300 ms").arg(server.port()));
    EXPECT_LT(response.elapsed, 10s);
}

TEST_F(HttpClientTest, ReceiveTimeOutCountsPausesSoATricklingBodyArrivesWhole) {
    ScriptedReply trickle;
    trickle.chunks = {"one ", "two ", "three ", "four"};
    trickle.chunkInterval = 100ms;
    server.on(QStringLiteral("GET"), QStringLiteral("/page"), trickle);
    HttpClient client(optionsAt());
    HttpRequest request = HttpRequest::get(QStringLiteral("/page"));
    request.timeouts.receive = 2s;

    const HttpResponse response = sendAndWait(client, request);

    ASSERT_TRUE(response.isOk()) << response.error->message.toStdString();
    EXPECT_EQ(response.body, "one two three four");
}

TEST_F(HttpClientTest, TotalTimeOutEndsABodyThatKeepsTrickling) {
    ScriptedReply trickle;
    trickle.chunks = QList<QByteArray>(100, "x");
    trickle.chunkInterval = 50ms;
    server.on(QStringLiteral("GET"), QStringLiteral("/page"), trickle);
    HttpClient client(optionsAt());
    HttpRequest request = HttpRequest::get(QStringLiteral("/page"));
    request.timeouts.receive = 2s;
    request.timeouts.total = 400ms;

    const HttpResponse response = sendAndWait(client, request);

    ASSERT_EQ(kindOf(response), HttpErrorKind::timeout);
    EXPECT_EQ(response.error->message,
              QStringLiteral("The request to 127.0.0.1:%1 did not finish within 400 ms").arg(server.port()));
    EXPECT_TRUE(response.body.isEmpty()) << "a cut-off body is not handed out";
}

// A listening socket whose accept queue is full, so the kernel drops further connection attempts and a
// client stays in its connect phase.
class StalledListener {
public:
    StalledListener() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), size);
        ::listen(m_listener, 0);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
        for (int i = 0; i < 3; ++i) {
            const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
            ::fcntl(filler, F_SETFL, O_NONBLOCK);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), size);
            m_fillers.push_back(filler);
        }
    }
    ~StalledListener() {
        for (const int filler : m_fillers) {
            ::close(filler);
        }
        ::close(m_listener);
    }
    int port() const { return m_port; }

private:
    int m_listener = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
};

TEST_F(HttpClientTest, ConnectTimeOutEndsAConnectionThatIsNeverAccepted) {
    StalledListener listener;
    HttpClientOptions options;
    options.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(listener.port()));
    options.timeouts.connect = 300ms;
    HttpClient client(options);

    const HttpResponse response = sendAndWait(client, HttpRequest::get(QStringLiteral("/models")));

    ASSERT_EQ(kindOf(response), HttpErrorKind::timeout);
    EXPECT_EQ(response.error->message,
              QStringLiteral("No connection to 127.0.0.1:%1 within 300 ms").arg(listener.port()));
}

TEST_F(HttpClientTest, ACancelledTokenSendsNothing) {
    server.on(QStringLiteral("GET"), QStringLiteral("/models"), ScriptedReply::json(QJsonObject{}));
    HttpClient client(optionsAt());
    HttpRequest request = HttpRequest::get(QStringLiteral("/models"));
    request.cancelToken.cancel();

    const HttpResponse response = sendAndWait(client, request);

    EXPECT_EQ(kindOf(response), HttpErrorKind::cancelled);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(HttpClientTest, CancellingEndsARequestInFlight) {
    ScriptedReply slow = ScriptedReply::json(QJsonObject{});
    slow.delay = 10min;
    server.on(QStringLiteral("POST"), QStringLiteral("/chat/completions"), slow);
    HttpClient client(optionsAt());
    HttpRequest request = HttpRequest::postJson(QStringLiteral("/chat/completions"), {});
    const HttpCancelToken token = request.cancelToken;
    whenRequestsArrive(server, 1, [token] { token.cancel(); });

    const HttpResponse response = sendAndWait(client, request);

    EXPECT_EQ(kindOf(response), HttpErrorKind::cancelled);
    EXPECT_EQ(response.error->message, QStringLiteral("The request was cancelled"));
}

TEST_F(HttpClientTest, DestroyingTheClientEndsItsRequestsAsCancelled) {
    ScriptedReply slow = ScriptedReply::json(QJsonObject{});
    slow.delay = 10min;
    server.on(QStringLiteral("GET"), QStringLiteral("/models"), slow);
    auto client = std::make_unique<HttpClient>(optionsAt());
    whenRequestsArrive(server, 1, [&client] { client.reset(); });

    const HttpResponse response = QCoro::waitFor(client->send(HttpRequest::get(QStringLiteral("/models"))));

    EXPECT_EQ(client, nullptr);
    EXPECT_EQ(kindOf(response), HttpErrorKind::cancelled);
}

// As when the application quits while a request is on its way: the client goes and the event loop never
// runs again. Its caller must still be woken, when the application ends, or its coroutine is never
// freed (the leak check at the program's exit fails this test then).
TEST_F(HttpClientTest, ARequestWhoseClientGoesAfterTheLastEventLoopStillWakesItsCaller) {
    ScriptedReply slow = ScriptedReply::json(QJsonObject{});
    slow.delay = 10min;
    server.on(QStringLiteral("GET"), QStringLiteral("/models"), slow);
    auto client = std::make_unique<HttpClient>(optionsAt());
    auto caller = [](HttpClient& client) -> QCoro::Task<> {
        co_await client.send(HttpRequest::get(QStringLiteral("/models")));
    };
    caller(*client);
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.requests().size() == 1; }, 10000));
    client.reset();
}

TEST_F(HttpClientTest, ParallelRequestsEndIndependently) {
    for (int i = 0; i < 4; ++i) {
        ScriptedReply reply = ScriptedReply::text(QString::number(i));
        reply.delay = std::chrono::milliseconds(200 * (3 - i));
        server.on(QStringLiteral("GET"), QStringLiteral("/variation/%1").arg(i), reply);
    }
    HttpClient client(optionsAt());
    std::vector<QCoro::Task<HttpResponse>> tasks;
    for (int i = 0; i < 4; ++i) {
        tasks.push_back(client.send(HttpRequest::get(QStringLiteral("/variation/%1").arg(i))));
    }

    for (int i = 0; i < 4; ++i) {
        const HttpResponse response = QCoro::waitFor(std::move(tasks[i]));
        EXPECT_EQ(response.body, QByteArray::number(i));
    }
}

struct LimitCase {
    const char* name;
    ScriptedReply reply;
    bool fits;
};

class BodyLimit : public HttpClientTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(BodyLimit, EndsAnAnswerLargerThanTheRequestAllows) {
    server.on(QStringLiteral("GET"), QStringLiteral("/page"), GetParam().reply);
    HttpClient client(optionsAt());
    HttpRequest request = HttpRequest::get(QStringLiteral("/page"));
    request.maxBodyBytes = 1000;

    const HttpResponse response = sendAndWait(client, request);

    if (GetParam().fits) {
        EXPECT_TRUE(response.isOk());
        EXPECT_EQ(response.body.size(), 1000);
    } else {
        ASSERT_EQ(kindOf(response), HttpErrorKind::tooLarge);
        EXPECT_EQ(
            response.error->message,
            QStringLiteral("The answer from 127.0.0.1:%1 is larger than 1000 bytes").arg(server.port()));
        EXPECT_TRUE(response.body.isEmpty());
    }
}

ScriptedReply chunked(int count, int size) {
    ScriptedReply reply;
    reply.chunks = QList<QByteArray>(count, QByteArray(size, 'x'));
    return reply;
}

INSTANTIATE_TEST_SUITE_P(HttpClient, BodyLimit,
                         ::testing::Values(LimitCase{"exactly_the_limit",
                                                     ScriptedReply::text(QString(1000, u'x')), true},
                                           LimitCase{"announced_length_over_the_limit",
                                                     ScriptedReply::text(QString(1001, u'x')), false},
                                           LimitCase{"chunked_exactly_the_limit", chunked(4, 250), true},
                                           LimitCase{"chunked_over_the_limit", chunked(3, 400), false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpClientTest, TheClientsLimitBoundsEveryRequestThatSetsNone) {
    server.on(QStringLiteral("GET"), QStringLiteral("/endless"),
              ScriptedReply::streamed("[", QByteArray(4096, ' '), std::nullopt));
    server.on(QStringLiteral("GET"), QStringLiteral("/large"),
              ScriptedReply::streamed("[", QByteArray(4096, ' '), 100 * 1024));
    HttpClientOptions options = optionsAt();
    options.maxBodyBytes = 64 * 1024;
    HttpClient client(options);

    const HttpResponse endless = sendAndWait(client, HttpRequest::get(QStringLiteral("/endless")));
    HttpRequest allowed = HttpRequest::get(QStringLiteral("/large"));
    allowed.maxBodyBytes = 100 * 1024;
    const HttpResponse large = sendAndWait(client, allowed);

    ASSERT_EQ(kindOf(endless), HttpErrorKind::tooLarge);
    EXPECT_EQ(endless.error->message,
              QStringLiteral("The answer from 127.0.0.1:%1 is larger than 64 KB").arg(server.port()));
    ASSERT_TRUE(large.isOk()) << large.error->message.toStdString();
    EXPECT_EQ(large.body.size(), 100 * 1024) << "a request's own limit stands over the client's";
}

struct RefusedCase {
    const char* name;
    const char* target;
    HttpErrorKind kind;
};

class RefusedTarget : public HttpClientTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedTarget, FailsBeforeAnythingIsSent) {
    HttpClient client;

    const HttpResponse response = sendAndWait(client, HttpRequest::get(QString::fromUtf8(GetParam().target)));

    EXPECT_EQ(kindOf(response), GetParam().kind);
    EXPECT_EQ(response.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    HttpClient, RefusedTarget,
    ::testing::Values(RefusedCase{"file", "file:///etc/passwd", HttpErrorKind::refusedAddress},
                      RefusedCase{"ftp", "ftp://127.0.0.1/readme", HttpErrorKind::refusedAddress},
                      RefusedCase{"data", "data:text/plain,hello", HttpErrorKind::refusedAddress},
                      RefusedCase{"relative_without_base", "/models", HttpErrorKind::invalidAddress},
                      RefusedCase{"no_host", "http:///models", HttpErrorKind::invalidAddress}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpClientTest, FollowsARedirectOnTheSameOriginWithItsHeaders) {
    server.on(QStringLiteral("GET"), QStringLiteral("/old"),
              ScriptedReply::redirect(QStringLiteral("/new?page=2"), 301));
    server.on(QStringLiteral("GET"), QStringLiteral("/new"),
              ScriptedReply::text(QStringLiteral("moved here")));
    HttpClient client(optionsAt());
    HttpRequest request = HttpRequest::get(QStringLiteral("/old"));
    request.headers.set("Authorization", "Bearer same-origin");

    const HttpResponse response = sendAndWait(client, request);

    ASSERT_TRUE(response.isOk());
    EXPECT_EQ(response.body, "moved here");
    EXPECT_EQ(response.url.toString(), server.baseUrl().toString() + QStringLiteral("/new?page=2"));
    EXPECT_EQ(server.lastRequest().headers.value(QStringLiteral("authorization")),
              QStringLiteral("Bearer same-origin"));
}

TEST_F(HttpClientTest, ARedirectToAnotherOriginDropsEveryCredential) {
    LocalHttpServer other;
    other.on(QStringLiteral("GET"), QStringLiteral("/landing"),
             ScriptedReply::text(QStringLiteral("elsewhere")));
    server.on(QStringLiteral("GET"), QStringLiteral("/away"),
              ScriptedReply::redirect(other.baseUrl().toString() + QStringLiteral("/landing")));
    HttpClient client(optionsAt());
    HttpRequest request = HttpRequest::get(QStringLiteral("/away"));
    request.headers = {{"Authorization", "Bearer sk-secret"},
                       {"X-Api-Key", "sk-secret"},
                       {"apikey", "sk-secret"},
                       {"Cookie", "session=sk-secret"},
                       {"X-Title", "Quillox"}};

    const HttpResponse response = sendAndWait(client, request);

    ASSERT_TRUE(response.isOk());
    EXPECT_EQ(response.body, "elsewhere");
    const RecordedRequest landed = other.lastRequest();
    EXPECT_EQ(landed.headers.value(QStringLiteral("x-title")), QStringLiteral("Quillox"));
    for (const auto& [name, value] : landed.headers.toStdMap()) {
        EXPECT_FALSE(value.contains(QStringLiteral("sk-secret"))) << name.toStdString();
    }
}

TEST_F(HttpClientTest, RedirectsChangeTheMethodAsBrowsersDo) {
    server.on(QStringLiteral("POST"), QStringLiteral("/see-other"),
              ScriptedReply::redirect(QStringLiteral("/result"), 303));
    server.on(QStringLiteral("POST"), QStringLiteral("/temporary"),
              ScriptedReply::redirect(QStringLiteral("/result"), 307));
    server.on(QStringLiteral("GET"), QStringLiteral("/result"), ScriptedReply::text(QStringLiteral("got")));
    server.on(QStringLiteral("POST"), QStringLiteral("/result"),
              ScriptedReply::text(QStringLiteral("posted")));
    HttpClient client(optionsAt());

    const HttpResponse seeOther =
        sendAndWait(client, HttpRequest::postJson(QStringLiteral("/see-other"), {{QStringLiteral("a"), 1}}));
    EXPECT_EQ(seeOther.body, "got");
    EXPECT_TRUE(server.lastRequest().body.isEmpty());

    const HttpResponse temporary =
        sendAndWait(client, HttpRequest::postJson(QStringLiteral("/temporary"), {{QStringLiteral("a"), 1}}));
    EXPECT_EQ(temporary.body, "posted");
    EXPECT_EQ(server.lastRequest().body, R"({"a":1})");
}

TEST_F(HttpClientTest, ARedirectToANonWebAddressIsRefused) {
    for (const QString& target : {QStringLiteral("file:///etc/passwd"), QStringLiteral("ftp://127.0.0.1/x"),
                                  QStringLiteral("data:text/plain,hi")}) {
        server.on(QStringLiteral("GET"), QStringLiteral("/jump"), ScriptedReply::redirect(target));
        HttpClient client(optionsAt());

        const HttpResponse response = sendAndWait(client, HttpRequest::get(QStringLiteral("/jump")));

        EXPECT_EQ(kindOf(response), HttpErrorKind::refusedAddress) << target.toStdString();
    }
}

TEST_F(HttpClientTest, RedirectLimitsAndOptOut) {
    server.on(QStringLiteral("GET"), QStringLiteral("/loop"),
              ScriptedReply::redirect(QStringLiteral("/loop")));
    HttpClientOptions options = optionsAt();
    options.maxRedirects = 3;
    HttpClient client(options);

    EXPECT_EQ(kindOf(sendAndWait(client, HttpRequest::get(QStringLiteral("/loop")))),
              HttpErrorKind::tooManyRedirects);
    EXPECT_EQ(server.requests().size(), 4);

    HttpRequest manual = HttpRequest::get(QStringLiteral("/loop"));
    manual.followRedirects = false;
    const HttpResponse response = sendAndWait(client, manual);
    EXPECT_EQ(kindOf(response), HttpErrorKind::httpStatus);
    EXPECT_EQ(response.status, 302);
    EXPECT_EQ(response.headers.value("location"), "/loop");
}

TEST_F(HttpClientTest, NeitherStoresNorSendsCookies) {
    ScriptedReply withCookie = ScriptedReply::text(QStringLiteral("hello"));
    withCookie.headers.insert("Set-Cookie", "session=abc123; Path=/");
    server.on(QStringLiteral("GET"), QStringLiteral("/login"), withCookie);
    server.on(QStringLiteral("GET"), QStringLiteral("/next"), ScriptedReply::text(QStringLiteral("next")));
    HttpClient client(optionsAt());

    ASSERT_TRUE(sendAndWait(client, HttpRequest::get(QStringLiteral("/login"))).isOk());
    ASSERT_TRUE(sendAndWait(client, HttpRequest::get(QStringLiteral("/next"))).isOk());

    EXPECT_FALSE(server.lastRequest().headers.contains(QStringLiteral("cookie")));
}

}  // namespace
