// The chat change feed against the local backend and its realtime double: the channel it joins, which
// row changes reach it and what it publishes, and how it follows reconnects, token refreshes, sign-out
// and a change of user. Time on the socket (heartbeats, retries) runs on a fake clock.

#include "core/services/cloud/chat_realtime_service.h"

#include "core/exceptions/supabase_chat_error.h"
#include "core/services/cloud/cloud_attachment_manager.h"
#include "core/services/cloud/cloud_history_service.h"
#include "core/services/cloud/queued_chat_rows.h"
#include "core/services/cloud/selective_subscription_service.h"
#include "core/services/performance/performance_monitoring_service.h"
#include "core/services/performance/realtime_memory_monitor.h"
#include "data/services/supabase_service.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/realtime_channel.h"
#include "platform/backend/realtime_client.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/local_backend/backend_sign_in.h"
#include "support/local_backend/local_backend.h"
#include "support/local_backend/local_realtime.h"
#include "support/log_capture.h"
#include "support/qt_printers.h"
#include "support/task_outcome.h"

#include <QJsonArray>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using namespace std::chrono_literals;

// The longest real time a wait may take, in milliseconds. The waits end as soon as their condition
// holds, so a passing run does not spend it.
constexpr int kFeedWaitMs = 10'000;

const QString kAdaSession = QStringLiteral("chat-ada-1");
// Message ids have UUID form, and storedTimeOf casts them to that type in its query; session ids
// are free text.
const QString kAdaMessage = QStringLiteral("5d3c1a52-8f0e-4c55-9b7e-000000000001");

QString adaUserId() {
    return QString::fromLatin1(LocalBackend::kAdaId);
}

QString benUserId() {
    return QString::fromLatin1(LocalBackend::kBenId);
}

// The two-argument arg() fills both places in one pass, so a percent sign inside the first value
// is not taken for a second placeholder.
QString sessionInsertSql(const QString& id, const QString& userId) {
    return QStringLiteral(
               "insert into public.chat_sessions (id, user_id, title) values ('%1', '%2', 'Trip plans')")
        .arg(id, userId);
}

// A message in the queued writer's form, which the message row reader takes.
QString readableMessageInsertSql(const QString& id) {
    // The row belongs to kAdaSession, so the cases insert that session before they run this
    // statement.
    return QStringLiteral(
               "insert into public.chat_messages (id, session_id, user_id, role, content, "
               "\"timestamp\", is_mine) values ('%1', '%2', '%3', 'user', 'Where to in May?', "
               "now(), true)")
        .arg(id, kAdaSession, adaUserId());
}

// An exception_ptr can be examined only by throwing it again. A null pointer and an exception of
// another type both give nullopt, so a caller that asserts a value checks both that there was a
// failure and that it had the right type.
std::optional<NetworkError> networkErrorOf(const std::exception_ptr& failure) {
    try {
        if (failure) {
            std::rethrow_exception(failure);
        }
    } catch (const NetworkError& error) {
        return error;
    } catch (...) {
    }
    return std::nullopt;
}

class ChatRealtimeServiceTest : public ::testing::Test {
protected:
    // Signs in first, so that the client has a token before a case subscribes. The four
    // connections then record what the feed publishes, in order of arrival, for the cases to
    // compare.
    ChatRealtimeServiceTest() {
        signIn(adaUserId());
        QObject::connect(&feed, &ChatRealtimeService::sessionUpdates,
                         [this](const ChatSessionModel& session) { updatedSessions.append(session.id); });
        QObject::connect(&feed, &ChatRealtimeService::messageUpdates,
                         [this](const UnifiedChatMessageModel& message) {
                             // Joining id and content lets a single string comparison check which
                             // row arrived and in which version.
                             updatedMessages.append(message.id + u'|' + message.content);
                         });
        QObject::connect(&feed, &ChatRealtimeService::sessionDeleted,
                         [this](const QString& id) { deletedSessions.append(id); });
        QObject::connect(&feed, &ChatRealtimeService::messageDeleted,
                         [this](const QString& id) { deletedMessages.append(id); });
    }

    // The socket address is given apart from the base address, because the realtime double listens
    // on its own.
    BackendConfig feedConfig() const { return {backend.baseUrl(), backend.anonKey(), realtime.socketUrl()}; }

    // The assertion needs a function that returns void, so it cannot stand in the constructor. A
    // failed sign-in is recorded, but it leaves just this helper.
    void signIn(const QString& userId) {
        const BackendResult<BackendSession> session = signInWithCode(backend, client, userId);
        ASSERT_TRUE(session.isOk()) << session.error().toString().toStdString();
    }

    // The topic on the socket is the channel name with "realtime:" in front. Metrics report the
    // name without that prefix.
    static QString topicOf(const QString& userId) { return QStringLiteral("realtime:user_chats_") + userId; }

