// The realtime client against the realtime double of the local backend (and a bare TCP server that
// drops every connection): its socket address, heartbeats, retries on the fake clock, refused joins and
// which rows the double lets through.

#include "platform/backend/realtime_client.h"

#include "platform/backend/backend_config.h"
#include "platform/backend/realtime_channel.h"
#include "platform/http/answer_limits.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/local_backend/local_backend.h"
#include "support/local_backend/local_realtime.h"
#include "support/qt_printers.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Works in two kinds of time. Sockets run on the real event loop, so the tests wait for them with
// QTest::qWaitFor and this limit, while retries and heartbeats hang on a FakeClock that moves when
// a test calls advance. A test therefore first lets the network settle, then moves the clock, then
// waits for the server to notice. Results are read on both sides: channel state and signals on the
// client, received messages, connections and close codes on the server. The address cases need
// neither clock nor server.
constexpr int kRealtimeWaitMs = 10'000;

// One row of the address table. The config is filled in order with base address, key and an
// optional socket override; an empty expected text means that the config yields no address.
struct SocketUrlCase {
    const char* name;
    BackendConfig config;
    QString expected;

    // GoogleTest finds this friend by argument lookup and prints the row's name when a case fails,
    // instead of a dump of the struct's bytes.
    friend void PrintTo(const SocketUrlCase& row, std::ostream* out) { *out << row.name; }
};

class RealtimeSocketUrlTest : public ::testing::TestWithParam<SocketUrlCase> {};

TEST_P(RealtimeSocketUrlTest, LiesBelowTheBackendOrAtTheOverrideWithKeyAndVersion) {
    // FullyEncoded keeps the percent escapes in the text, so the comparison sees whether a key was
    // escaped. An invalid QUrl turns into an empty string, which is what the unconfigured case
    // compares with.
    EXPECT_EQ(GetParam().config.realtimeSocketUrl().toString(QUrl::FullyEncoded), GetParam().expected);
}

// The rows fix these rules: http becomes ws and https becomes wss; a path in the base is kept and
// its trailing slash is not doubled; an override replaces scheme, host, port and path but still
// gets the query; an empty key gives no address. The key a+b&c=d must arrive as a%2Bb%26c%3Dd,
// since a bare & would end the parameter early. GoogleTest allows letters, digits and underscores
// in the generated names, so the row names keep to those.
INSTANTIATE_TEST_SUITE_P(
    BackendConfig, RealtimeSocketUrlTest,
    ::testing::Values(
        SocketUrlCase{"http_base",
                      {QUrl(QStringLiteral("http://127.0.0.1:54321")), QStringLiteral("anon")},
                      QStringLiteral("ws://127.0.0.1:54321/realtime/v1/websocket?apikey=anon&vsn=1.0.0")},
        SocketUrlCase{
            "https_base_with_a_path",
            {QUrl(QStringLiteral("https://api.example.test/base/")), QStringLiteral("anon")},
            QStringLiteral("wss://api.example.test/base/realtime/v1/websocket?apikey=anon&vsn=1.0.0")},
        SocketUrlCase{"override_on_its_own_port",
                      {QUrl(QStringLiteral("http://127.0.0.1:54321")), QStringLiteral("anon"),
                       QUrl(QStringLiteral("ws://127.0.0.1:54322/realtime/v1/websocket"))},
                      QStringLiteral("ws://127.0.0.1:54322/realtime/v1/websocket?apikey=anon&vsn=1.0.0")},
        SocketUrlCase{
            "key_with_query_characters",
            {QUrl(QStringLiteral("https://api.example.test")), QStringLiteral("a+b&c=d")},
            QStringLiteral("wss://api.example.test/realtime/v1/websocket?apikey=a%2Bb%26c%3Dd&vsn=1.0.0")},
        SocketUrlCase{
            "not_configured", {QUrl(QStringLiteral("https://api.example.test")), QString()}, QString()}),
    [](const ::testing::TestParamInfo<SocketUrlCase>& info) { return std::string(info.param.name); });

