// The backend client against the local backend on PostgreSQL, making the calls the app's services make:
// sign-in, the chat history's rows, the prompt catalogue, row-level security, storage, the account
// deletion function and failed exchanges.

#include "data/models/cloud/cloud_attachment.h"
#include "data/models/cloud/cloud_chat_message.h"
#include "data/models/cloud/cloud_chat_session.h"
#include "data/services/supabase_service.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/pkce.h"
#include "platform/http/http_client.h"
#include "support/await_task.h"
#include "support/local_backend/backend_sign_in.h"
#include "support/local_backend/local_backend.h"
#include "support/settle_events.h"
#include "support/task_outcome.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace std::chrono_literals;

// Chat ids are chosen by the caller and not by the server, so one fixed id lets the fixture, the
// free functions and the captureless lambdas in the case tables all name the same chat without
// passing it around.
const QString kRoundTripChatId = QStringLiteral("chat-round-trip");

// Turns an error into text that gtest can stream. The sign-in test checks that toString() leaves
// out the authorization code and the refresh token, so a failed assertion does not print them
// either.
std::string describeBackendError(const BackendError& error) {
    return error.toString().toStdString();
}

// gtest builds a new fixture for each test, and every one starts with Ada and Ben signed in and a
// third client without a session. Several tests read whole tables without a filter, such as
// storage.objects or chat_messages, so they rely on finding no rows but their own.
class BackendRoundTripTest : public ::testing::Test {
protected:
    // The body runs after the members are initialized, so the backend is there and the clients are
    // configured before the first sign-in. A failed sign-in is recorded with EXPECT, which is not
    // fatal, so the test body still runs and may report follow-on failures.
    BackendRoundTripTest() {
        signInAs(ada, adaId);
        signInAs(ben, benId);
    }
    // SupabaseService is given a plain pointer to a client of this fixture. The destructor body
    // runs before the members are destroyed, so the pointer is cleared while that client still
    // exists and does not dangle into the next test.
    ~BackendRoundTripTest() override { SupabaseService::setClient(nullptr); }

    // Called from the initializers of the clients below, so it may use nothing but members
    // declared before them, which here means the backend.
    BackendConfig roundTripConfig() const { return {backend.baseUrl(), backend.anonKey()}; }

    void signInAs(BackendClient& client, const QString& userId) {
        const BackendResult<BackendSession> session = signInWithCode(backend, client, userId);
        // gtest evaluates the streamed part when the assertion fails and not otherwise, so error()
        // is not called on a successful result. The same holds for the other assertions that print
        // describeBackendError.
        EXPECT_TRUE(session.isOk()) << describeBackendError(session.error());
    }

    // Without a session this is an empty string, so the row helpers below are meant for signed-in
    // clients: for a signed-out one they would send or filter by an empty user id.
    static QString userIdOf(const BackendClient& client) {
        return client.currentSession() ? client.currentSession()->user.id : QString();
    }

    // The chat's row, created the way the history writer does before its first message.
    static BackendResult<QJsonArray> ensureChatRow(BackendClient& client, const QString& chatId,
                                                   const QString& title) {
        BackendQuery query = client.from(QStringLiteral("chat_sessions"));
        // With ignoreDuplicates a chat id that is already stored keeps its row. Saving the chat
        // first as "Trip to Rome" and then as "Renamed" succeeds both times and leaves the title
        // "Trip to Rome".
        query.upsert(QJsonObject{{"id", chatId}, {"user_id", userIdOf(client)}, {"title", title}},
                     UpsertResolution::ignoreDuplicates);
        return awaitTask(query.execute());
    }

    // A message stored as the live history writer stores it, answered with the row the server filled.
    static BackendResult<QJsonObject> storeChatMessage(BackendClient& client, const QString& chatId,
                                                       const QString& role, const QString& content) {
        BackendQuery query = client.from(QStringLiteral("chat_messages"));
        // The id, the creation time and the status are left out on purpose, because the server
        // fills them. select() asks for the stored row in the answer, which is how callers learn
        // the message's id.
        query
            .insert(QJsonObject{{"session_id", chatId},
                                {"user_id", userIdOf(client)},
                                {"role", role},
                                {"content", content},
                                {"system_prompt", "Answer briefly."},
                                {"model_id", "openai/gpt-4o"},
                                {"model_name", "GPT-4o"},
                                {"model_provider", "openai"},
                                {"metadata", QJsonObject{{"temperature", 0.7}}},
                                {"enhancement_config", QJsonValue::Null},
                                {"is_enhanced", false}})
            .select();
        // An insert answers with an array of rows; single() reads it as the one object and would
        // report an error for any other number of rows.
        return awaitTask(query.single());
    }

    // An attachment row as the uploader records it before the bytes go up; answers the row's id.
    static BackendResult<QJsonObject> recordAttachment(BackendClient& client, const QString& messageId,
                                                       const QString& storagePath) {
        BackendQuery query = client.from(QStringLiteral("chat_attachments"));
        // The row starts as "uploading" and names no bucket, so the stored bucket is the table's
        // own default. Selecting just the id keeps the answer to that one key, which the history
        // test checks.
        query
            .insert(QJsonObject{{"message_id", messageId},
                                {"user_id", userIdOf(client)},
                                {"file_name", "photo.png"},
                                {"file_type", ".png"},
                                {"mime_type", "image/png"},
                                {"file_size", 3},
                                {"storage_path", storagePath},
                                {"attachment_type", "image"},
                                {"source", "user_upload"},
                                {"metadata", QJsonObject{}},
                                {"upload_status", "uploading"}})
            .select(QStringLiteral("id"));
        return awaitTask(query.single());
    }

    // Ada's chat with one message carrying one attachment; answers the message's id.
    QString seedAdasChat() {
        // EXPECT is used here because gtest's ASSERT macros return without a value, which a
        // function returning a QString does not allow. Callers assert on the returned id instead.
        EXPECT_TRUE(ensureChatRow(ada, kRoundTripChatId, QStringLiteral("Ada's chat")).isOk());
        const BackendResult<QJsonObject> message =
            storeChatMessage(ada, kRoundTripChatId, QStringLiteral("user"), QStringLiteral("Hello"));
        // Without a message there is no id to attach to, so the helper stops and answers an empty
        // string. A failed attachment further down is recorded as a failure but still answers the
        // message's id.
        if (!message.isOk()) {
            ADD_FAILURE() << describeBackendError(message.error());
            return {};
        }
        const QString messageId = message.value().value(u"id").toString();
        // The path has the form user id, message id, file name, with the owner's id as the first
        // folder. Just the database row is written; no bytes go to storage.
        EXPECT_TRUE(
            recordAttachment(ada, messageId, adaId + u'/' + messageId + QStringLiteral("/1_photo.png"))
                .isOk());
        return messageId;
    }