    /// Subscribes for `userId` and waits until the channel is joined on both ends. It first waits until the
    /// realtime double has taken every change made so far, so only the changes a case makes afterwards
    /// reach the feed.
    void subscribe(const QString& userId) {
        ASSERT_TRUE(QTest::qWaitFor([this] { return realtime.hasTakenEveryChange(); }, kFeedWaitMs));
        awaitTask(feed.subscribeToUserChats(userId));
        ASSERT_TRUE(waitUntilJoined(userId));
    }

    // The server knows of a join before its answer reaches the client, so both ends are asked.
    // Exactly one topic and one channel are required, which means that a channel left over from an
    // earlier user keeps this false.
    bool waitUntilJoined(const QString& userId) {
        return QTest::qWaitFor(
            [&] {
                const QList<RealtimeChannel*> channels = client.realtime().channels();
                return realtime.joinedTopics() == QStringList{topicOf(userId)} && channels.size() == 1 &&
                       channels.first()->state() == RealtimeChannel::State::joined;
            },
            kFeedWaitMs);
    }

    bool logged(const QString& text) const {
        return std::any_of(logs.lines().begin(), logs.lines().end(),
                           [&text](const QString& line) { return line.contains(text); });
    }

    /// Passes fake time a second at a time until `condition` holds, as a running app would.
    bool advanceUntil(const std::function<bool()>& condition) {
        // qWaitFor handles pending events between calls of the condition, so socket traffic caused
        // by one second of fake time is processed before the next one passes. How many fake
        // seconds go by depends on how often it polls, so cases should not count on an exact
        // number.
        return QTest::qWaitFor(
            [&] {
                clock.advance(1s);
                return condition();
            },
            kFeedWaitMs);
    }

    // Gives the joins for one user in the order received, including repeated ones. A count of 2
    // therefore means the first join and one rejoin, even if the double has also seen joins for
    // another user.
    QList<QJsonObject> joinsOf(const QString& userId) const {
        QList<QJsonObject> joins;
        for (const QJsonObject& join : realtime.received(QStringLiteral("phx_join"))) {
            if (join.value(u"topic").toString() == topicOf(userId)) {
                joins.append(join);
            }
        }
        return joins;
    }

public:
    // These lists are public because the parameter cases below take pointers to them from outside
    // the class, where protected members could not be named.
    QStringList updatedSessions;
    QStringList updatedMessages;
    QStringList deletedSessions;
    QStringList deletedMessages;

protected:
    // The order of the members is needed: the realtime double uses the backend, the client uses
    // both addresses and the clock, and the feed uses the client and the monitors. As the feed
    // comes last it is destroyed first, while the lists its signals write to still exist.
    LocalBackend backend;
    LocalRealtime realtime{backend};
    FakeClock clock;
    LogCapture logs;
    // Passing the fake clock puts heartbeats and retry delays under the control of the cases;
    // without advancing it no such timer comes due.
    BackendClient client{feedConfig(), nullptr, &clock};
    PerformanceMonitoringService monitor{clock};
    RealtimeMemoryMonitor memoryMonitor{monitor};
    ChatRealtimeService feed{&client, monitor, memoryMonitor};
};

TEST_F(ChatRealtimeServiceTest, JoinsTheUsersChannelWithBothTablesFilteredToTheUserAndItsToken) {
    subscribe(adaUserId());

    const QList<QJsonObject> joins = joinsOf(adaUserId());
    ASSERT_EQ(joins.size(), 1);
    const QJsonObject payload = joins.first().value(u"payload").toObject();
    const QString ownRows = QStringLiteral("user_id=eq.") + adaUserId();
    // Arrays compare in order, so the sessions table has to come first. The filter is sent to the
    // server, which keeps the rows of other users off this socket altogether.
    const QJsonArray expectedChanges{
        QJsonObject{{"event", "*"}, {"schema", "public"}, {"table", "chat_sessions"}, {"filter", ownRows}},
        QJsonObject{{"event", "*"}, {"schema", "public"}, {"table", "chat_messages"}, {"filter", ownRows}}};
    EXPECT_EQ(payload.value(u"config").toObject().value(u"postgres_changes").toArray(), expectedChanges);
    // The join must carry the token of the session that is current now, since the server decides
    // by it which rows the channel may see.
    EXPECT_EQ(payload.value(u"access_token").toString(), client.currentSession()->accessToken);
    // The reply to a join is matched to it by this reference, so it may not be empty.
    EXPECT_FALSE(joins.first().value(u"ref").toString().isEmpty());

    EXPECT_TRUE(feed.isSubscribed());
    EXPECT_EQ(feed.subscribedUserId(), adaUserId());
    const QList<PerformanceMonitoringService::Metric> metrics =
        monitor.metrics().value(QStringLiteral("realtime_subscribe"));
    ASSERT_EQ(metrics.size(), 1);
    EXPECT_TRUE(metrics.first().success);
    EXPECT_EQ(metrics.first().metadata.value(QStringLiteral("channel_name")).toString(),
              QStringLiteral("user_chats_") + adaUserId());
    // One subscription for each of the two tables, although they share a single channel.
    EXPECT_EQ(metrics.first().metadata.value(QStringLiteral("subscription_count")).toInt(), 2);
    EXPECT_TRUE(
        logged(QStringLiteral("Successfully subscribed to real-time updates for user ") + adaUserId()));
}