// Accepts TCP connections and closes each at once, so every WebSocket handshake fails.
class DroppingServer {
public:
    // Listens without naming a port, so the system picks a free one and test runs do not collide.
    // The check is an EXPECT because the ASSERT macros return from the function, which a
    // constructor does not allow.
    DroppingServer() {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // One newConnection signal may stand for several waiting sockets, so the queue is
            // drained until it gives null.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++m_connections;
                // abort drops the connection without waiting for data to be flushed. The TCP
                // connect has succeeded by then, so the client fails in the handshake. The socket
                // belongs to the server and would pile up until the server goes, hence
                // deleteLater.
                socket->abort();
                socket->deleteLater();
            }
        });
    }

    // Reads the port picked by listen, so it means something once the constructor has run.
    QUrl socketUrl() const {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1/realtime/v1/websocket").arg(m_server.serverPort()));
    }
    int connections() const { return m_connections; }

private:
    QTcpServer m_server;
    int m_connections = 0;
};

TEST(RealtimeClientRetries, ReconnectAfterOneTwoFiveAndThenEveryTenSeconds) {
    DroppingServer server;
    FakeClock clock;
    RealtimeClient client(server.socketUrl(), QStringLiteral("anon"), clock);
    client.channel(QStringLiteral("retries"))->subscribe();

    // The second 10 s entry shows that the delay stays at its last step instead of growing
    // further.
    for (const std::chrono::milliseconds delay : {1000ms, 2000ms, 5000ms, 10'000ms, 10'000ms}) {
        // The failed attempt leaves exactly one call on the clock: the next attempt.
        ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pendingCalls() == 1; }, kRealtimeWaitMs));
        // Taken before the clock moves, so the check at the end of the round counts just the
        // attempt that this round releases.
        const int attempts = server.connections();
        // Pins the delay to the millisecond. For the 5000 ms round the clock first moves 4999 ms
        // and the call must still be waiting; one more millisecond must take it off the clock. The
        // event loop does not run between that step and the check, so the new attempt has not yet
        // failed and queued the one after it.
        clock.advance(delay - 1ms);
        EXPECT_EQ(clock.pendingCalls(), 1u) << "retried before " << delay.count() << " ms";
        clock.advance(1ms);
        EXPECT_EQ(clock.pendingCalls(), 0u) << "not retried after " << delay.count() << " ms";
        // Seeing the connection arrive proves that the released call really dialled, and settles
        // the count for the next round.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.connections() == attempts + 1; }, kRealtimeWaitMs));
    }
}

// A server that greets each connection with one text message of `size` characters, and notes the code
// each socket was closed with.
class GreetingSocketServer {
public:
    explicit GreetingSocketServer(qint64 size) {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QWebSocketServer::newConnection, [this, size] {
            QWebSocket* socket = m_server.nextPendingConnection();
            // The caller of nextPendingConnection has to dispose of the socket; making it a child
            // of the server ties its life to the server's.
            socket->setParent(&m_server);
            QObject::connect(socket, &QWebSocket::disconnected,
                             [this, socket] { m_closeCodes.append(socket->closeCode()); });
            // A space takes one byte in UTF-8, so the size in characters is also the size in
            // bytes, the unit of the cap.
            socket->sendTextMessage(QString(size, u' '));
        });
    }

    QUrl url() const {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1/realtime/v1/websocket?apikey=key&vsn=1.0.0")
                        .arg(m_server.serverPort()));
    }
    const QList<QWebSocketProtocol::CloseCode>& closeCodes() const { return m_closeCodes; }

private:
    // Before the server, whose sockets note their close as they go with it.
    QList<QWebSocketProtocol::CloseCode> m_closeCodes;
    QWebSocketServer m_server{QStringLiteral("greeting"), QWebSocketServer::NonSecureMode};
};