    // Three outcomes stay apart: an error, a successful read with no row, and a successful read
    // with the row. The user filter comes on top of the backend's own policies, so a foreign chat
    // is read as no row.
    static BackendResult<std::optional<QJsonObject>> readChatRow(BackendClient& client,
                                                                 const QString& chatId) {
        BackendQuery query = client.from(QStringLiteral("chat_sessions"));
        query.select().eq(QStringLiteral("id"), chatId).eq(QStringLiteral("user_id"), userIdOf(client));
        return awaitTask(query.maybeSingle());
    }

public:
    // Public, so a table of cases can name the clients.
    LocalBackend backend;
    const QString adaId = QString::fromLatin1(LocalBackend::kAdaId);
    const QString benId = QString::fromLatin1(LocalBackend::kBenId);
    // The clients must stay declared after the backend. Their initializers read its address and
    // key, and members are destroyed in reverse order, so the clients go away while the backend is
    // still there.
    BackendClient ada{roundTripConfig()};
    BackendClient ben{roundTripConfig()};
    // This client is not passed to signInAs, so it has the backend's anonymous key and no user
    // session. It stands for a visitor who has not signed in.
    BackendClient signedOut{roundTripConfig()};
};

// Sign-in ---------------------------------------------------------------------------------------------

TEST_F(BackendRoundTripTest, SignsInRefreshesWithRotationAndSignsOut) {
    // The test uses a client of its own because the fixture's clients have already signed in. Here
    // the listener is attached before anything happens, so the whole sequence of events can be
    // compared.
    BackendClient client{roundTripConfig()};
    QList<AuthChangeEvent> events;
    // Declared after the event list, so it is destroyed first, while the list that the listener
    // appends to still exists.
    QObject listenerContext;
    client.addAuthListener(&listenerContext,
                           [&events](const AuthEvent& event) { events.append(event.kind); });

    // The address the browser opens leads to the sign-in page listing the users.
    const QUrl authorize =
        client.authorizeUrl(QStringLiteral("google"), QString::fromLatin1(LocalBackend::kDefaultRedirect),
                            Pkce::challengeOf(Pkce::generateVerifier()));
    // A separate HTTP client plays the browser and knows nothing of the backend client's session.
    // The verifier behind this address is thrown away, since the test just looks at the page and
    // takes its codes from makeAuthCode.
    HttpClient browser;
    const HttpResponse page = awaitTask(browser.send(HttpRequest::get(authorize.toString())));
    ASSERT_TRUE(page.isOk()) << page.error->message.toStdString();
    EXPECT_TRUE(page.body.contains(LocalBackend::kAdaEmail));

    // A verifier that is not the challenge's is refused, and so is a code used twice.
    const QString verifier = Pkce::generateVerifier();
    // The code is bound to the challenge of this verifier. The exchange that follows sends a
    // freshly generated verifier, whose challenge differs, so the code is genuine and the proof is
    // what fails.
    const QString code = backend.makeAuthCode(adaId, Pkce::challengeOf(verifier));
    const BackendResult<BackendSession> wrongVerifier =
        awaitTask(client.exchangeCodeForSession(code, Pkce::generateVerifier()));
    ASSERT_FALSE(wrongVerifier.isOk());
    EXPECT_EQ(wrongVerifier.error().kind, BackendErrorKind::auth);
    EXPECT_EQ(wrongVerifier.error().httpStatus, 400);
    EXPECT_EQ(wrongVerifier.error().code, QStringLiteral("bad_code_verifier"));
    // Error text can end up in logs and messages, so it must not repeat the authorization code.
    EXPECT_FALSE(wrongVerifier.error().toString().contains(code));

    // A second code is made for the same verifier, so the successful exchange does not depend on
    // whether the refused one used up the first code.
    const QString secondCode = backend.makeAuthCode(adaId, Pkce::challengeOf(verifier));
    const BackendResult<BackendSession> signedIn =
        awaitTask(client.exchangeCodeForSession(secondCode, verifier));
    ASSERT_TRUE(signedIn.isOk()) << describeBackendError(signedIn.error());
    ASSERT_TRUE(client.currentSession().has_value());
    EXPECT_EQ(client.currentSession()->user.id, adaId);
    EXPECT_EQ(client.currentSession()->user.email, QString::fromLatin1(LocalBackend::kAdaEmail));
    // Code and verifier are the pair that has just worked, so the refusal can come from nothing
    // but the code being spent. The client stays signed in through it: the profile update below
    // runs on the session from the first exchange.
    const BackendResult<BackendSession> reused =
        awaitTask(client.exchangeCodeForSession(secondCode, verifier));
    ASSERT_FALSE(reused.isOk());
    EXPECT_EQ(reused.error().code, QStringLiteral("flow_state_not_found"));

    const BackendResult<BackendUser> renamed =
        awaitTask(client.updateUser(QJsonObject{{"full_name", "Ada Lovelace"}}));
    ASSERT_TRUE(renamed.isOk()) << describeBackendError(renamed.error());
    // The user is read from the client's own session, not from the answer, to show that updateUser
    // also brings the held session up to date.
    EXPECT_EQ(client.currentSession()->user.userMetadata.value(u"full_name").toString(),
              QStringLiteral("Ada Lovelace"));

    // A copy is needed, because the refresh replaces the client's session and the old refresh
    // token is compared and replayed afterwards.
    const BackendSession first = *client.currentSession();
    const BackendResult<BackendSession> refreshed = awaitTask(client.refreshSession());
    ASSERT_TRUE(refreshed.isOk()) << describeBackendError(refreshed.error());
    // Refresh tokens rotate: each refresh hands out a new one and spends the one it was given.
    EXPECT_NE(refreshed.value().refreshToken, first.refreshToken);
    // Asks the server with the new access token, so the rename is shown to be stored there and not
    // just held in the client.
    const BackendResult<BackendUser> user = awaitTask(client.getUser());
    ASSERT_TRUE(user.isOk()) << describeBackendError(user.error());
    EXPECT_EQ(user.value().id, adaId);
    EXPECT_EQ(user.value().userMetadata.value(u"full_name").toString(), QStringLiteral("Ada Lovelace"));

    // The spent refresh token no longer works, from any client.
    BackendClient replay{roundTripConfig()};
    replay.setSession(first);
    const BackendResult<BackendSession> spent = awaitTask(replay.refreshSession());
    ASSERT_FALSE(spent.isOk());
    EXPECT_EQ(spent.error().kind, BackendErrorKind::auth);
    EXPECT_EQ(spent.error().code, QStringLiteral("refresh_token_not_found"));
    EXPECT_FALSE(spent.error().toString().contains(first.refreshToken));

    // Signing out revokes the current refresh token too.
    const BackendSession last = *client.currentSession();
    // signOut answers an optional error, so an empty optional means success.
    EXPECT_FALSE(awaitTask(client.signOut()).has_value());
    EXPECT_FALSE(client.currentSession().has_value());
    // This token came from the last refresh and has not been spent, so its refusal shows that
    // signing out revoked it on the server.
    replay.setSession(last);
    const BackendResult<BackendSession> revoked = awaitTask(replay.refreshSession());
    ASSERT_FALSE(revoked.isOk());
    EXPECT_EQ(revoked.error().code, QStringLiteral("refresh_token_not_found"));

    // Lets pending events run before the list is compared, so that a late or surplus notification
    // would be caught as well.
    settleEvents();
    // The list is exact. initialSession comes first although nobody is signed in yet, and the two
    // refused exchanges and getUser add nothing. The replay client's calls do not appear, because
    // the listener belongs to the other client.
    EXPECT_EQ(events, (QList<AuthChangeEvent>{AuthChangeEvent::initialSession, AuthChangeEvent::signedIn,
                                              AuthChangeEvent::userUpdated, AuthChangeEvent::tokenRefreshed,
                                              AuthChangeEvent::signedOut}));
}