TEST_F(ChatRealtimeServiceTest, PublishesOnlyTheSignedInUsersRows) {
    // A second client with its own session and no socket address; it is used for writing alone.
    BackendClient ben{{backend.baseUrl(), backend.anonKey()}};
    ASSERT_TRUE(signInWithCode(backend, ben, benUserId()).isOk());
    subscribe(adaUserId());

    // Ben's write commits first, so it would reach the feed before Ada's if it were sent at all.
    const QJsonObject benSession{{"id", "chat-ben-1"}, {"user_id", benUserId()}, {"title", "Ben's"}};
    // Awaiting this write before the next one begins fixes the order of the two commits.
    BackendQuery benWrite = ben.from(QStringLiteral("chat_sessions")).insert(benSession);
    ASSERT_TRUE(awaitTask(benWrite.execute()).isOk());
    const QJsonObject adaSession{{"id", kAdaSession}, {"user_id", adaUserId()}, {"title", "Ada's"}};
    BackendQuery adaWrite = client.from(QStringLiteral("chat_sessions")).insert(adaSession);
    ASSERT_TRUE(awaitTask(adaWrite.execute()).isOk());

    ASSERT_TRUE(QTest::qWaitFor([&] { return !updatedSessions.isEmpty(); }, kFeedWaitMs));
    EXPECT_EQ(updatedSessions, QStringList{kAdaSession});
    // The server sent a single change, so Ben's row was held back there and not dropped by the
    // feed after arriving.
    EXPECT_EQ(realtime.deliveredCount(), 1);
}

// One row change each, made after subscribing: what the feed publishes and logs for it.
struct FeedChangeCase {
    const char* name;
    QString seedSql;
    QString changeSql;
    // Points to the fixture list that this kind of change should fill, so one test body can serve
    // sessions and messages, updates and deletions alike.
    QStringList ChatRealtimeServiceTest::*published;
    QStringList expected;
    /// For a change that publishes nothing: the error line that shows it was handled.
    QString expectedError;

    // Without this, gtest would describe the parameter by its raw bytes in the output.
    friend void PrintTo(const FeedChangeCase& change, std::ostream* out) { *out << change.name; }
};

class FeedChangeTest : public ChatRealtimeServiceTest,
                       public ::testing::WithParamInterface<FeedChangeCase> {};

TEST_P(FeedChangeTest, PublishesTheRecordOrIdTheChangeCarries) {
    const FeedChangeCase& change = GetParam();
    // The session and any seed row are inserted before subscribing, so they do not reach the feed
    // and cannot be mistaken for the change under test.
    backend.executeSql(sessionInsertSql(kAdaSession, adaUserId()) + u';' + change.seedSql);
    subscribe(adaUserId());
    // Records the changes as sent over the socket, to check afterwards that the double gives them
    // the form the feed has to cope with.
    QList<QJsonObject> delivered;
    QObject::connect(&realtime, &LocalRealtime::changeDelivered,
                     [&delivered](const QString&, const QJsonObject& data) { delivered.append(data); });

    backend.executeSql(change.changeSql);

    // That nothing is published cannot be waited for. For such a case the wait is for the error
    // line, which shows that the change has arrived and been handled; the list is then compared
    // with an empty one.
    const bool handled = QTest::qWaitFor(
        [&] {
            return change.expectedError.isEmpty() ? !(this->*change.published).isEmpty()
                                                  : logged(change.expectedError);
        },
        kFeedWaitMs);
    ASSERT_TRUE(handled);
    EXPECT_EQ(this->*change.published, change.expected);
    for (const QJsonObject& data : delivered) {
        if (data.value(u"type").toString() != u"INSERT") {
            // For updates and deletions the old record holds the primary key and no other column.
            // A deletion can therefore be published as an id, but not with the content of the row.
            EXPECT_EQ(data.value(u"old_record").toObject().keys(), QStringList{QStringLiteral("id")});
        }
        const QJsonArray columns = data.value(u"columns").toArray();
        ASSERT_FALSE(columns.isEmpty());
        EXPECT_EQ(columns.first().toObject().value(u"name").toString(), QStringLiteral("id"));
    }
}