TEST(RealtimeMessageCap, AMessageOverTheCapClosesTheSocketBeforeItIsHeld) {
    // One byte over the cap is the smallest message that must be refused.
    GreetingSocketServer server(AnswerLimits::kRealtimeMessageBytes + 1);
    FakeClock clock;
    RealtimeClient client(server.url(), QStringLiteral("key"), clock);
    int closes = 0;
    QObject::connect(&client, &RealtimeClient::disconnected, [&closes] { ++closes; });
    client.channel(QStringLiteral("flood"))->subscribe();

    // The fake clock stands still throughout, so no retry opens a second socket and the count
    // stays at one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return closes == 1; }, kRealtimeWaitMs));
    // The server learns of the close in its own turn of the event loop, possibly after the client
    // has reported it, so it gets a wait of its own. The code it sees is the one the client sent,
    // 1009 in the WebSocket standard.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.closeCodes().isEmpty(); }, kRealtimeWaitMs));
    EXPECT_EQ(server.closeCodes().first(), QWebSocketProtocol::CloseCodeTooMuchData);
}

// Gives each test a fresh backend, realtime double, clock and client. The order of the members
// matters: the double is built on the backend, and the client's initialiser calls endpoint(),
// which already needs the double's address. Destruction runs the other way, so the client goes
// before the clock and the servers it uses.
class RealtimeClientTest : public ::testing::Test {
protected:
    // Replaces the whole query of the double's address. The key goes in unescaped, so it must hold
    // no characters with a meaning in a query, such as & or #.
    QUrl endpoint(const QString& anonKey) const {
        QUrl url = realtime.socketUrl();
        url.setQuery(QStringLiteral("apikey=%1&vsn=1.0.0").arg(anonKey));
        return url;
    }

    // Runs the event loop until the channel reaches the state and gives false on a timeout, so
    // callers wrap it in an ASSERT to stop there.
    bool waitForState(RealtimeChannel* channel, RealtimeChannel::State state) {
        return QTest::qWaitFor([&] { return channel->state() == state; }, kRealtimeWaitMs);
    }

    // Pastes the id straight into the statement, so it must contain no quote. There is no
    // semicolon at the end; callers that chain statements add it themselves.
    QString sessionInsertSql(const QString& id, const char* userId) {
        return QStringLiteral(
                   "insert into public.chat_sessions (id, user_id, title) values ('%1', '%2', 'Chat')")
            .arg(id, QString::fromLatin1(userId));
    }

    LocalBackend backend;
    LocalRealtime realtime{backend};
    FakeClock clock;
    RealtimeClient client{endpoint(backend.anonKey()), backend.anonKey(), clock};
};

TEST_F(RealtimeClientTest, BeatsOnTopicPhoenixAtTheSetIntervalWhileTheServerAnswers) {
    client.setHeartbeatInterval(5s);
    RealtimeChannel* channel = client.channel(QStringLiteral("beats"));
    channel->subscribe();
    ASSERT_TRUE(waitForState(channel, RealtimeChannel::State::joined));

    // Each round stops one millisecond short of the interval, where the count must still be that
    // of the round before, then completes it. With 5 s, the beats fall at 5, 10 and 15 s of fake
    // time.
    for (int beat = 1; beat <= 3; ++beat) {
        clock.advance(4999ms);
        EXPECT_EQ(realtime.received(QStringLiteral("heartbeat")).size(), beat - 1);
        clock.advance(1ms);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return realtime.received(QStringLiteral("heartbeat")).size() == beat; }, kRealtimeWaitMs));
        // The answer has to be in before the clock moves again, so that the next interval starts
        // with no beat outstanding.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !client.heartbeatPending(); }, kRealtimeWaitMs));
    }

    const QList<QJsonObject> beats = realtime.received(QStringLiteral("heartbeat"));
    EXPECT_EQ(beats.first().value(u"topic").toString(), QStringLiteral("phoenix"));
    // In the Phoenix protocol a reply carries the ref of the message it answers, so two beats must
    // not share one.
    EXPECT_NE(beats.at(0).value(u"ref"), beats.at(1).value(u"ref"));
    // A single join after three beats shows that the connection was kept and the channel never had
    // to join again.
    EXPECT_EQ(realtime.received(QStringLiteral("phx_join")).size(), 1);
    EXPECT_EQ(channel->state(), RealtimeChannel::State::joined);
}