// The chat history's rows -----------------------------------------------------------------------------

TEST_F(BackendRoundTripTest, StoresAndReadsAChatTheWayTheHistoryServicesDo) {
    ASSERT_TRUE(ensureChatRow(ada, kRoundTripChatId, QStringLiteral("Trip to Rome")).isOk());
    // A second save of the same chat leaves its row as it is.
    const BackendResult<QJsonArray> again = ensureChatRow(ada, kRoundTripChatId, QStringLiteral("Renamed"));
    ASSERT_TRUE(again.isOk()) << describeBackendError(again.error());

    const BackendResult<QJsonObject> question =
        storeChatMessage(ada, kRoundTripChatId, QStringLiteral("user"), QStringLiteral("Where to eat?"));
    ASSERT_TRUE(question.isOk()) << describeBackendError(question.error());
    const CloudChatMessage stored = CloudChatMessage::fromJson(question.value());
    EXPECT_FALSE(stored.id.isEmpty());
    EXPECT_EQ(stored.userId, adaId);
    EXPECT_EQ(stored.status, QStringLiteral("completed"));
    EXPECT_EQ(stored.modelProvider, QStringLiteral("openai"));
    // Compared exactly and not within a tolerance: 0.7 has to come back through JSON and the
    // database as the same double.
    EXPECT_EQ(stored.metadata.value(u"temperature").toDouble(), 0.7);
    // The creation time is set by the server, so it is checked against the local clock. The
    // absolute difference allows either clock to be ahead, by less than five minutes.
    EXPECT_LT(std::chrono::abs(Timestamp::fromDateTime(QDateTime::currentDateTimeUtc()) - stored.createdAt),
              5min);

    const QString storagePath = adaId + u'/' + stored.id + QStringLiteral("/1700000000000_photo.png");
    const BackendResult<QJsonObject> attachmentId = recordAttachment(ada, stored.id, storagePath);
    ASSERT_TRUE(attachmentId.isOk()) << describeBackendError(attachmentId.error());
    const QString attachment = attachmentId.value().value(u"id").toString();
    EXPECT_FALSE(attachment.isEmpty());
    // The helper selected just the id, so no other column may come back.
    EXPECT_EQ(attachmentId.value().keys(), QStringList{QStringLiteral("id")});

    const BackendResult<QJsonObject> answer =
        storeChatMessage(ada, kRoundTripChatId, QStringLiteral("assistant"), QStringLiteral("Trastevere."));
    ASSERT_TRUE(answer.isOk()) << describeBackendError(answer.error());

    // Every stored message counts towards its chat.
    BackendQuery countQuery = ada.from(QStringLiteral("chat_sessions"));
    countQuery.select(QStringLiteral("message_count")).eq(QStringLiteral("id"), kRoundTripChatId);
    const BackendResult<QJsonObject> counted = awaitTask(countQuery.single());
    ASSERT_TRUE(counted.isOk()) << describeBackendError(counted.error());
    // No call in this test sends message_count. Two stored messages, the question and the answer,
    // give 2 because the backend keeps the count itself.
    EXPECT_EQ(counted.value(), (QJsonObject{{"message_count", 2}}));

    // The 250 milliseconds are there to show that fractions of a second survive writing and
    // reading; the chat row read below must give exactly this time.
    const Timestamp activity = *Timestamp::parseIso8601(u"2026-05-04T03:02:01.250Z");
    BackendQuery touch = ada.from(QStringLiteral("chat_sessions"));
    touch.update(QJsonObject{{"last_message_at", activity.toIso8601()}})
        .eq(QStringLiteral("id"), kRoundTripChatId);
    const BackendResult<QJsonArray> touched = awaitTask(touch.execute());
    ASSERT_TRUE(touched.isOk()) << describeBackendError(touched.error());
    // The update does not ask for rows with select(), so the answer is empty although a row was
    // changed. That it was changed shows later, where lastMessageAt equals this time.
    EXPECT_TRUE(touched.value().isEmpty());

    BackendQuery complete = ada.from(QStringLiteral("chat_attachments"));
    // Sends two columns and leaves the rest alone; the storage path recorded with the insert is
    // checked again below to have stayed.
    complete
        .update(QJsonObject{{"upload_status", "completed"}, {"thumbnail_path", adaId + "/thumbnails/t.png"}})
        .eq(QStringLiteral("id"), attachment);
    ASSERT_TRUE(awaitTask(complete.execute()).isOk());
    BackendQuery attachmentQuery = ada.from(QStringLiteral("chat_attachments"));
    attachmentQuery.select().eq(QStringLiteral("id"), attachment);
    const BackendResult<QJsonObject> attachmentRow = awaitTask(attachmentQuery.single());
    ASSERT_TRUE(attachmentRow.isOk()) << describeBackendError(attachmentRow.error());
    const CloudAttachment uploaded = CloudAttachment::fromJson(attachmentRow.value());
    EXPECT_EQ(uploaded.uploadStatus, UploadStatus::completed);
    EXPECT_EQ(uploaded.attachmentType, Cloud::AttachmentType::image);
    EXPECT_EQ(uploaded.source, AttachmentSource::userUpload);
    EXPECT_EQ(uploaded.storagePath, storagePath);
    // The insert did not name a bucket, so this value comes from the database.
    EXPECT_EQ(uploaded.storageBucket, QStringLiteral("chat-attachments"));
    EXPECT_EQ(uploaded.thumbnailPath, adaId + QStringLiteral("/thumbnails/t.png"));

    // The chat's row, as the history list and the chat view read it.
    const BackendResult<std::optional<QJsonObject>> chat = readChatRow(ada, kRoundTripChatId);
    ASSERT_TRUE(chat.isOk()) << describeBackendError(chat.error());
    ASSERT_TRUE(chat.value().has_value());
    const CloudChatSession session = CloudChatSession::fromJson(*chat.value());
    EXPECT_EQ(session.title, QStringLiteral("Trip to Rome"));
    EXPECT_EQ(session.messageCount, 2);
    EXPECT_EQ(session.lastMessageAt, activity);
    // An id that does not exist is a successful read without a value, not an error. Callers have
    // to test both isOk() and has_value().
    const BackendResult<std::optional<QJsonObject>> missing =
        readChatRow(ada, QStringLiteral("no-such-chat"));
    ASSERT_TRUE(missing.isOk()) << describeBackendError(missing.error());
    EXPECT_FALSE(missing.value().has_value());

    BackendQuery sessionList = ada.from(QStringLiteral("chat_sessions"));
    // Both ends of range() are inclusive, so 0 to 99 asks for up to 100 chats. Chats without a
    // last message time sort after the others.
    sessionList.select()
        .eq(QStringLiteral("user_id"), adaId)
        .orderDescendingNullsLast(QStringLiteral("last_message_at"))
        .range(0, 99);
    const BackendResult<QJsonArray> sessions = awaitTask(sessionList.execute());
    ASSERT_TRUE(sessions.isOk()) << describeBackendError(sessions.error());
    ASSERT_EQ(sessions.value().size(), 1);
    // The list and the single read must give the same session, field by field, so a chat looks the
    // same from either.
    EXPECT_EQ(CloudChatSession::fromJson(sessions.value().first().toObject()), session);

    // Messages newest first, with their attachment rows embedded.
    struct MessagePageCase {
        const char* name;
        qint64 limit;
        QStringList contents;
        // One number for each entry of contents, in the same order.
        QList<int> attachmentCounts;
    };
    // A limit of 1 becomes range(0, 0) and gives just the answer, which has no attachment. A limit
    // of 50 becomes range(0, 49) and gives the answer and then the question, with 0 and 1
    // attachments.
    const QList<MessagePageCase> pages{
        {"newest_only", 1, {QStringLiteral("Trastevere.")}, {0}},
        {"whole_chat", 50, {QStringLiteral("Trastevere."), QStringLiteral("Where to eat?")}, {0, 1}},
    };
    for (const MessagePageCase& page : pages) {
        SCOPED_TRACE(page.name);
        BackendQuery messageQuery = ada.from(QStringLiteral("chat_messages"));
        // The part before the colon is the name under which the related rows are returned.
        // CloudChatMessage reads them as its attachments, and a message that has none still comes
        // back, with an empty list.
        messageQuery.select(QStringLiteral("*, attachments:chat_attachments(*)"))
            .eq(QStringLiteral("session_id"), kRoundTripChatId)
            .eq(QStringLiteral("user_id"), adaId)
            .orderDescendingNullsLast(QStringLiteral("created_at"))
            .range(0, page.limit - 1);
        const BackendResult<QJsonArray> rows = awaitTask(messageQuery.execute());
        // An ASSERT inside the loop ends the whole test, not just this case; the trace set above
        // names the case it stopped at.
        ASSERT_TRUE(rows.isOk()) << describeBackendError(rows.error());
        QStringList contents;
        QList<int> attachmentCounts;
        for (const QJsonValue& row : rows.value()) {
            const CloudChatMessage message = CloudChatMessage::fromJson(row.toObject());
            contents.append(message.content);
            attachmentCounts.append(int(message.attachments.size()));
            for (const QJsonObject& embedded : message.attachments) {
                // An embedded attachment row has to carry the same values as the row read directly
                // from its own table, since both are turned into the same type.
                EXPECT_EQ(CloudAttachment::fromJson(embedded), uploaded);
            }
        }
        EXPECT_EQ(contents, page.contents);
        EXPECT_EQ(attachmentCounts, page.attachmentCounts);
    }

    struct MessageCountCase {
        const char* name;
        QString role;
        qint64 expected;
    };
    // One answer was stored and no system message. Counting nothing is a successful 0, not an
    // error.
    const QList<MessageCountCase> counts{{"answers", QStringLiteral("assistant"), 1},
                                         {"system_messages", QStringLiteral("system"), 0}};
    for (const MessageCountCase& count : counts) {
        SCOPED_TRACE(count.name);
        BackendQuery countMessages = ada.from(QStringLiteral("chat_messages"));
        countMessages.select(QStringLiteral("id"))
            .eq(QStringLiteral("session_id"), kRoundTripChatId)
            .eq(QStringLiteral("role"), count.role);
        const BackendResult<qint64> total = awaitTask(countMessages.count());
        ASSERT_TRUE(total.isOk()) << describeBackendError(total.error());
        EXPECT_EQ(total.value(), count.expected);
    }

    // The attachments of a set of messages, then the chat deleted with everything under it.
    BackendQuery ofMessages = ada.from(QStringLiteral("chat_attachments"));
    // Both message ids are passed although just the question has an attachment. One row coming
    // back shows that an id without matches is simply skipped.
    ofMessages.select()
        .eq(QStringLiteral("user_id"), adaId)
        .in(QStringLiteral("message_id"), {stored.id, answer.value().value(u"id").toString()});
    const BackendResult<QJsonArray> attachmentRows = awaitTask(ofMessages.execute());
    ASSERT_TRUE(attachmentRows.isOk()) << describeBackendError(attachmentRows.error());
    ASSERT_EQ(attachmentRows.value().size(), 1);
    EXPECT_EQ(CloudAttachment::fromJson(attachmentRows.value().first().toObject()), uploaded);

    BackendQuery deleteChat = ada.from(QStringLiteral("chat_sessions"));
    deleteChat.remove().eq(QStringLiteral("id"), kRoundTripChatId).eq(QStringLiteral("user_id"), adaId);
    ASSERT_TRUE(awaitTask(deleteChat.execute()).isOk());
    // Asked of the backend directly and across the whole tables, not through Ada's client. The
    // test deleted just the chat's row, so both zeros show that its messages and their attachments
    // went with it.
    EXPECT_EQ(
        backend.selectRows(QStringLiteral("select (select count(*) from public.chat_messages) as messages, "
                                          "(select count(*) from public.chat_attachments) as attachments")),
        (QJsonArray{QJsonObject{{"messages", 0}, {"attachments", 0}}}));
}