// The list covers inserting, updating and deleting, though not in every combination with the two
// tables. Deletions expect the bare id, the message insert expects id and content, and the
// unreadable insert expects an empty list together with a log line.
INSTANTIATE_TEST_SUITE_P(
    ChatRealtimeService, FeedChangeTest,
    ::testing::Values(
        FeedChangeCase{"readable_message_insert",
                       QString(),
                       readableMessageInsertSql(kAdaMessage),
                       &ChatRealtimeServiceTest::updatedMessages,
                       {kAdaMessage + QStringLiteral("|Where to in May?")},
                       {}},
        // A map where the reader wants a list of image parts: named by its id alone.
        FeedChangeCase{
            "unreadable_message_insert",
            QString(),
            QStringLiteral(
                "insert into public.chat_messages (id, session_id, user_id, role, content, images) "
                "values ('%1', '%2', '%3', 'user', 'Hi', '{\"url\": \"x\"}')")
                .arg(kAdaMessage, kAdaSession, adaUserId()),
            &ChatRealtimeServiceTest::updatedMessages,
            {},
            QStringLiteral("Failed to resolve message conflict: unreadable row ") + kAdaMessage},
        FeedChangeCase{"message_delete_with_only_its_id",
                       readableMessageInsertSql(kAdaMessage),
                       QStringLiteral("delete from public.chat_messages where id = '%1'").arg(kAdaMessage),
                       &ChatRealtimeServiceTest::deletedMessages,
                       {kAdaMessage},
                       {}},
        FeedChangeCase{"session_rename",
                       QString(),
                       QStringLiteral("update public.chat_sessions set title = 'May trip' where id = '%1'")
                           .arg(kAdaSession),
                       &ChatRealtimeServiceTest::updatedSessions,
                       {kAdaSession},
                       {}},
        FeedChangeCase{"session_delete",
                       QString(),
                       QStringLiteral("delete from public.chat_sessions where id = '%1'").arg(kAdaSession),
                       &ChatRealtimeServiceTest::deletedSessions,
                       {kAdaSession},
                       {}}),
    [](const ::testing::TestParamInfo<FeedChangeCase>& info) { return std::string(info.param.name); });

// Who wrote a message row: the live history, the queued storage, or a plain insert of the columns the
// schema requires. Each writes the user's prompt and then the answer.
struct MessageWriterPeers {
    // The cases are created before any fixture exists, so the objects a writer needs are handed
    // over at the time of the call. The members are references and must not be kept beyond it.
    BackendClient& client;
    LocalBackend& backend;
    FakeClock& clock;
};

struct MessageWriterCase {
    const char* name;
    /// Stores a message of `role` ("user" or "assistant") holding `content` as Ada; answers its id.
    std::function<QString(const MessageWriterPeers& peers, const QString& role, const QString& content)>
        write;

    friend void PrintTo(const MessageWriterCase& writer, std::ostream* out) { *out << writer.name; }
};

class MessageWriterTest : public ChatRealtimeServiceTest,
                          public ::testing::WithParamInterface<MessageWriterCase> {
protected:
    QString write(const QString& role, const QString& content) {
        return GetParam().write({client, backend, clock}, role, content);
    }

    /// The time a row carries: its own `timestamp`, or when it has none the time it was stored.
    Timestamp storedTimeOf(const QString& id) {
        // The database picks the time, so the expected value comes from the same row the feed
        // reported and not from the test's clock.
        const QJsonArray rows = backend.selectRows(
            QStringLiteral("select coalesce(\"timestamp\", created_at) as at from public.chat_messages "
                           "where id = $1::uuid"),
            {id});
        EXPECT_EQ(rows.size(), 1) << id.toStdString();
        // A time that cannot be parsed becomes a default Timestamp, which then shows up as a
        // failed comparison in the caller.
        return Timestamp::parseIso8601(rows.first().toObject().value(u"at").toString()).value_or(Timestamp());
    }
};

TEST_P(MessageWriterTest, EveryWritersRowArrivesOnTheMessageUpdatesStream) {
    backend.executeSql(sessionInsertSql(kAdaSession, adaUserId()));
    subscribe(adaUserId());
    QList<UnifiedChatMessageModel> published;
    QObject::connect(&feed, &ChatRealtimeService::messageUpdates,
                     [&published](const UnifiedChatMessageModel& message) { published.append(message); });

    // The answer is written only once the prompt has arrived, so first() below is surely the
    // prompt and last() the answer. When a wait fails, the log is printed to show why a row was
    // not published.
    const QString promptId = write(QStringLiteral("user"), QStringLiteral("Where to in May?"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return published.size() == 1; }, kFeedWaitMs))
        << logs.lines().join(u'\n').toStdString();
    const QString answerId = write(QStringLiteral("assistant"), QStringLiteral("Lisbon."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return published.size() == 2; }, kFeedWaitMs))
        << logs.lines().join(u'\n').toStdString();

    const UnifiedChatMessageModel& prompt = published.first();
    EXPECT_EQ(prompt.id, promptId);
    EXPECT_EQ(prompt.content, QStringLiteral("Where to in May?"));
    EXPECT_EQ(prompt.role, ChatRole::user);
    EXPECT_TRUE(prompt.isMine);
    // The feed must report the time in the row, or the time of storing when the row has none, and
    // not the moment at which the change arrived.
    EXPECT_EQ(prompt.timestamp, storedTimeOf(promptId));
    const UnifiedChatMessageModel& answer = published.last();
    EXPECT_EQ(answer.id, answerId);
    EXPECT_EQ(answer.content, QStringLiteral("Lisbon."));
    EXPECT_EQ(answer.role, ChatRole::assistant);
    EXPECT_FALSE(answer.isMine);
    EXPECT_EQ(answer.timestamp, storedTimeOf(answerId));
    // Flags that describe a passing state of the screen or a special mode must be false for a
    // plain stored message, even when the writer left their columns unset.
    for (const UnifiedChatMessageModel& message : published) {
        EXPECT_FALSE(message.isLoading || message.hasError || message.isBattleMode ||
                     message.isSideBySideMode || message.isBattleRevealed || message.hasAttachments)
            << message.id.toStdString();
    }
    EXPECT_FALSE(logged(QStringLiteral("Failed to resolve message conflict")));
}