TEST_F(RealtimeClientTest, ABadTokenIsRefusedAndTheJoinSucceedsOnceTheTokenIsGood) {
    // Set before subscribing, so that the very first join already carries the bad token.
    client.setAccessToken(QStringLiteral("not-a-token"));
    RealtimeChannel* channel = client.channel(QStringLiteral("tokens"));
    channel->subscribe();

    ASSERT_TRUE(waitForState(channel, RealtimeChannel::State::errored));
    EXPECT_TRUE(realtime.joinedTopics().isEmpty());

    const QString token = backend.mintAccessToken(QString::fromLatin1(LocalBackend::kAdaId));
    client.setAccessToken(token);
    // One second is the first retry delay; the fake clock has to pass it before the refused
    // channel tries again.
    clock.advance(1s);

    ASSERT_TRUE(waitForState(channel, RealtimeChannel::State::joined));
    const QList<QJsonObject> joins = realtime.received(QStringLiteral("phx_join"));
    // Exactly two joins: the refused one and the retry. The second must carry the token set in
    // between, so a join may not reuse the payload of an earlier one.
    ASSERT_EQ(joins.size(), 2);
    EXPECT_EQ(joins.last().value(u"payload").toObject().value(u"access_token").toString(), token);
    // The double lists topics as they go over the wire, with the prefix realtime: in front of the
    // channel's name.
    EXPECT_EQ(realtime.joinedTopics(), QStringList{QStringLiteral("realtime:tokens")});
}

TEST_F(RealtimeClientTest, TheDoubleSendsOnlyRowsOfTheTokensUserWhateverTheFilterSays) {
    client.setAccessToken(backend.mintAccessToken(QString::fromLatin1(LocalBackend::kAdaId)));
    RealtimeChannel* channel = client.channel(QStringLiteral("rows"));
    QStringList unfiltered;
    QStringList namingBen;
    // The join message of this protocol names the wanted changes, so both listeners are added
    // before subscribing. The first names no user at all; the second asks outright for rows of a
    // user other than the token's.
    channel->onPostgresChanges(
        {QStringLiteral("INSERT"), QStringLiteral("public"), QStringLiteral("chat_sessions"), {}},
        [&](const RealtimeChange& change) { unfiltered.append(change.newRecord.value(u"id").toString()); });
    channel->onPostgresChanges(
        {QStringLiteral("*"), QStringLiteral("public"), QStringLiteral("chat_sessions"),
         QStringLiteral("user_id=eq.") + QString::fromLatin1(LocalBackend::kBenId)},
        [&](const RealtimeChange& change) { namingBen.append(change.newRecord.value(u"id").toString()); });
    channel->subscribe();
    ASSERT_TRUE(waitForState(channel, RealtimeChannel::State::joined));

    // The other user's row goes in first. Were it let through, it would arrive ahead of the
    // permitted one, so once chat-ada is here the absence of chat-ben means something.
    backend.executeSql(sessionInsertSql(QStringLiteral("chat-ben"), LocalBackend::kBenId) + u';' +
                       sessionInsertSql(QStringLiteral("chat-ada"), LocalBackend::kAdaId));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !unfiltered.isEmpty(); }, kRealtimeWaitMs));
    EXPECT_EQ(unfiltered, QStringList{QStringLiteral("chat-ada")});
    EXPECT_TRUE(namingBen.isEmpty());
    // Counted at the double: one delivery in all shows that the other row was never sent, rather
    // than sent and then dropped by the client.
    EXPECT_EQ(realtime.deliveredCount(), 1);
}