// Covers the two ways of reading one row. No row: single() fails and maybeSingle() succeeds
// without a value. One row: both succeed. Two rows: both fail, so a duplicate is not silently
// reduced to its first row.
TEST_F(BackendRoundTripTest, SingleReadsTellNoneOneAndSeveralRowsApart) {
    ASSERT_FALSE(seedAdasChat().isEmpty());
    ASSERT_TRUE(
        storeChatMessage(ada, kRoundTripChatId, QStringLiteral("assistant"), QStringLiteral("Hi")).isOk());
    struct SingleReadCase {
        const char* name;
        QString role;
        int rows;
    };
    // The chat holds one user message and one assistant message. Filtering by "system" therefore
    // finds none and by "user" finds one, while the empty role leaves the filter out and finds
    // both.
    const QList<SingleReadCase> cases{{"no_row", QStringLiteral("system"), 0},
                                      {"one_row", QStringLiteral("user"), 1},
                                      {"two_rows", QString(), 2}};
    for (const SingleReadCase& read : cases) {
        SCOPED_TRACE(read.name);
        BackendQuery query = ada.from(QStringLiteral("chat_messages"));
        query.select().eq(QStringLiteral("session_id"), kRoundTripChatId);
        if (!read.role.isEmpty()) {
            query.eq(QStringLiteral("role"), read.role);
        }

        // The same query object is sent twice, so reading with single() must leave it unchanged
        // for maybeSingle().
        const BackendResult<QJsonObject> single = awaitTask(query.single());
        const BackendResult<std::optional<QJsonObject>> maybe = awaitTask(query.maybeSingle());

        EXPECT_EQ(single.isOk(), read.rows == 1);
        if (!single.isOk()) {
            EXPECT_EQ(single.error().kind, BackendErrorKind::database);
            // HTTP 406 with PGRST116 is how PostgREST answers when a single object was asked for
            // and the number of rows is not one.
            EXPECT_EQ(single.error().httpStatus, 406);
            EXPECT_EQ(single.error().code, QStringLiteral("PGRST116"));
        }
        EXPECT_EQ(maybe.isOk(), read.rows < 2);
        if (maybe.isOk()) {
            EXPECT_EQ(maybe.value().has_value(), read.rows == 1);
        } else {
            EXPECT_EQ(maybe.error().code, QStringLiteral("PGRST116"));
        }
    }
}