// The three writers fill different sets of columns, and the reader must accept them all. The first
// goes through the history service and adds a model and metadata, the second inserts the row built
// for queued storage, and the third gives just id, session, user, role and content.
INSTANTIATE_TEST_SUITE_P(
    ChatRealtimeService, MessageWriterTest,
    ::testing::Values(
        MessageWriterCase{"live_history",
                          [](const MessageWriterPeers& peers, const QString& role, const QString& content) {
                              // A new service for each call, so the prompt and the answer share no
                              // state except the database.
                              CloudHistoryService history(
                                  peers.client,
                                  std::make_shared<CloudAttachmentManager>(peers.client, peers.clock),
                                  peers.clock);
                              CloudMessageToSave message;
                              message.role = role;
                              message.content = content;
                              message.sessionId = kAdaSession;
                              message.modelId = QStringLiteral("openai/gpt-5-mini");
                              message.metadata = QJsonObject{{"temperature", 0.7}};
                              // The id is taken from the saved message, because the caller did not
                              // supply one.
                              return awaitTask(history.saveMessage(message)).id;
                          }},
        // The row the queued storage's add-message step inserts.
        MessageWriterCase{"queued_storage",
                          [](const MessageWriterPeers& peers, const QString& role, const QString& content) {
                              // The factory chosen by the role also sets who the message belongs
                              // to, which is why a role other than "user" is written as an
                              // assistant message here.
                              const UnifiedChatMessageModel message =
                                  role == u"user" ? UnifiedChatMessageModel::fromUser(
                                                        content, {}, std::nullopt, peers.clock)
                                                  : UnifiedChatMessageModel::fromAssistant(
                                                        content, false, false, std::nullopt,
                                                        QStringLiteral("Claude"), peers.clock);
                              BackendQuery insert =
                                  peers.client.from(QStringLiteral("chat_messages"))
                                      .insert(QueuedChatRows::messageRow(message, kAdaSession, adaUserId()));
                              // An EXPECT is used because the lambda returns a value, and a fatal
                              // assertion is allowed only where the return type is void.
                              EXPECT_TRUE(awaitTask(insert.execute()).isOk());
                              return message.id;
                          }},
        MessageWriterCase{"required_columns_only",
                          [](const MessageWriterPeers& peers, const QString& role, const QString& content) {
                              // The id is made without braces so that it equals the text the feed
                              // reports for a uuid column. This row has neither a time nor
                              // is_mine: the time comes from created_at and the ownership follows
                              // from the role.
                              const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
                              peers.backend.executeSql(
                                  QStringLiteral("insert into public.chat_messages (id, session_id, user_id, "
                                                 "role, content) values ('%1', '%2', '%3', '%4', '%5')")
                                      .arg(id, kAdaSession, adaUserId(), role, content));
                              return id;
                          }}),
    [](const ::testing::TestParamInfo<MessageWriterCase>& info) { return std::string(info.param.name); });