// As hosted: the join of a table outside the publication is accepted, then a `system` error names the
// table, and its changes never come. The channel takes the error as a failure and joins again.
TEST_F(RealtimeClientTest, ATableOutsideThePublicationGetsASystemErrorAndNoChanges) {
    // Done before the channel joins, so the join already meets a publication without the table.
    backend.executeSql(QStringLiteral("alter publication supabase_realtime drop table public.chat_sessions"));
    client.setAccessToken(backend.mintAccessToken(QString::fromLatin1(LocalBackend::kAdaId)));
    RealtimeChannel* channel = client.channel(QStringLiteral("unpublished"));
    // The second table stays in the publication and serves as the control: its changes must still
    // flow and the error must not name it.
    for (const char* table : {"chat_sessions", "chat_messages"}) {
        channel->onPostgresChanges(
            {QStringLiteral("*"), QStringLiteral("public"), QString::fromLatin1(table), {}},
            [](const RealtimeChange&) {});
    }
    QStringList failures;
    QObject::connect(channel, &RealtimeChannel::failed,
                     [&failures](const QString& reason) { failures.append(reason); });
    QStringList deliveredTables;
    // Listens to what the double sends out, not to the channel's callbacks, because the channel is
    // already in the errored state when the rows are written.
    QObject::connect(&realtime, &LocalRealtime::changeDelivered,
                     [&deliveredTables](const QString&, const QJsonObject& data) {
                         deliveredTables.append(data.value(u"table").toString());
                     });
    channel->subscribe();

    // Both halves are checked in order: the join itself succeeds, and the error that follows moves
    // the channel to errored.
    EXPECT_TRUE(awaitTask(channel->waitForJoin()));
    ASSERT_TRUE(waitForState(channel, RealtimeChannel::State::errored));
    ASSERT_EQ(failures.size(), 1);
    // Compares the beginning alone, up to the table's name; what follows it in the message is left
    // open.
    EXPECT_TRUE(failures.first().startsWith(QLatin1String(
        "Unable to subscribe to changes with given parameters. Please check Realtime is enabled "
        "for the given connect parameters: [event: *, schema: public, table: chat_sessions")))
        << failures.first().toStdString();
    EXPECT_FALSE(failures.first().contains(QLatin1String("chat_messages")));

    // The message's change commits after the session's, so it would come second if both came.
    backend.executeSql(sessionInsertSql(QStringLiteral("chat-ada"), LocalBackend::kAdaId) + u';' +
                       QStringLiteral("insert into public.chat_messages (session_id, user_id, role, content) "
                                      "values ('chat-ada', '%1', 'user', 'Hi')")
                           .arg(QString::fromLatin1(LocalBackend::kAdaId)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !deliveredTables.isEmpty(); }, kRealtimeWaitMs));
    EXPECT_EQ(deliveredTables, QStringList{QStringLiteral("chat_messages")});

    // Passes the first retry delay, after which a second join must reach the double.
    clock.advance(1s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return realtime.received(QStringLiteral("phx_join")).size() == 2; },
                                kRealtimeWaitMs));
}

TEST_F(RealtimeClientTest, TheDoubleClosesASocketWithAWrongApiKey) {
    // A second client beside the fixture's own, which never subscribes here. The zero connections
    // and the empty message list below therefore speak for the stranger alone.
    RealtimeClient stranger(endpoint(QStringLiteral("wrong-key")), QStringLiteral("wrong-key"), clock);
    int closes = 0;
    QObject::connect(&stranger, &RealtimeClient::disconnected, [&closes] { ++closes; });
    stranger.channel(QStringLiteral("strangers"))->subscribe();

    ASSERT_TRUE(QTest::qWaitFor([&] { return closes == 1; }, kRealtimeWaitMs));
    // Nothing was recorded, not even a join, so the socket was turned away before any of its
    // messages counted.
    EXPECT_TRUE(realtime.received().isEmpty());
    EXPECT_EQ(realtime.connectionCount(), 0);
}

}  // namespace