TEST_F(BackendRoundTripTest, UpsertsMergeIntoTheStoredRowColumnByColumn) {
    // The active chat: the second upsert replaces the first.
    for (const QString& chatId : {QStringLiteral("chat-1"), QStringLiteral("chat-2")}) {
        BackendQuery state = ada.from(QStringLiteral("user_session_state"));
        // No resolution is given, so the default applies, which merges into the stored row. That
        // is the opposite of ensureChatRow, where the stored row wins.
        state.upsert(QJsonObject{
            {"user_id", adaId},
            {"active_chat_id", chatId},
            {"updated_at", Timestamp::fromDateTime(QDateTime::currentDateTimeUtc()).toIso8601()}});
        const BackendResult<QJsonArray> stored = awaitTask(state.execute());
        ASSERT_TRUE(stored.isOk()) << describeBackendError(stored.error());
    }
    BackendQuery readState = ada.from(QStringLiteral("user_session_state"));
    // Read without a filter on the user, so a second row left by the two upserts would show in the
    // result. Exactly one row with "chat-2" means that the second upsert replaced the first.
    readState.select(QStringLiteral("active_chat_id"));
    const BackendResult<QJsonArray> state = awaitTask(readState.execute());
    ASSERT_TRUE(state.isOk()) << describeBackendError(state.error());
    EXPECT_EQ(state.value(), (QJsonArray{QJsonObject{{"active_chat_id", "chat-2"}}}));

    // The profile: a column left out of a later upsert keeps its value.
    const QList<QJsonObject> profileSaves{
        {{"id", adaId}, {"updated_at", "2026-01-01T00:00:00Z"}, {"full_name", "Ada"}},
        {{"id", adaId}, {"updated_at", "2026-01-02T00:00:00Z"}, {"avatar_url", "https://example.test/a.png"}},
    };
    // The first save sets full_name and the second sets avatar_url without mentioning full_name.
    // If an upsert replaced the whole row, the name "Ada" would be lost.
    for (const QJsonObject& save : profileSaves) {
        BackendQuery profile = ada.from(QStringLiteral("profiles"));
        profile.upsert(save);
        const BackendResult<QJsonArray> stored = awaitTask(profile.execute());
        ASSERT_TRUE(stored.isOk()) << describeBackendError(stored.error());
    }
    BackendQuery readProfile = ada.from(QStringLiteral("profiles"));
    readProfile.select(QStringLiteral("full_name, avatar_url")).eq(QStringLiteral("id"), adaId);
    const BackendResult<QJsonObject> profile = awaitTask(readProfile.single());
    ASSERT_TRUE(profile.isOk()) << describeBackendError(profile.error());
    EXPECT_EQ(profile.value(),
              (QJsonObject{{"full_name", "Ada"}, {"avatar_url", "https://example.test/a.png"}}));
}

// The call goes through the app's static service, so the test has to install a client first. It
// uses the signed-out one, which shows that the catalogue can be read without an account.
TEST_F(BackendRoundTripTest, FetchPromptsReadsTheSeededCatalogueForUsersNewestFirst) {
    // The rows are inserted neither in date order nor in the reverse. Linter, the newest, is for
    // developers and has to be dropped, which leaves Chef from February before Poet from January.
    backend.executeSql(
        QStringLiteral("insert into public.prompts (act, prompt, for_devs, created_at) values "
                       "('Poet', 'Rhyme', false, '2026-01-01T00:00:00Z'), "
                       "('Linter', 'Lint', true, '2026-03-01T00:00:00Z'), "
                       "('Chef', 'Cook', false, '2026-02-01T00:00:00Z')"));
    // The service keeps pointing at this fixture member until the fixture's destructor clears it.
    SupabaseService::setClient(&signedOut);

    // The outcome holds either the value or the error text, so a failing task can be reported by
    // the assertion below.
    const TaskOutcome<QList<PromptModel>> prompts = outcomeOf(SupabaseService::fetchPrompts());

    ASSERT_TRUE(prompts.value.has_value()) << prompts.errorText().toStdString();
    QStringList acts;
    for (const PromptModel& prompt : *prompts.value) {
        acts.append(prompt.act);
        EXPECT_FALSE(prompt.forDevs);
    }
    EXPECT_EQ(acts, (QStringList{QStringLiteral("Chef"), QStringLiteral("Poet")}));
    EXPECT_EQ(prompts.value->first().createdAt, Timestamp::parseIso8601(u"2026-02-01T00:00:00Z"));
}

// Row-level security ----------------------------------------------------------------------------------

// A call of another user, or of nobody, on Ada's chat: it reaches no row, or it is refused.
struct ForeignChatCase {
    const char* name;
    // The case tables are built before any fixture exists, so a case cannot hold a client itself.
    // It holds a pointer to a member, which the test applies to its own fixture; for this the
    // clients have to be public.
    BackendClient BackendRoundTripTest::*caller;
    // The message id is passed in when the test runs, because the server assigns it while Ada's
    // chat is being seeded.
    std::function<BackendResult<QJsonArray>(BackendClient&, const QString& messageId)> call;
    /// 0 when the call goes through reaching no row.
    int refusedStatus;
};

// Joins the fixture with the parameter, so that each case gets its own backend, clients and
// freshly seeded chat.
class BackendRoundTripPolicyTest : public BackendRoundTripTest,
                                   public ::testing::WithParamInterface<ForeignChatCase> {};

// Seeds Ada's chat, runs the one foreign call, checks how it was answered, and then reads the chat
// again as Ada. The second half runs for refused calls and for calls that went through, since an
// answer alone does not show that nothing was changed.
TEST_P(BackendRoundTripPolicyTest, AnotherUserNeitherSeesNorChangesAdasChat) {
    const QString messageId = seedAdasChat();
    ASSERT_FALSE(messageId.isEmpty());

    const BackendResult<QJsonArray> result = GetParam().call(this->*GetParam().caller, messageId);

    // Row-level security hides rows when reading, changing or deleting, so such a call succeeds
    // and reaches nothing. The empty array counts as proof because these queries ask for the
    // affected rows; a plain update answers empty even when it changes something.
    if (GetParam().refusedStatus == 0) {
        ASSERT_TRUE(result.isOk()) << describeBackendError(result.error());
        EXPECT_TRUE(result.value().isEmpty());
    } else {
        // Writing a row that the policies forbid is an error, and so is reading without the right
        // to the table. Both carry PostgreSQL's code 42501, for insufficient privilege.
        ASSERT_FALSE(result.isOk());
        EXPECT_EQ(result.error().kind, BackendErrorKind::database);
        EXPECT_EQ(result.error().httpStatus, GetParam().refusedStatus);
        EXPECT_EQ(result.error().code, QStringLiteral("42501")) << describeBackendError(result.error());
    }
    // Read with Ada's own session, for which the chat must still be there with its title, its
    // single message and its single attachment.
    const BackendResult<std::optional<QJsonObject>> chat = readChatRow(ada, kRoundTripChatId);
    ASSERT_TRUE(chat.isOk() && chat.value().has_value());
    const CloudChatSession session = CloudChatSession::fromJson(*chat.value());
    EXPECT_EQ(session.title, QStringLiteral("Ada's chat"));
    EXPECT_EQ(session.messageCount, 1);
    BackendQuery attachments = ada.from(QStringLiteral("chat_attachments"));
    attachments.select().eq(QStringLiteral("message_id"), messageId);
    const BackendResult<qint64> attachmentCount = awaitTask(attachments.count());
    ASSERT_TRUE(attachmentCount.isOk());
    EXPECT_EQ(attachmentCount.value(), 1);
}

// Waits for the answer here, so the query, a local variable of the calling lambda, outlives its
// own execution.
BackendResult<QJsonArray> runForeignQuery(const BackendQuery& query) {
    return awaitTask(query.execute());
}