TEST_F(ChatRealtimeServiceTest, AnUnreadableRowIsNamedOnceByItsIdAloneAndTheFeedGoesOn) {
    backend.executeSql(sessionInsertSql(kAdaSession, adaUserId()));
    subscribe(adaUserId());

    // `images` holds a map where the reader wants a list of image parts; each change brings the row anew.
    backend.executeSql(
        QStringLiteral("insert into public.chat_messages (id, session_id, user_id, role, content, images) "
                       "values ('%1', '%2', '%3', 'user', 'My secret plans', '{\"url\": \"x\"}')")
            .arg(kAdaMessage, kAdaSession, adaUserId()));
    // The update brings the same unreadable row a second time, now with other content, so a log
    // that named it per change would have two lines.
    backend.executeSql(
        QStringLiteral("update public.chat_messages set content = 'My secret plans, again' where id = '%1'")
            .arg(kAdaMessage));
    // This readable row serves as a marker. It is committed last, so once it has been published
    // the two earlier changes have passed through the feed, and the log can be examined without a
    // further wait.
    const QString readable = QStringLiteral("5d3c1a52-8f0e-4c55-9b7e-000000000002");
    backend.executeSql(readableMessageInsertSql(readable));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !updatedMessages.isEmpty(); }, kFeedWaitMs));
    EXPECT_EQ(updatedMessages, QStringList{readable + QStringLiteral("|Where to in May?")});
    // Two rules are checked over the whole log: no line may contain the user's text, and the lines
    // that name the row are gathered for the checks below.
    QStringList named;
    for (const QString& line : logs.lines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("secret"))) << line.toStdString();
        if (line.contains(kAdaMessage)) {
            named.append(line);
        }
    }
    // One line for two changes: after the first warning the same row is not reported again.
    ASSERT_EQ(named.size(), 1) << named.join(u'\n').toStdString();
    EXPECT_TRUE(named.first().startsWith(QStringLiteral("[W] "))) << named.first().toStdString();
    // The line must end with the id, so no part of the row or of the parse error follows it.
    EXPECT_TRUE(named.first().endsWith(QStringLiteral("Failed to resolve message conflict: unreadable row ") +
                                       kAdaMessage))
        << named.first().toStdString();
}

TEST_F(ChatRealtimeServiceTest, JoinsAgainAfterTheServerClosesTheSocket) {
    subscribe(adaUserId());

    realtime.closeAllSockets();

    // The retry delay runs on the fake clock, so time has to be advanced for the second join to be
    // sent at all.
    ASSERT_TRUE(advanceUntil([&] { return joinsOf(adaUserId()).size() == 2; }));
    // A join that was received is not yet one that was accepted. The row is inserted after both
    // ends agree, or it could be committed before the new channel listens.
    ASSERT_TRUE(waitUntilJoined(adaUserId()));
    // This row shows that the rejoined channel is still tied to the feed and its signals, and not
    // merely open.
    backend.executeSql(sessionInsertSql(kAdaSession, adaUserId()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !updatedSessions.isEmpty(); }, kFeedWaitMs));
    EXPECT_EQ(updatedSessions, QStringList{kAdaSession});
}

TEST_F(ChatRealtimeServiceTest, PushesTheRefreshedAccessTokenToTheJoinedChannel) {
    subscribe(adaUserId());
    // A token issued in a later second differs from the first one.
    backend.advanceClock(60s);

    // Refreshing the session is the only step taken here; passing the new token on to the channel
    // has to happen by itself.
    const BackendResult<BackendSession> refreshed = awaitTask(client.refreshSession());
    ASSERT_TRUE(refreshed.isOk()) << refreshed.error().toString().toStdString();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !realtime.received(QStringLiteral("access_token")).isEmpty(); },
                                kFeedWaitMs));
    const QList<QJsonObject> pushes = realtime.received(QStringLiteral("access_token"));
    // One push for the one joined channel. Its token must equal the refreshed one, and the last
    // check makes sure that it differs from the token of the join, without which the comparison
    // would prove nothing.
    ASSERT_EQ(pushes.size(), 1);
    EXPECT_EQ(pushes.first().value(u"topic").toString(), topicOf(adaUserId()));
    EXPECT_EQ(pushes.first().value(u"payload").toObject().value(u"access_token").toString(),
              refreshed.value().accessToken);
    EXPECT_NE(refreshed.value().accessToken,
              joinsOf(adaUserId()).first().value(u"payload").toObject().value(u"access_token").toString());
}

TEST_F(ChatRealtimeServiceTest, LeavesTheChannelWhenUnsubscribedAfterSignOut) {
    subscribe(adaUserId());

    // The sign-out comes first, so leaving the channel has to work without a session. signOut()
    // returns an optional error, and no value means success.
    ASSERT_FALSE(awaitTask(client.signOut()).has_value());
    awaitTask(feed.unsubscribe());

    const QList<QJsonObject> leaves = realtime.received(QStringLiteral("phx_leave"));
    // Exactly one leave is expected in total, so signing out and unsubscribing must not both send
    // one.
    ASSERT_EQ(leaves.size(), 1);
    EXPECT_EQ(leaves.first().value(u"topic").toString(), topicOf(adaUserId()));
    EXPECT_TRUE(realtime.joinedTopics().isEmpty());
    EXPECT_FALSE(feed.isSubscribed());
    EXPECT_FALSE(feed.subscribedUserId().has_value());
    EXPECT_TRUE(logged(QStringLiteral("Successfully unsubscribed from real-time updates")));
    // With no channel left the socket closes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return realtime.connectionCount() == 0; }, kFeedWaitMs));
}

