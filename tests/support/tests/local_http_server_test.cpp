/*
 * Drives a LocalHttpServer through a real QNetworkAccessManager and checks both ends of the
 * exchange: what the client receives and what the server recorded. A test registers its routes
 * first, sends requests through the fixture's helpers, then compares the reply with the scripted
 * one or reads the server's request list. Two parameterised suites run one body over a table, one
 * for HTTP methods and one for route matching. The last tests cover timing and failure: a delayed
 * answer, a dropped connection, a chunked body and a wait for requests sent from another thread.
 */
#include "support/local_http_server.h"

#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Reply = std::unique_ptr<QNetworkReply>;

// Wraps the reply in a task so that QCoro::waitFor can run it. The reply is borrowed and must
// outlive the task. A failed reply ends the wait too, so callers read error() afterwards.
QCoro::Task<> finish(QNetworkReply* reply) {
    co_await reply;
}

// Gives 0 when no response arrived, since toInt() on an invalid QVariant is 0. Tests that expect
// no response check isValid() on the attribute instead.
int statusOf(const Reply& reply) {
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Consumes the body: a second call on the same reply finds no bytes left and gives an empty
// object, as does a body that is not a JSON object.
QJsonObject jsonOf(const Reply& reply) {
    return QJsonDocument::fromJson(reply->readAll()).object();
}

// Production code talks to remote services with QNetworkAccessManager on the UI thread; the tests do too,
// so a server that needed this thread's event loop to answer would hang them.
class LocalHttpServerTest : public ::testing::Test {
protected:
    // Resolves the target against the server's base URL, so a test names only path and query. The
    // time-out turns a missing answer into a failed reply instead of a test that hangs.
    QNetworkRequest request(const QString& target, std::chrono::milliseconds timeout = 10s) const {
        QNetworkRequest request(server.baseUrl().resolved(QUrl(target)));
        request.setTransferTimeout(int(timeout.count()));
        return request;
    }

    // Sends without waiting, for tests that set their own headers or need two requests in flight.
    // The caller owns the reply; as a local of the test body it is destroyed before the fixture's
    // network manager.
    Reply start(const QNetworkRequest& request, const QByteArray& verb = "GET", const QByteArray& body = {}) {
        return Reply(network.sendCustomRequest(request, verb, body));
    }

    // Runs a nested event loop until the reply has finished, so status, headers and body can be
    // read as soon as it returns.
    Reply fetch(const QString& target, const QByteArray& verb = "GET", const QByteArray& body = {}) {
        Reply reply = start(request(target), verb, body);
        QCoro::waitFor(finish(reply.get()));
        return reply;
    }

    // Declared before the network manager and so destroyed after it: the client side is gone
    // before the server shuts down.
    LocalHttpServer server;
    QNetworkAccessManager network;
};

TEST_F(LocalHttpServerTest, AnswersAScriptedJsonReplyWithItsStatusAndHeaders) {
    ScriptedReply reply =
        ScriptedReply::json(QJsonObject{{QStringLiteral("id"), QStringLiteral("row-7")}}, 201);
    // Added beside the content type that the JSON reply is expected to carry; the client must see
    // both.
    reply.headers.insert("X-Request-Id", "abc-123");
    server.on(QStringLiteral("POST"), QStringLiteral("/rest/v1/rows"), reply);

    const Reply answer = fetch(QStringLiteral("/rest/v1/rows"), "POST", "{}");

    EXPECT_EQ(answer->error(), QNetworkReply::NoError);
    EXPECT_EQ(statusOf(answer), 201);
    EXPECT_EQ(answer->rawHeader("X-Request-Id"), "abc-123");
    EXPECT_EQ(answer->header(QNetworkRequest::ContentTypeHeader).toString(),
              QStringLiteral("application/json"));
    EXPECT_EQ(jsonOf(answer).value(QStringLiteral("id")).toString(), QStringLiteral("row-7"));
}

// QNetworkReply reports a 503 as an error but keeps the body readable, so the test looks at status
// and text and not at error(). The non-ASCII character would come back garbled if either side did
// not use UTF-8.
TEST_F(LocalHttpServerTest, TextReplyAndErrorStatusReachTheClientUnchanged) {
    server.on(QStringLiteral("GET"), QStringLiteral("/health"),
              ScriptedReply::text(QStringLiteral("down ✗"), 503));

    const Reply answer = fetch(QStringLiteral("/health"));

    EXPECT_EQ(statusOf(answer), 503);
    // Compares only the start, which leaves room for a charset parameter after the type.
    EXPECT_TRUE(answer->header(QNetworkRequest::ContentTypeHeader).toString().startsWith(u"text/plain"));
    EXPECT_EQ(QString::fromUtf8(answer->readAll()), QStringLiteral("down ✗"));
}

// One row of the method table. The name becomes part of the test's name, so it must be unique and
// hold only letters, digits and underscores.
struct MethodCase {
    const char* name;
    QByteArray verb;
    QByteArray body;
};

class RecordedMethod : public LocalHttpServerTest, public ::testing::WithParamInterface<MethodCase> {};

TEST_P(RecordedMethod, RecordsMethodPathQueryHeadersAndBody) {
    const MethodCase& row = GetParam();
    const QString method = QString::fromLatin1(row.verb);
    server.on(method, QStringLiteral("/rest/v1/rows"), ScriptedReply::json(QJsonObject{}));
    // The recorded query is expected decoded: name=a%20b in the URL has to come back as "a b",
    // without the escape.
    QNetworkRequest rowRequest = request(QStringLiteral("/rest/v1/rows?select=*&name=a%20b"));
    rowRequest.setRawHeader("Authorization", "Bearer token-1");
    rowRequest.setRawHeader("X-Client-Info", "quillox");
    rowRequest.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));

    // Uses start() because fetch() builds its own request and could not carry the headers set
    // above.
    const Reply answer = start(rowRequest, row.verb, row.body);
    QCoro::waitFor(finish(answer.get()));

    ASSERT_EQ(statusOf(answer), 200);
    const QList<RecordedRequest> requests = server.requests();
    // Has to stop the test on a mismatch: first() on an empty list is undefined.
    ASSERT_EQ(requests.size(), 1);
    const RecordedRequest& recorded = requests.first();
    EXPECT_EQ(recorded.method, method);
    EXPECT_EQ(recorded.path, QStringLiteral("/rest/v1/rows"));
    EXPECT_EQ(recorded.query, (QMap<QString, QString>{{QStringLiteral("select"), QStringLiteral("*")},
                                                      {QStringLiteral("name"), QStringLiteral("a b")}}));
    // The names are looked up in lower case although they were set as Authorization and
    // X-Client-Info.
    EXPECT_EQ(recorded.headers.value(QStringLiteral("authorization")), QStringLiteral("Bearer token-1"));
    EXPECT_EQ(recorded.headers.value(QStringLiteral("x-client-info")), QStringLiteral("quillox"));
    // The client never sent this name, so it must not turn up among the recorded headers.
    EXPECT_FALSE(recorded.headers.contains(QStringLiteral("remote_addr")));
    EXPECT_EQ(recorded.body, row.body);
    // For the rows without a body both sides are empty objects.
    EXPECT_EQ(recorded.bodyJson(), QJsonDocument::fromJson(row.body).object());
}