// Used with both author ids. Under his own id Ben writes into a chat that is not his, and under
// Ada's id he claims to be her; the backend has to refuse each of them.
BackendResult<QJsonArray> addMessageToAdasChat(BackendClient& client, const char* authorId) {
    BackendQuery query = client.from(QStringLiteral("chat_messages"));
    query
        .insert(QJsonObject{{"session_id", kRoundTripChatId},
                            {"user_id", authorId},
                            {"role", "user"},
                            {"content", "mine now"}})
        .select();
    return runForeignQuery(query);
}

// Ben's reads, update and deletes expect 0, that is success without rows, while his inserts and
// his upsert expect 403. The signed-out read expects 401 and not an empty list, because a caller
// without a session is refused outright.
INSTANTIATE_TEST_SUITE_P(
    Policies, BackendRoundTripPolicyTest,
    ::testing::Values(ForeignChatCase{"reads_the_chat", &BackendRoundTripTest::ben,
                                      [](BackendClient& c, const QString&) {
                                          BackendQuery q = c.from(QStringLiteral("chat_sessions"));
                                          // The query filters by the chat's id and not by a user,
                                          // so it would match the row. The empty result therefore
                                          // comes from the backend's policies and not from the
                                          // filter.
                                          q.select().eq(QStringLiteral("id"), kRoundTripChatId);
                                          return runForeignQuery(q);
                                      },
                                      0},
                      ForeignChatCase{"reads_the_messages_with_attachments", &BackendRoundTripTest::ben,
                                      [](BackendClient& c, const QString&) {
                                          BackendQuery q = c.from(QStringLiteral("chat_messages"));
                                          // The embedded attachments are requested too, so neither
                                          // the messages nor the rows hanging from them may reach
                                          // Ben.
                                          q.select(QStringLiteral("*, attachments:chat_attachments(*)"))
                                              .eq(QStringLiteral("session_id"), kRoundTripChatId);
                                          return runForeignQuery(q);
                                      },
                                      0},
                      ForeignChatCase{"renames_the_chat", &BackendRoundTripTest::ben,
                                      [](BackendClient& c, const QString&) {
                                          BackendQuery q = c.from(QStringLiteral("chat_sessions"));
                                          // select() at the end asks for the changed rows. Without
                                          // it an update that worked would also answer with an
                                          // empty array, and the case would prove nothing.
                                          q.update(QJsonObject{{"title", "mine now"}})
                                              .eq(QStringLiteral("id"), kRoundTripChatId)
                                              .select();
                                          return runForeignQuery(q);
                                      },
                                      0},
                      ForeignChatCase{"deletes_the_chat", &BackendRoundTripTest::ben,
                                      [](BackendClient& c, const QString&) {
                                          BackendQuery q = c.from(QStringLiteral("chat_sessions"));
                                          q.remove().eq(QStringLiteral("id"), kRoundTripChatId).select();
                                          return runForeignQuery(q);
                                      },
                                      0},
                      ForeignChatCase{"deletes_the_message", &BackendRoundTripTest::ben,
                                      [](BackendClient& c, const QString& messageId) {
                                          BackendQuery q = c.from(QStringLiteral("chat_messages"));
                                          // Uses the message id handed in at run time, so the
                                          // delete names an existing row and finds nothing just
                                          // because the row is hidden from Ben.
                                          q.remove().eq(QStringLiteral("id"), messageId).select();
                                          return runForeignQuery(q);
                                      },
                                      0},
                      ForeignChatCase{"adds_a_message_of_their_own", &BackendRoundTripTest::ben,
                                      [](BackendClient& c, const QString&) {
                                          return addMessageToAdasChat(c, LocalBackend::kBenId);
                                      },
                                      403},
                      ForeignChatCase{"adds_a_message_in_adas_name", &BackendRoundTripTest::ben,
                                      [](BackendClient& c, const QString&) {
                                          return addMessageToAdasChat(c, LocalBackend::kAdaId);
                                      },
                                      403},
                      ForeignChatCase{"attaches_to_adas_message", &BackendRoundTripTest::ben,
                                      [](BackendClient& c, const QString& messageId) {
                                          BackendQuery q = c.from(QStringLiteral("chat_attachments"));
                                          // Ben gives his own id as the user, so the row is honest
                                          // about its author. It has to be refused because the
                                          // message it points to belongs to Ada.
                                          q.insert(QJsonObject{{"message_id", messageId},
                                                               {"user_id", LocalBackend::kBenId},
                                                               {"file_name", "x.png"},
                                                               {"file_type", ".png"},
                                                               {"mime_type", "image/png"},
                                                               {"file_size", 1},
                                                               {"storage_path", "x.png"},
                                                               {"attachment_type", "image"},
                                                               {"source", "user_upload"}});
                                          return runForeignQuery(q);
                                      },
                                      403},
                      ForeignChatCase{"upserts_over_the_chat", &BackendRoundTripTest::ben,
                                      [](BackendClient& c, const QString&) {
                                          BackendQuery q = c.from(QStringLiteral("chat_sessions"));
                                          // The upsert names an id that is taken, so it would turn
                                          // into a change of Ada's row. It must fail with 403 and
                                          // not quietly do nothing, and the check afterwards
                                          // confirms that the title is still hers.
                                          q.upsert(QJsonObject{{"id", kRoundTripChatId},
                                                               {"user_id", LocalBackend::kBenId},
                                                               {"title", "taken"}});
                                          return runForeignQuery(q);
                                      },
                                      403},
                      ForeignChatCase{"signed_out_reads_the_chat", &BackendRoundTripTest::signedOut,
                                      [](BackendClient& c, const QString&) {
                                          BackendQuery q = c.from(QStringLiteral("chat_sessions"));
                                          q.select().eq(QStringLiteral("id"), kRoundTripChatId);
                                          return runForeignQuery(q);
                                      },
                                      401}),
    [](const auto& info) { return std::string(info.param.name); });

// Storage and the account deletion --------------------------------------------------------------------