TEST_F(ChatRealtimeServiceTest, SubscribingForAnotherUserLeavesTheOldChannelAndJoinsANewOne) {
    subscribe(adaUserId());
    ASSERT_FALSE(awaitTask(client.signOut()).has_value());
    signIn(benUserId());

    // The helper waits until Ben's topic is the only one on the server and his channel the only
    // one in the client, so it also confirms that Ada's is gone.
    subscribe(benUserId());

    ASSERT_EQ(realtime.received(QStringLiteral("phx_leave")).size(), 1);
    EXPECT_EQ(realtime.received(QStringLiteral("phx_leave")).first().value(u"topic").toString(),
              topicOf(adaUserId()));
    const QList<QJsonObject> benJoins = joinsOf(benUserId());
    ASSERT_EQ(benJoins.size(), 1);
    // The new channel must use Ben's token. Joining with the one from Ada's session would ask for
    // his rows under her name.
    EXPECT_EQ(benJoins.first().value(u"payload").toObject().value(u"access_token").toString(),
              client.currentSession()->accessToken);
    EXPECT_EQ(feed.subscribedUserId(), benUserId());

    // Ada's row comes first in the statement, so if her changes still reached this feed, her id
    // would be in the list before Ben's.
    backend.executeSql(sessionInsertSql(kAdaSession, adaUserId()) + u';' +
                       sessionInsertSql(QStringLiteral("chat-ben-1"), benUserId()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !updatedSessions.isEmpty(); }, kFeedWaitMs));
    EXPECT_EQ(updatedSessions, QStringList{QStringLiteral("chat-ben-1")});
}

TEST_F(ChatRealtimeServiceTest, ReconnectsAndJoinsAgainWhenAHeartbeatGoesUnanswered) {
    subscribe(adaUserId());
    // The double goes on accepting traffic but stays silent on heartbeats, which imitates a
    // connection that is dead without having been closed.
    realtime.setAnswerHeartbeats(false);

    // The first interval sends a heartbeat and leaves it open. It does not reconnect yet, which is
    // why one join is still expected below.
    clock.advance(RealtimeClient::kDefaultHeartbeatInterval);
    ASSERT_TRUE(QTest::qWaitFor([&] { return realtime.received(QStringLiteral("heartbeat")).size() == 1; },
                                kFeedWaitMs));
    // Heartbeats belong to the socket as a whole, so they use this fixed topic and not that of a
    // channel.
    EXPECT_EQ(realtime.received(QStringLiteral("heartbeat")).first().value(u"topic").toString(),
              QStringLiteral("phoenix"));
    EXPECT_EQ(joinsOf(adaUserId()).size(), 1);
    // Answers are turned on again before the second interval, so the new connection does not fail
    // in the same way. The second interval finds the first heartbeat still open, and that starts
    // the reconnect.
    realtime.setAnswerHeartbeats(true);
    clock.advance(RealtimeClient::kDefaultHeartbeatInterval);

    ASSERT_TRUE(advanceUntil([&] { return joinsOf(adaUserId()).size() == 2; }));
    EXPECT_TRUE(waitUntilJoined(adaUserId()));
    // The silent socket was given up and not left open beside the new one.
    EXPECT_EQ(realtime.connectionCount(), 1);
}

TEST_F(ChatRealtimeServiceTest, DisposeLeavesTheChannelAndPublishesNothingMore) {
    subscribe(adaUserId());

    // Disposing includes the unsubscription: the leave is sent and the feed stops being
    // subscribed, although the case does not call unsubscribe() itself.
    awaitTask(feed.dispose());

    EXPECT_EQ(realtime.received(QStringLiteral("phx_leave")).size(), 1);
    EXPECT_FALSE(feed.isSubscribed());
    EXPECT_TRUE(logged(QStringLiteral("ChatRealtimeService disposed successfully")));
}

// The hosted server refuses a join whose token has expired; the subscription is made only by its "ok".
TEST_F(ChatRealtimeServiceTest, ARefusedJoinFailsTheSubscriptionAndTheChannelTriesAgain) {
    // Moves the backend's clock alone. The client has its own fake clock, which stays where it
    // was, so it still sends the token that the server now regards as expired.
    backend.advanceClock(2h);

    const std::exception_ptr failure = failureOf(feed.subscribeToUserChats(adaUserId()));

    const std::optional<NetworkError> error = networkErrorOf(failure);
    ASSERT_TRUE(error) << "not a NetworkError";
    EXPECT_EQ(error->code(), QStringLiteral("REALTIME_SUBSCRIPTION_FAILED"));
    EXPECT_FALSE(feed.isSubscribed());
    EXPECT_FALSE(logged(QStringLiteral("Successfully subscribed to real-time updates")));
    // The server's reason belongs in the log, while the exception carries a general code that
    // callers can test for.
    EXPECT_TRUE(logged(QStringLiteral("Real-time updates for user ") + adaUserId() +
                       QStringLiteral(" failed: JWT expired")));
    const QList<PerformanceMonitoringService::Metric> metrics =
        monitor.metrics().value(QStringLiteral("realtime_subscribe"));
    // A failed attempt is measured too, so the metric shows failures and not just successful
    // subscriptions.
    ASSERT_EQ(metrics.size(), 1);
    EXPECT_FALSE(metrics.first().success);
    // The caller has been told of the failure, yet the channel goes on trying as fake time passes;
    // the second join is that retry.
    EXPECT_TRUE(advanceUntil([&] { return joinsOf(adaUserId()).size() == 2; }));
}