// The lambda names each instance after its row, as in
// LocalHttpServer/RecordedMethod.RecordsMethodPathQueryHeadersAndBody/patch, which a test filter
// can pick out.
INSTANTIATE_TEST_SUITE_P(LocalHttpServer, RecordedMethod,
                         ::testing::Values(MethodCase{"get", "GET", {}},
                                           MethodCase{"post", "POST", R"({"title":"Hello","count":2})"},
                                           MethodCase{"put", "PUT", R"({"title":"Replaced"})"},
                                           MethodCase{"patch", "PATCH", R"({"count":3})"},
                                           MethodCase{"delete", "DELETE", {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalHttpServerTest, RecordsRequestsInArrivalOrderUntilCleared) {
    server.on(QStringLiteral("GET"), QStringLiteral("/a"), ScriptedReply::json(QJsonObject{}));
    EXPECT_EQ(server.lastRequest().method, QString()) << "no request came yet";

    fetch(QStringLiteral("/a"));
    fetch(QStringLiteral("/unrouted"), "DELETE");

    const QList<RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.at(0).path, QStringLiteral("/a"));
    EXPECT_EQ(requests.at(1).path, QStringLiteral("/unrouted"));
    EXPECT_EQ(server.lastRequest().method, QStringLiteral("DELETE"));

    // The count starts again from zero, so the fetch below makes it 1 and not 3.
    server.clearRequests();
    EXPECT_TRUE(server.requests().isEmpty());
    fetch(QStringLiteral("/a"));
    EXPECT_EQ(server.requests().size(), 1);
}

// Five fetches meet three scripted replies: 503, 429 and 200 are used in turn, and the fourth and
// fifth fetch get the last one, 200, again.
TEST_F(LocalHttpServerTest, SequenceAnswersInTurnThenRepeatsTheLastReply) {
    server.onSequence(QStringLiteral("GET"), QStringLiteral("/models"),
                      {ScriptedReply::json(QJsonObject{}, 503), ScriptedReply::json(QJsonObject{}, 429),
                       ScriptedReply::json(QJsonObject{{QStringLiteral("ok"), true}})});

    QList<int> statuses;
    for (int i = 0; i < 5; ++i) {
        statuses.append(statusOf(fetch(QStringLiteral("/models"))));
    }
    EXPECT_EQ(statuses, (QList<int>{503, 429, 200, 200, 200}));
}

// The registrations differ in the case of the method as well as in the text; a GET must get the
// text of the later one.
TEST_F(LocalHttpServerTest, RegisteringARouteAgainReplacesIt) {
    server.on(QStringLiteral("get"), QStringLiteral("/config"), ScriptedReply::text(QStringLiteral("old")));
    server.on(QStringLiteral("GET"), QStringLiteral("/config"), ScriptedReply::text(QStringLiteral("new")));

    EXPECT_EQ(fetch(QStringLiteral("/config"))->readAll(), "new");
}

TEST_F(LocalHttpServerTest, HandlerComputesTheAnswerAndMayCallBackIntoTheServer) {
    server.onHandler(QStringLiteral("POST"), QStringLiteral("/v1/chat/completions"),
                     [this](const RecordedRequest& r) {
                         // The handler reads the request list while its own request is being
                         // answered, so a lock held around the handler that requests() also needs
                         // would hang the test. The request must be recorded before the handler
                         // runs: the second call sees 2, not 1.
                         return ScriptedReply::json(QJsonObject{
                             {QStringLiteral("echo"), r.bodyJson().value(QStringLiteral("prompt"))},
                             {QStringLiteral("seen"), int(server.requests().size())},
                         });
                     });

    fetch(QStringLiteral("/v1/chat/completions"), "POST", R"({"prompt":"first"})");
    const QJsonObject second =
        jsonOf(fetch(QStringLiteral("/v1/chat/completions"), "POST", R"({"prompt":"again"})"));

    EXPECT_EQ(second.value(QStringLiteral("echo")).toString(), QStringLiteral("again"));
    EXPECT_EQ(second.value(QStringLiteral("seen")).toInt(), 2);
}

// One row of the routing table: the request to send, and the status and exact body to expect, for
// matches and 404s alike.
struct RouteCase {
    const char* name;
    QString method;
    QString path;
    int status;
    QByteArray body;
};

class Routing : public LocalHttpServerTest, public ::testing::WithParamInterface<RouteCase> {
protected:
    void SetUp() override {
        for (const QString& route : {QStringLiteral("/files/readme"), QStringLiteral("/files/*"),
                                     QStringLiteral("/files/images/*")}) {
            // Each route answers with its own pattern, so the body tells which route was chosen.
            server.on(QStringLiteral("GET"), route, ScriptedReply::text(route));
        }
    }
};

TEST_P(Routing, PrefersExactThenLongestPrefixAndAnswers404Otherwise) {
    const RouteCase& row = GetParam();
    const Reply answer = fetch(row.path, row.method.toLatin1());

    EXPECT_EQ(statusOf(answer), row.status);
    EXPECT_EQ(answer->readAll(), row.body);
    EXPECT_EQ(server.lastRequest().path, row.path) << "unmatched requests are recorded too";
}

INSTANTIATE_TEST_SUITE_P(
    LocalHttpServer, Routing,
    ::testing::Values(
        RouteCase{"exact_beats_prefix", "GET", "/files/readme", 200, "/files/readme"},
        RouteCase{"prefix", "GET", "/files/other", 200, "/files/*"},
        RouteCase{"exact_path_is_no_prefix_of_deeper_one", "GET", "/files/readme/v2", 200, "/files/*"},
        RouteCase{"longest_prefix", "GET", "/files/images/logo.png", 200, "/files/images/*"},
        RouteCase{"prefix_keeps_its_slash", "GET", "/files", 404, R"({"error":"no route for GET /files"})"},
        RouteCase{"other_method", "POST", "/files/readme", 404,
                  R"({"error":"no route for POST /files/readme"})"},
        RouteCase{"unknown_path", "PATCH", "/missing", 404, R"({"error":"no route for PATCH /missing"})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalHttpServerTest, DelayedReplyTimesOutTheClientWhileOtherRoutesAnswer) {
    ScriptedReply slow = ScriptedReply::json(QJsonObject{});
    slow.delay = 10min;  // longer than any test runs: the server's destructor cuts it short
    server.on(QStringLiteral("GET"), QStringLiteral("/slow"), slow);
    server.on(QStringLiteral("GET"), QStringLiteral("/fast"), ScriptedReply::text(QStringLiteral("fast")));

    const Reply slowAnswer = start(request(QStringLiteral("/slow"), 200ms));
    // The slow request must have reached the server before the fast one is sent, or the fast one
    // might be answered before the delay begins. qWaitFor keeps the event loop running, which the
    // client needs to send at all.
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.requests().size() == 1; }, 10'000));
    // A server blocked by the delay would let this one run into its own time-out.
    const Reply fastAnswer = start(request(QStringLiteral("/fast")));
    QCoro::waitFor(finish(fastAnswer.get()));
    // The slow reply may already have timed out during the wait above; awaiting a finished reply
    // returns at once.
    QCoro::waitFor(finish(slowAnswer.get()));

    EXPECT_EQ(fastAnswer->error(), QNetworkReply::NoError);
    EXPECT_EQ(fastAnswer->readAll(), "fast");
    // Qt reports an expired transfer time-out as a cancelled operation. No status is set because
    // no response headers came within the 200 ms.
    EXPECT_EQ(slowAnswer->error(), QNetworkReply::OperationCanceledError);
    EXPECT_FALSE(slowAnswer->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
}

TEST_F(LocalHttpServerTest, DroppedConnectionIsANetworkErrorWithoutAResponse) {
    ScriptedReply drop;
    drop.dropConnection = true;
    server.on(QStringLiteral("POST"), QStringLiteral("/drop"), drop);
    server.on(QStringLiteral("GET"), QStringLiteral("/after"),
              ScriptedReply::text(QStringLiteral("still up")));

    const Reply dropped = fetch(QStringLiteral("/drop"), "POST", R"({"x":1})");

    EXPECT_NE(dropped->error(), QNetworkReply::NoError);
    EXPECT_FALSE(dropped->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
    EXPECT_TRUE(dropped->readAll().isEmpty());
    // The request must be recorded with its body even though its connection is dropped without an
    // answer.
    EXPECT_EQ(server.lastRequest().bodyJson().value(QStringLiteral("x")).toInt(), 1);
    // Dropping one connection must not stop the server from answering the next request.
    EXPECT_EQ(fetch(QStringLiteral("/after"))->readAll(), "still up");
}

TEST_F(LocalHttpServerTest, ChunkedReplyTricklesItsPiecesWithoutALength) {
    ScriptedReply trickle;
    trickle.chunks = {"<html>", "<body>", "</body></html>"};
    trickle.chunkInterval = 20ms;
    server.on(QStringLiteral("GET"), QStringLiteral("/page"), trickle);

    const Reply answer = fetch(QStringLiteral("/page"));

    EXPECT_EQ(answer->error(), QNetworkReply::NoError);
    // A chunked response carries no length; the client joins the pieces, here 6 + 6 + 14 = 26
    // bytes, and finishes at the closing chunk.
    EXPECT_FALSE(answer->header(QNetworkRequest::ContentLengthHeader).isValid());
    EXPECT_EQ(answer->rawHeader("Transfer-Encoding"), "chunked");
    EXPECT_EQ(answer->readAll(), "<html><body></body></html>");
}

TEST_F(LocalHttpServerTest, WaitForRequestsBlocksUntilAnotherThreadsRequestsArrive) {
    // A zero time-out makes this a plain check of the count, which is false while nothing has been
    // recorded.
    EXPECT_FALSE(server.waitForRequests(1, 0ms));

    // A client elsewhere fires and forgets; this thread runs no event loop while it waits.
    std::thread client([url = server.baseUrl()] {
        // A QNetworkAccessManager may only be used in the thread it belongs to, so the client
        // makes its own instead of using the fixture's.
        QNetworkAccessManager network;
        for (const QString& path : {QStringLiteral("/event/1"), QStringLiteral("/event/2")}) {
            QCoro::waitFor(finish(network.post(QNetworkRequest(url.resolved(QUrl(path))), QByteArray("{}"))));
        }
    });
    const bool arrived = server.waitForRequests(2, 30s);
    // Joined before the checks: a std::thread destroyed while still joinable terminates the
    // process, and after the join no further request can change the count.
    client.join();

    EXPECT_TRUE(arrived);
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_FALSE(server.waitForRequests(3, 0ms));
}

}  // namespace