TEST_F(BackendRoundTripTest, StoresServesAndRemovesAnAttachmentUnderItsOwnersFolder) {
    const QString bucket = QStringLiteral("chat-attachments");
    // Spaces, parentheses and an ampersand need care in a URL. The path has to survive being put
    // into an address and being read back out of it. Its first folder is the owner's id, which the
    // storage rules go by.
    const QString path = adaId + QStringLiteral("/m-1/1700000000000_my photo (1) & co.png");
    // The length is given explicitly: 8 bytes of PNG signature and 6 of "-bytes" make 14. The
    // first byte is not valid UTF-8 on its own, so any detour through text would damage the
    // content and be noticed.
    const QByteArray bytes("\x89PNG\r\n\x1a\n-bytes", 14);

    const BackendResult<QString> key =
        awaitTask(ada.uploadObject(bucket, path, bytes, QStringLiteral("image/png")));
    ASSERT_TRUE(key.isOk()) << describeBackendError(key.error());
    // The returned key starts with the bucket, while the stored object's name in the next check is
    // the path alone.
    EXPECT_EQ(key.value(), bucket + u'/' + path);
    EXPECT_EQ(backend.selectRows(QStringLiteral("select name from storage.objects")),
              (QJsonArray{QJsonObject{{"name", path}}}));

    // The bucket is private: the public address older messages hold serves nobody, as the hosted storage
    // answers it, while the object it names is read with the owner's session.
    HttpClient browser;
    const QString oldPublicUrl = ada.publicObjectUrl(bucket, path);
    const HttpResponse refusedPublicly = awaitTask(browser.send(HttpRequest::get(oldPublicUrl)));
    // The HTTP status is 400 while the body speaks of 404, so a reader of such an answer has to
    // look into the body to learn the real reason.
    EXPECT_EQ(refusedPublicly.status, 400);
    EXPECT_EQ(QJsonDocument::fromJson(refusedPublicly.body).object(),
              (QJsonObject{{"statusCode", "404"}, {"error", "not_found"}, {"message", "Bucket not found"}}));
    // Old messages hold public addresses that are no longer served. Taking the bucket and path
    // back out of the address lets the client fetch the object with its session; the authenticated
    // address must lead to the same pair.
    const std::optional<StorageObject> named = ada.storageObjectAt(QUrl(oldPublicUrl));
    ASSERT_EQ(named, (StorageObject{bucket, path}));
    EXPECT_EQ(ada.storageObjectAt(QUrl(ada.authenticatedObjectUrl(bucket, path))), named);
    const BackendResult<QByteArray> owners = awaitTask(ada.downloadObject(named->bucket, named->path));
    ASSERT_TRUE(owners.isOk()) << describeBackendError(owners.error());
    EXPECT_EQ(owners.value(), bytes);
    // Ben has a session and the other client has none, yet both get 404. The answer does not tell
    // a stranger whether the object exists, and a signed link is refused in the same way.
    for (BackendClient* stranger : {&ben, &signedOut}) {
        const BackendResult<QByteArray> refused = awaitTask(stranger->downloadObject(bucket, path));
        ASSERT_FALSE(refused.isOk());
        EXPECT_EQ(refused.error().kind, BackendErrorKind::storage);
        EXPECT_EQ(refused.error().status(), 404);
        const BackendResult<QUrl> notSigned = awaitTask(stranger->createSignedUrl(bucket, path, 60s));
        ASSERT_FALSE(notSigned.isOk());
        EXPECT_EQ(notSigned.error().status(), 404);
    }
    // A signed link serves the object to a loader without credentials.
    const BackendResult<QUrl> link = awaitTask(ada.createSignedUrl(bucket, path, 60s));
    ASSERT_TRUE(link.isOk()) << describeBackendError(link.error());
    const HttpResponse served = awaitTask(browser.send(HttpRequest::get(link.value().toString())));
    ASSERT_TRUE(served.isOk()) << served.error->message.toStdString();
    EXPECT_EQ(served.body, bytes);
    // The content type given with the upload is stored with the object and returned with it.
    EXPECT_EQ(served.headers.value("Content-Type"), QByteArray("image/png"));

    // Refusals: the same path again, and a folder of another user, either way round.
    struct UploadRefusalCase {
        const char* name;
        // A plain pointer is enough here, unlike in the parameterized tables, because this list is
        // built inside the test while the fixture exists.
        BackendClient* client;
        QString path;
        int status;
        QString code;
    };
    // Just the first case repeats an existing path. The others use paths that are free, such as
    // the one ending in ".copy", so that their 403 comes from the folder's owner and not from a
    // duplicate.
    const QList<UploadRefusalCase> refusals{
        {"duplicate", &ada, path, 409, QStringLiteral("Duplicate")},
        {"into_adas_folder", &ben, path + QStringLiteral(".copy"), 403, QStringLiteral("Unauthorized")},
        {"into_bens_folder", &ada, benId + QStringLiteral("/m-2/1_b.png"), 403,
         QStringLiteral("Unauthorized")},
        {"signed_out", &signedOut, adaId + QStringLiteral("/m-3/1_c.png"), 403,
         QStringLiteral("Unauthorized")},
    };
    for (const UploadRefusalCase& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        const BackendResult<QString> refused = awaitTask(
            refusal.client->uploadObject(bucket, refusal.path, "other", QStringLiteral("image/png")));
        ASSERT_FALSE(refused.isOk());
        EXPECT_EQ(refused.error().kind, BackendErrorKind::storage);
        // status() is compared and not httpStatus, since the storage service may put the object's
        // status in the body under another HTTP status.
        EXPECT_EQ(refused.error().status(), refusal.status);
        EXPECT_EQ(refused.error().code, refusal.code);
    }

    // Only the owner removes the object.
    const BackendResult<QJsonArray> notBens = awaitTask(ben.removeObjects(bucket, {path}));
    // Ben's removal is not an error; it answers with an empty list of removed objects. A caller
    // that needs to know whether something was removed has to look at the list.
    ASSERT_TRUE(notBens.isOk()) << describeBackendError(notBens.error());
    EXPECT_TRUE(notBens.value().isEmpty());
    // One removed entry here also shows that Ben's attempt left the object in place.
    const BackendResult<QJsonArray> removed = awaitTask(ada.removeObjects(bucket, {path}));
    ASSERT_TRUE(removed.isOk()) << describeBackendError(removed.error());
    ASSERT_EQ(removed.value().size(), 1);
    EXPECT_EQ(removed.value().first().toObject().value(u"name").toString(), path);
    const BackendResult<QByteArray> gone = awaitTask(ada.downloadObject(bucket, path));
    // As the hosted storage answers: HTTP 400, the object's status in the body.
    ASSERT_FALSE(gone.isOk());
    EXPECT_EQ(gone.error().httpStatus, 400);
    EXPECT_EQ(gone.error().status(), 404);
}

// Gives Ada a chat, a message, an attachment row and a stored object, then checks that deleting
// the account takes them all with the user, and that Ben's account is not touched.
TEST_F(BackendRoundTripTest, DeleteAccountRemovesTheCallerWithTheirRows) {
    ASSERT_FALSE(seedAdasChat().isEmpty());
    ASSERT_TRUE(
        awaitTask(ada.uploadObject(QStringLiteral("chat-attachments"), adaId + QStringLiteral("/m/1_a.txt"),
                                   "a", QStringLiteral("text/plain")))
            .isOk());

    // Tried before Ada's call, while her data is still there. Without a session the function has
    // no account to act on and answers 401.
    const BackendResult<FunctionResponse> anonymous =
        awaitTask(signedOut.invokeFunction(QStringLiteral("delete-account"), QJsonValue::Null, 10s));
    ASSERT_FALSE(anonymous.isOk());
    EXPECT_EQ(anonymous.error().kind, BackendErrorKind::function);
    EXPECT_EQ(anonymous.error().httpStatus, 401);

    const BackendResult<FunctionResponse> deleted =
        awaitTask(ada.invokeFunction(QStringLiteral("delete-account"), QJsonValue::Null, 10s));

    ASSERT_TRUE(deleted.isOk()) << describeBackendError(deleted.error());
    // Compares the status and the whole JSON body, so an additional field in the answer would fail
    // the test too.
    EXPECT_EQ(deleted.value(), (FunctionResponse{200, QJsonObject{{"success", true}}}));
    // One bound parameter serves all three counts, so the same statement can be run for Ada and
    // then for Ben.
    const QString remaining = QStringLiteral(
        "select (select count(*) from auth.users where id = $1::uuid) as users, "
        "(select count(*) from public.chat_sessions where user_id = $1::uuid) as chats, "
        "(select count(*) from storage.objects where owner = $1::uuid) as objects");
    EXPECT_EQ(backend.selectRows(remaining, {adaId}),
              (QJsonArray{QJsonObject{{"users", 0}, {"chats", 0}, {"objects", 0}}}));
    EXPECT_EQ(backend.selectRows(remaining, {benId}).first().toObject().value(u"users").toInteger(), 1);
    // Ada's client still holds its session after the deletion. The refresh fails because the
    // server no longer accepts it, so the app has to expect an authentication error here.
    const BackendResult<BackendSession> refreshed = awaitTask(ada.refreshSession());
    ASSERT_FALSE(refreshed.isOk());
    EXPECT_EQ(refreshed.error().kind, BackendErrorKind::auth);
}