// A table the publication leaves out: the hosted server accepts the join, then says in a `system` message
// that it cannot follow the table.
TEST_F(ChatRealtimeServiceTest, ASystemErrorAfterTheJoinIsLoggedAsAFailureAndTheChannelJoinsAgain) {
    // The table itself remains. It is merely no longer published for realtime, so the join is
    // accepted and the trouble shows up later.
    backend.executeSql(QStringLiteral("alter publication supabase_realtime drop table public.chat_messages"));

    // This must not throw, because the subscription depends on the answer to the join alone. The
    // error that follows can only be logged.
    awaitTask(feed.subscribeToUserChats(adaUserId()));

    EXPECT_TRUE(
        logged(QStringLiteral("Successfully subscribed to real-time updates for user ") + adaUserId()));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return logged(QStringLiteral("Real-time updates for user ") + adaUserId() +
                          QStringLiteral(" failed: Unable to subscribe to changes with given parameters."));
        },
        kFeedWaitMs));
    EXPECT_TRUE(logged(QStringLiteral("table: chat_messages")));
    // Read before any fake time has passed, so the retry is not yet due and the channel is still
    // in its failed state. The advance on the next line then triggers the new join.
    EXPECT_EQ(client.realtime().channels().first()->state(), RealtimeChannel::State::errored);
    EXPECT_TRUE(advanceUntil([&] { return joinsOf(adaUserId()).size() == 2; }));
}

TEST_F(ChatRealtimeServiceTest, FailsWithRealtimeSubscriptionFailedWithoutABackendClient) {
    // Both possible sources are empty: the shared client is cleared here and the constructor below
    // is given a null pointer.
    SupabaseService::setClient(nullptr);
    ChatRealtimeService unconnected(nullptr, monitor, memoryMonitor);

    const std::exception_ptr failure = failureOf(unconnected.subscribeToUserChats(adaUserId()));

    const std::optional<NetworkError> error = networkErrorOf(failure);
    ASSERT_TRUE(error) << "not a NetworkError";
    EXPECT_EQ(error->code(), QStringLiteral("REALTIME_SUBSCRIPTION_FAILED"));
    EXPECT_EQ(error->message(), QStringLiteral("Failed to subscribe to real-time updates"));
    // The general message replaces the underlying cause for callers, but the cause stays attached
    // for diagnosis.
    EXPECT_TRUE(error->originalError());
    EXPECT_FALSE(unconnected.isSubscribed());
    const QList<PerformanceMonitoringService::Metric> metrics =
        monitor.metrics().value(QStringLiteral("realtime_subscribe"));
    // The attempt is recorded as a failure even though it ended before a join could be sent.
    ASSERT_EQ(metrics.size(), 1);
    EXPECT_FALSE(metrics.first().success);
    EXPECT_TRUE(logged(QStringLiteral("Failed to subscribe to real-time updates for user ") + adaUserId() +
                       QStringLiteral(": ")));
}

TEST(SelectiveSubscriptionService, WithNothingRegisteredOnlyLogsItsSteps) {
    LogCapture logs;
    SelectiveSubscriptionService selective;

    awaitTask(selective.initialize(QStringLiteral("user-1")));
    awaitTask(selective.unsubscribeFromSession(QStringLiteral("chat-1")));
    awaitTask(selective.unsubscribeFromAll());
    // Disposing first unsubscribes from everything, which is why that line is expected twice: once
    // from the explicit call above and once from here, just before the final line.
    awaitTask(selective.dispose());

    QStringList messages;
    for (const QString& line : logs.lines()) {
        // Takes the part after the last separator, which drops the prefix of the log line and
        // leaves the bare message.
        messages.append(line.section(QStringLiteral(" | "), -1));
    }
    // Debug lines are not written in this build's environment; these are the rest.
    EXPECT_EQ(messages,
              (QStringList{QStringLiteral("SelectiveSubscriptionService initialized for user user-1"),
                           QStringLiteral("Unsubscribed from all sessions"),
                           QStringLiteral("Unsubscribed from all sessions"),
                           QStringLiteral("SelectiveSubscriptionService disposed successfully")}));
    // Initialising for a user subscribes to no session by itself, so the count is zero after the
    // whole sequence.
    EXPECT_EQ(selective.subscribedSessionCount(), 0);
}

}  // namespace