// Failed exchanges ------------------------------------------------------------------------------------

// A fault on one route of the backend, the call that meets it and the error it comes back as.
struct RoundTripFaultCase {
    const char* name;
    QString method;
    QString pathPrefix;
    BackendFault fault;
    // Answers no value on success and the error otherwise. The test runs it twice, once with the
    // fault and once without, so a call must be repeatable.
    std::function<std::optional<BackendError>(BackendClient&)> call;
    BackendErrorKind kind;
    // The HTTP status, or 0 when no answer arrived, as with a dropped connection or a timeout.
    int status;
};

class BackendRoundTripFaultTest : public BackendRoundTripTest,
                                  public ::testing::WithParamInterface<RoundTripFaultCase> {};

// The same call is made under the fault and again after it is cleared. The second run shows that
// one failure leaves the client usable, with its session intact.
TEST_P(BackendRoundTripFaultTest, AFailedRouteComesBackAsTheErrorOfItsKindAndRecovers) {
    ASSERT_TRUE(ensureChatRow(ada, kRoundTripChatId, QStringLiteral("Chat")).isOk());
    // Set after the chat has been stored, so the preparation is not hit by it. A fault applies to
    // requests with this method whose path starts with the prefix.
    backend.setFault(GetParam().method, GetParam().pathPrefix, GetParam().fault);

    const std::optional<BackendError> error = GetParam().call(ada);

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind, GetParam().kind) << describeBackendError(*error);
    EXPECT_EQ(error->httpStatus, GetParam().status);
    backend.clearFaults();
    const std::optional<BackendError> afterwards = GetParam().call(ada);
    // The error is dereferenced just when the assertion fails, which is when there is one.
    EXPECT_FALSE(afterwards.has_value()) << describeBackendError(*afterwards);
}

// Drops the value and its type, so calls answering rows, sessions, storage keys and function
// responses can share one signature in the table.
template <typename T>
std::optional<BackendError> errorOfRoundTrip(const BackendResult<T>& result) {
    return result.isOk() ? std::nullopt : std::optional<BackendError>(result.error());
}

std::optional<BackendError> readChatsForFault(BackendClient& client) {
    BackendQuery query = client.from(QStringLiteral("chat_sessions"));
    query.select().orderDescendingNullsLast(QStringLiteral("last_message_at")).range(0, 99);
    return errorOfRoundTrip(awaitTask(query.execute()));
}

// The chat has no messages in this test. An empty list is still a success, so after the fault is
// cleared this answers no error.
std::optional<BackendError> readMessagesForFault(BackendClient& client) {
    BackendQuery query = client.from(QStringLiteral("chat_messages"));
    query.select(QStringLiteral("*, attachments:chat_attachments(*)"))
        .eq(QStringLiteral("session_id"), kRoundTripChatId);
    return errorOfRoundTrip(awaitTask(query.execute()));
}

// A 503 is reported under the service that sent it: database, auth or storage. When no answer
// arrives the kind is network or timeout and the status is 0, whichever service was called.
INSTANTIATE_TEST_SUITE_P(
    Faults, BackendRoundTripFaultTest,
    ::testing::Values(
        RoundTripFaultCase{"rest_unavailable", "GET", "/rest/v1/chat_sessions", BackendFault{.status = 503},
                           readChatsForFault, BackendErrorKind::database, 503},
        RoundTripFaultCase{"rest_connection_dropped", "GET", "/rest/v1/chat_messages",
                           BackendFault{.dropConnection = true}, readMessagesForFault,
                           BackendErrorKind::network, 0},
        RoundTripFaultCase{"token_unavailable", "POST", "/auth/v1/token", BackendFault{.status = 503},
                           [](BackendClient& c) { return errorOfRoundTrip(awaitTask(c.refreshSession())); },
                           BackendErrorKind::auth, 503},
        RoundTripFaultCase{"storage_unavailable", "POST", "/storage/v1/object", BackendFault{.status = 503},
                           [](BackendClient& c) {
                               // The current time in the file name gives each run its own path.
                               // With a fixed one, a second upload could be refused as a duplicate
                               // and look like a failed recovery.
                               return errorOfRoundTrip(awaitTask(c.uploadObject(
                                   QStringLiteral("chat-attachments"),
                                   QString::fromLatin1(LocalBackend::kAdaId) + QStringLiteral("/m/") +
                                       QString::number(QDateTime::currentMSecsSinceEpoch()) +
                                       QStringLiteral("_a.txt"),
                                   "a", QStringLiteral("text/plain"))));
                           },
                           BackendErrorKind::storage, 503},
        RoundTripFaultCase{"function_too_slow", "POST", "/functions/v1/delete-account",
                           BackendFault{.status = 503, .delay = 1500ms, .times = 1},
                           [](BackendClient& c) {
                               // The client waits 200 ms and the fault holds the answer back for
                               // 1500 ms, so the timeout comes before the 503 and decides the kind
                               // of error.
                               return errorOfRoundTrip(awaitTask(c.invokeFunction(
                                   QStringLiteral("delete-account"), QJsonValue::Null, 200ms)));
                           },
                           BackendErrorKind::timeout, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers the case in which the server has done its work but the client cannot know: the row is
// stored, the answer is lost, and the call must report a network error without sending the message
// a second time.
TEST_F(BackendRoundTripTest, AMessageStoredBeforeTheConnectionDroppedIsStoredOnce) {
    ASSERT_TRUE(ensureChatRow(ada, kRoundTripChatId, QStringLiteral("Chat")).isOk());
    // The fault applies once. If the client repeated the request by itself, the repeat would go
    // through normally and store a second "Hello", so the check at the end would find two rows and
    // a count of 2.
    backend.setFault(QStringLiteral("POST"), QStringLiteral("/rest/v1/chat_messages"),
                     BackendFault{.storeThenDrop = true, .times = 1});

    const BackendResult<QJsonObject> lost =
        storeChatMessage(ada, kRoundTripChatId, QStringLiteral("user"), QStringLiteral("Hello"));

    ASSERT_FALSE(lost.isOk());
    EXPECT_EQ(lost.error().kind, BackendErrorKind::network) << describeBackendError(lost.error());
    // Reads every message in the table together with the chat's counter. One row with a count of 1
    // shows that the message was stored and counted exactly once.
    EXPECT_EQ(
        backend.selectRows(QStringLiteral("select content, (select message_count from public.chat_sessions "
                                          "where id = $1) as counted from public.chat_messages"),
                           {kRoundTripChatId}),
        (QJsonArray{QJsonObject{{"content", "Hello"}, {"counted", 1}}}));
}

}  // namespace
