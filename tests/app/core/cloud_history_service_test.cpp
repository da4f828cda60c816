// The cloud history's writer and readers against the local backend: session rows and counts kept by
// the schema's trigger, the signed-in user on every query, refusals, and the readers' limits.

#include "core/services/cloud/cloud_history_service.h"

#include "app/core/cloud_history_fixture.h"
#include "platform/backend/backend_exception.h"
#include "support/task_outcome.h"

#include <QJsonDocument>
#include <QUrlQuery>

namespace {

// No test seeds a row for this id, so a first save has to create it.
const QString kNewChatId = QStringLiteral("chat-new");

class CloudHistoryServiceTest : public CloudHistoryFixture {};

// Two saves into one chat, with the session row read after each. The first must create the row and
// give it a title; the second may just raise the count and the activity time.
TEST_F(CloudHistoryServiceTest, FirstSaveCreatesTheChatRowAndEverySaveCountsOnce) {
    // The odd spaces are the point: the title below must read "Where to eat tonight?", trimmed at
    // both ends and with the three inner spaces made one.
    const TaskOutcome<CloudChatMessage> question = outcomeOf(
        history.saveMessage(userMessage(kNewChatId, QStringLiteral("  Where to   eat tonight?  "))));
    ASSERT_TRUE(question.value) << question.errorText().toStdString();
    EXPECT_FALSE(question.value->id.isEmpty());
    EXPECT_EQ(question.value->sessionId, kNewChatId);
    EXPECT_EQ(question.value->userId, adaId);
    EXPECT_EQ(question.value->modelProvider, QStringLiteral("openai"));
    EXPECT_EQ(question.value->systemPrompt, QStringLiteral("Answer briefly."));
    // The outer brackets keep the comma inside the braces from being taken as a separator of macro
    // arguments.
    EXPECT_EQ(question.value->metadata, (QJsonObject{{"temperature", 0.7}}));
    EXPECT_TRUE(question.value->attachments.isEmpty());

    QJsonObject row = sessionRow(kNewChatId);
    EXPECT_EQ(row.value(u"user_id").toString(), adaId);
    EXPECT_EQ(row.value(u"title").toString(), QStringLiteral("Where to eat tonight?"));
    EXPECT_EQ(row.value(u"message_count").toInteger(), 1);
    const QString firstActivity = row.value(u"last_message_at").toString();

    // Same chat, but other content, role and metadata. Were the title taken from the latest
    // message, it would now read "Trastevere."
    CloudMessageToSave answer = userMessage(kNewChatId, QStringLiteral("Trastevere."));
    answer.role = QStringLiteral("assistant");
    answer.metadata = QJsonObject{{"total_tokens", 42}};
    const TaskOutcome<CloudChatMessage> stored = outcomeOf(history.saveMessage(answer));
    ASSERT_TRUE(stored.value) << stored.errorText().toStdString();
    row = sessionRow(kNewChatId);
    EXPECT_EQ(row.value(u"title").toString(), QStringLiteral("Where to eat tonight?"));
    EXPECT_EQ(row.value(u"message_count").toInteger(), 2);
    // Equal is allowed, as nothing forces the two saves apart in time. Comparing as text works
    // because the year comes first.
    EXPECT_GE(row.value(u"last_message_at").toString(), firstActivity);

    EXPECT_TRUE(
        logged(QStringLiteral("CloudHistoryService: Saving message (role: assistant, session: chat-new)")));
    EXPECT_TRUE(
        logged(QStringLiteral("CloudHistoryService: Message saved successfully: ") + stored.value->id));
    // Nothing was attached, so nothing was queued.
    EXPECT_FALSE(logged(QStringLiteral("Queuing")));
    EXPECT_FALSE(logged(QStringLiteral("Queued upload task")));
}

// Two saves run at the same time on a chat that already has a count. If each read the count and
// wrote back its own sum, one step could be lost and the result would be 6 instead of 7.
TEST_F(CloudHistoryServiceTest, AnExistingRowKeepsItsTitleAndTwoOverlappingSavesCountTwice) {
    // The count of 5 has no messages behind it, so counting the rows anew would give 2. The
    // expected 7 shows that the stored number is raised.
    backend.executeSql(
        QStringLiteral("insert into public.chat_sessions (id, user_id, title, message_count, "
                       "updated_at, last_message_at) values ('chat-old', '%1', 'Trip to Rome', "
                       "5, '2024-01-01T00:00:00Z', '2024-01-01T00:00:00Z')")
            .arg(adaId));
    // Kept in a named variable because the coroutine reaches `this` through the lambda object,
    // which has to live until the coroutine has ended.
    const auto bothSaves = [this]() -> QCoro::Task<TaskOutcome<CloudChatMessage>> {
        // Both are on their way before either is answered.
        QCoro::Task<CloudChatMessage> first = history.saveMessage(userMessage("chat-old", "First"));
        // A QCoro task starts at the call, not at its co_await. Awaiting the first save before
        // this line would run the two in turn and test nothing about overlap.
        QCoro::Task<CloudChatMessage> second = history.saveMessage(userMessage("chat-old", "Second"));
        // A refusal becomes an outcome here instead of an exception, so the second save is awaited
        // even when the first one fails.
        const TaskOutcome<CloudChatMessage> firstOutcome = co_await settleTask(std::move(first));
        const TaskOutcome<CloudChatMessage> secondOutcome = co_await settleTask(std::move(second));
        // Passes on a failure if there was one: the first outcome when that save failed, otherwise
        // the second. A value in the result therefore means that both saves worked.
        co_return firstOutcome.value ? secondOutcome : firstOutcome;
    };
    const TaskOutcome<CloudChatMessage> saved = QCoro::waitFor(bothSaves());
    ASSERT_TRUE(saved.value) << saved.errorText().toStdString();

    const QJsonObject row = sessionRow(QStringLiteral("chat-old"));
    EXPECT_EQ(row.value(u"title").toString(), QStringLiteral("Trip to Rome"));
    EXPECT_EQ(row.value(u"message_count").toInteger(), 7);
    EXPECT_GT(row.value(u"last_message_at").toString(), QStringLiteral("2024-01-01"));
    EXPECT_GT(row.value(u"updated_at").toString(), QStringLiteral("2024-01-01"))
        << "the cloud's list sorts a continued chat by its update time";
}

// Goes through the writer and the three readers without a session. Each has to stop before any
// request is made, which the empty record at the end proves.
TEST_F(CloudHistoryServiceTest, SignedOutSendsNothing) {
    CloudHistoryService signedOutHistory{signedOut, uploader, clock};
    const TaskOutcome<CloudChatMessage> saved = outcomeOf(
        signedOutHistory.saveMessage(userMessage(kNewChatId, "Hello", {writeFile("a.pdf", "%PDF")})));
    EXPECT_EQ(saved.errorText(), QStringLiteral("Exception: User not authenticated"));
    EXPECT_TRUE(logged(
        QStringLiteral("CloudHistoryService: Failed to save message: Exception: User not authenticated")));

    // Lists and messages report the missing user as a failed task, whereas getSession() below logs
    // it and answers with no session.
    EXPECT_FALSE(outcomeOf(signedOutHistory.getSessions()).value);
    EXPECT_FALSE(outcomeOf(signedOutHistory.getMessages(kNewChatId, 100)).value);
    const TaskOutcome<std::optional<CloudChatSession>> session =
        outcomeOf(signedOutHistory.getSession(kNewChatId));
    // Two layers: the outer value says that the task ended without an exception, the inner one
    // whether a session was found.
    ASSERT_TRUE(session.value);
    EXPECT_FALSE(session.value->has_value());
    EXPECT_TRUE(logged(
        QStringLiteral("CloudHistoryService: Failed to load session: Exception: User not authenticated")));
    EXPECT_TRUE(backend.requests().isEmpty());
}

// The chat id exists but belongs to the other user. Saving into it must fail at the backend and
// change neither the session row nor the messages.
TEST_F(CloudHistoryServiceTest, AChatOfAnotherUserIsRefusedAndLeftAsItWas) {
    // Seeded by SQL, since the signed-in client could not create a row for someone else. The
    // doubled quote is how SQL writes one apostrophe.
    backend.executeSql(QStringLiteral("insert into public.chat_sessions (id, user_id, title, message_count) "
                                      "values ('chat-ben', '%1', 'Ben''s plans', 3)")
                           .arg(benId));
    const TaskOutcome<CloudChatMessage> saved =
        outcomeOf(history.saveMessage(userMessage(QStringLiteral("chat-ben"), QStringLiteral("Mine now"))));
    ASSERT_FALSE(saved.value);
    // The type behind an exception_ptr can be seen just by throwing it again. Any other type lands
    // in the last branch and fails the test.
    try {
        std::rethrow_exception(saved.error);
    } catch (const BackendException& error) {
        // The refusal must come from the database, not from a check in the app or a broken
        // connection.
        EXPECT_EQ(error.error().kind, BackendErrorKind::database);
    } catch (...) {
        ADD_FAILURE() << "not a backend refusal: " << saved.errorText().toStdString();
    }
    const QJsonObject row = sessionRow(QStringLiteral("chat-ben"));
    EXPECT_EQ(row.value(u"user_id").toString(), benId);
    EXPECT_EQ(row.value(u"title").toString(), QStringLiteral("Ben's plans"));
    EXPECT_EQ(row.value(u"message_count").toInteger(), 3);
    // Counts the messages of all users. The 3 above was seeded without messages, so zero means
    // that the refused one left nothing behind.
    EXPECT_EQ(backend.selectRows(QStringLiteral("select count(*) as n from public.chat_messages"))
                  .first()
                  .toObject()
                  .value(u"n")
                  .toInteger(),
              0);

    // Reading it back is no better: to Ada the chat does not exist.
    const TaskOutcome<std::optional<CloudChatSession>> session = outcomeOf(history.getSession("chat-ben"));
    ASSERT_TRUE(session.value);
    EXPECT_FALSE(session.value->has_value());
    EXPECT_TRUE(logged(QStringLiteral("CloudHistoryService: Session not found: chat-ben")));
    // An id that no one uses gives the same answer and the same log line, so the reader cannot
    // tell a foreign chat from a missing one.
    const TaskOutcome<std::optional<CloudChatSession>> unknown =
        outcomeOf(history.getSession("chat-nowhere"));
    ASSERT_TRUE(unknown.value);
    EXPECT_FALSE(unknown.value->has_value());
    EXPECT_TRUE(logged(QStringLiteral("CloudHistoryService: Session not found: chat-nowhere")));
}

// A message role and the source that its files must be stored with.
struct FileSourceCase {
    const char* name;
    const char* role;
    const char* source;
};

class CloudHistoryFileSourceTest : public CloudHistoryFixture,
                                   public ::testing::WithParamInterface<FileSourceCase> {};

// The source is fixed by the message's role, not by the file, so both files of a message must
// carry the same one.
TEST_P(CloudHistoryFileSourceTest, QueuesTheFilesWithTheSourceOfTheRole) {
    CloudMessageToSave message =
        userMessage(kNewChatId, QStringLiteral("Look"),
                    {writeFile("notes.pdf", "%PDF-1.4"), writeFile("song.mp3", "ID3")});
    message.role = QString::fromLatin1(GetParam().role);
    const TaskOutcome<CloudChatMessage> saved = outcomeOf(history.saveMessage(message));
    ASSERT_TRUE(saved.value) << saved.errorText().toStdString();
    // Files were passed in, yet the saved message lists none: their rows do not exist until the
    // uploader has taken its turn.
    EXPECT_TRUE(saved.value->attachments.isEmpty());
    EXPECT_TRUE(logged(QStringLiteral("CloudHistoryService: Queuing 2 attachments for background upload")));

    ASSERT_TRUE(drainUploads(2));
    const QJsonArray rows = attachmentRows();
    ASSERT_EQ(rows.size(), 2);
    for (const QJsonValue& row : rows) {
        EXPECT_EQ(row.toObject().value(u"source").toString(), QString::fromLatin1(GetParam().source));
        EXPECT_EQ(row.toObject().value(u"message_id").toString(), saved.value->id);
        EXPECT_EQ(row.toObject().value(u"upload_status").toString(), QStringLiteral("completed"));
    }
    // The queue keeps the order of the message's files, so notes.pdf is row 0 and song.mp3 row 1.
    EXPECT_EQ(rows.at(0).toObject().value(u"attachment_type").toString(), QStringLiteral("document"));
    EXPECT_EQ(rows.at(1).toObject().value(u"attachment_type").toString(), QStringLiteral("audio"));
}

// The role is compared with its case: "User" is not "user", and its files are stored as
// ai_generated just like those of the assistant.
INSTANTIATE_TEST_SUITE_P(Roles, CloudHistoryFileSourceTest,
                         ::testing::Values(FileSourceCase{"user", "user", "user_upload"},
                                           FileSourceCase{"assistant", "assistant", "ai_generated"},
                                           FileSourceCase{"capitalised_user", "User", "ai_generated"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Covers the limit and order of the message reader, then the order and owner filter of the session
// list, and last the lookup of a single chat.
TEST_F(CloudHistoryServiceTest, ReadsTheNewestMessagesAndTheSessionsNewestFirst) {
    // generate_series includes both ends, so this makes 150 messages, "message 0" to "message
    // 149", one second apart. The two ids are filled in by one arg() call, and %1 is replaced at
    // all its places.
    backend.executeSql(
        QStringLiteral("insert into public.chat_sessions (id, user_id, title, last_message_at) values "
                       "('chat-long', '%1', 'Long chat', '2025-03-01T10:00:00Z'), "
                       "('chat-short', '%1', 'Short chat', '2025-03-02T10:00:00Z'), "
                       "('chat-ben', '%2', 'Ben''s chat', '2025-03-03T10:00:00Z'); "
                       "insert into public.chat_messages (session_id, user_id, role, content, created_at) "
                       "select 'chat-long', '%1', 'user', 'message ' || n, "
                       "       timestamptz '2025-03-01T00:00:00Z' + n * interval '1 second' "
                       "from generate_series(0, 149) as n")
            .arg(adaId, benId));

    // The limit has to cut off the oldest messages: of numbers 0 to 149 the newest hundred are 149
    // down to 50.
    const TaskOutcome<QList<CloudChatMessage>> messages = outcomeOf(history.getMessages("chat-long", 100));
    ASSERT_TRUE(messages.value) << messages.errorText().toStdString();
    ASSERT_EQ(messages.value->size(), 100);
    EXPECT_EQ(messages.value->first().content, QStringLiteral("message 149"));
    EXPECT_EQ(messages.value->last().content, QStringLiteral("message 50"));
    // Strictly falling is a fair demand, because the seeded times are all different.
    for (qsizetype i = 1; i < messages.value->size(); ++i) {
        EXPECT_GT(messages.value->at(i - 1).createdAt, messages.value->at(i).createdAt);
    }
    EXPECT_TRUE(logged(QStringLiteral("CloudHistoryService: Loading messages for session: chat-long")));
    EXPECT_TRUE(logged(QStringLiteral("CloudHistoryService: Loaded 100 messages")));

    const TaskOutcome<QList<CloudChatSession>> sessions = outcomeOf(history.getSessions());
    ASSERT_TRUE(sessions.value) << sessions.errorText().toStdString();
    // Three chats were seeded. The other user's has the latest activity, so without the filter it
    // would head the list.
    ASSERT_EQ(sessions.value->size(), 2);
    // Active on 2 March, a day after chat-long, although it was inserted later and has no
    // messages.
    EXPECT_EQ(sessions.value->at(0).id, QStringLiteral("chat-short"));
    EXPECT_EQ(sessions.value->at(1).id, QStringLiteral("chat-long"));
    // The trigger counted the seeded messages.
    EXPECT_EQ(sessions.value->at(1).messageCount, 150);
    EXPECT_TRUE(logged(QStringLiteral(
        "CloudHistoryService: Loading sessions (limit: 100, offset: 0, favoritesOnly: false)")));
    EXPECT_TRUE(logged(QStringLiteral("CloudHistoryService: Loaded 2 sessions")));

    const TaskOutcome<std::optional<CloudChatSession>> session = outcomeOf(history.getSession("chat-short"));
    // Both layers are checked together, since the next line reads through both.
    ASSERT_TRUE(session.value && session.value->has_value()) << session.errorText().toStdString();
    EXPECT_EQ((*session.value)->title, QStringLiteral("Short chat"));
}

// One damaged row must not cost the user the whole list. It is skipped and named in the log, and
// the logged total counts just the sessions that could be read.
TEST_F(CloudHistoryServiceTest, AnUnreadableSessionRowIsLeftOutOfTheList) {
    // An array is valid JSON, so the database accepts it, but the app expects an object there.
    backend.executeSql(
        QStringLiteral("insert into public.chat_sessions (id, user_id, title, metadata) values "
                       "('chat-good', '%1', 'Good', '{}'), ('chat-damaged', '%1', 'Damaged', '[1, 2]')")
            .arg(adaId));
    const TaskOutcome<QList<CloudChatSession>> sessions = outcomeOf(history.getSessions());
    ASSERT_TRUE(sessions.value) << sessions.errorText().toStdString();
    ASSERT_EQ(sessions.value->size(), 1);
    EXPECT_EQ(sessions.value->first().id, QStringLiteral("chat-good"));
    EXPECT_TRUE(logged(QStringLiteral("CloudHistoryService: Skipped unreadable session chat-damaged")));
    EXPECT_TRUE(logged(QStringLiteral("CloudHistoryService: Loaded 1 sessions")));
}

// Row security is only the second line: each request names the user itself.
TEST_F(CloudHistoryServiceTest, EveryChatRequestNamesTheSignedInUser) {
    // A real picture is attached so that the upload also makes its thumbnail request, which a text
    // file would not.
    const TaskOutcome<CloudChatMessage> saved = outcomeOf(history.saveMessage(
        userMessage(kNewChatId, QStringLiteral("Hello"), {writeFile("photo.png", pngBytes(40, 20))})));
    ASSERT_TRUE(saved.value) << saved.errorText().toStdString();
    ASSERT_TRUE(drainUploads(1));
    EXPECT_TRUE(outcomeOf(history.getSessions()).value);
    EXPECT_TRUE(outcomeOf(history.getMessages(kNewChatId, 10)).value);
    EXPECT_TRUE(outcomeOf(history.getSession(kNewChatId)).value);

    // Counted so that the loop cannot pass by matching nothing, and so that a new kind of chat
    // request makes the test fail until it is looked at. The nine are two for the save, four for
    // the upload and three for the readers.
    int chatRequests = 0;
    for (const RecordedRequest& request : backend.requests()) {
        // The prefix covers the tables for sessions, messages and attachments. Storage requests
        // are passed over; they carry the user in the object's path.
        if (!request.path.startsWith(QStringLiteral("/rest/v1/chat_"))) {
            continue;
        }
        ++chatRequests;
        const std::string what = (request.method + u' ' + request.path).toStdString();
        // An insert names its owner in the body. Reads and updates name it as a filter in the
        // query, in the form "eq.<id>".
        if (request.method == QStringLiteral("POST")) {
            EXPECT_EQ(request.bodyJson().value(u"user_id").toString(), adaId) << what;
        } else {
            EXPECT_EQ(request.query.value(QStringLiteral("user_id")), QStringLiteral("eq.") + adaId) << what;
        }
    }
    // Session row, message; attachment row, thumbnail path, status, its read; sessions, messages, session.
    EXPECT_EQ(chatRequests, 9);
}

// Deleting a chat takes its rows with it through the schema's cascade, then its stored files.
class CloudHistoryDeleteTest : public CloudHistoryFixture {
protected:
    /// Saves a message of `sessionId` with a picture and waits for its upload and thumbnail.
    void seedChatWithPicture(const QString& sessionId) {
        // The chat id becomes the file name and so ends up in the object's name, which is what
        // lets a test tell from a name whose picture is left.
        const TaskOutcome<CloudChatMessage> saved = outcomeOf(history.saveMessage(userMessage(
            sessionId, QStringLiteral("Look"), {writeFile(sessionId + ".png", pngBytes(64, 48))})));
        ASSERT_TRUE(saved.value) << saved.errorText().toStdString();
        // The count runs from the start of the test, so the second chat seeded has to wait for a
        // total of two, not one.
        ASSERT_TRUE(drainUploads(endedUploadTasks() + 1));
    }

    // The query must name its column `n` and return a row, as count(*) does even when nothing
    // matches.
    qint64 countOf(const QString& sql) {
        return backend.selectRows(sql).first().toObject().value(u"n").toInteger();
    }

    // The bucket is put in front, as in "chat-thumbnails:<path>", because a name alone does not
    // say which bucket holds it.
    QStringList objectNames() {
        QStringList names;
        for (const QJsonValue& row : backend.selectRows(
                 QStringLiteral("select bucket_id || ':' || name as name from storage.objects"))) {
            names.append(row.toObject().value(u"name").toString());
        }
        return names;
    }
};

// Two chats with the same kind of content are seeded and one is deleted, so both halves can be
// checked: what must be gone and what must stay.
TEST_F(CloudHistoryDeleteTest, RemovesTheChatsRowsAndFilesAndNothingElse) {
    seedChatWithPicture(QStringLiteral("chat-gone"));
    seedChatWithPicture(QStringLiteral("chat-kept"));
    ASSERT_EQ(objectNames().size(), 4);  // a picture and its thumbnail each
    backend.executeSql(QStringLiteral("insert into public.chat_sessions (id, user_id, title) "
                                      "values ('chat-ben', '%1', 'Ben''s plans')")
                           .arg(benId));

    // A null pointer means that the deletion ended without an exception. The text behind << is
    // built just when the check fails.
    const std::exception_ptr deleted = failureOf(history.deleteSession(QStringLiteral("chat-gone")));
    ASSERT_FALSE(deleted) << exceptionText(deleted).toStdString();
    EXPECT_TRUE(logged(QStringLiteral("CloudHistoryService: Session deleted: chat-gone")));
    EXPECT_TRUE(sessionRow(QStringLiteral("chat-gone")).isEmpty());
    EXPECT_EQ(countOf(QStringLiteral("select count(*) as n from public.chat_messages where session_id = "
                                     "'chat-gone'")),
              0);
    // Not limited to a chat: the one row left is that of chat-kept.
    EXPECT_EQ(countOf(QStringLiteral("select count(*) as n from public.chat_attachments")), 1);
    const QStringList left = objectNames();
    ASSERT_EQ(left.size(), 2) << left.join(u' ').toStdString();
    // This can catch a picture of the deleted chat but not its thumbnail, whose name holds the
    // attachment id alone. The check after the loop covers that one.
    for (const QString& name : left) {
        EXPECT_FALSE(name.contains(QStringLiteral("chat-gone"))) << name.toStdString();
    }
    // Ties the thumbnail left in storage to the row left in the table, so deleting the wrong one
    // of the two would be noticed.
    const QJsonArray keptAttachment =
        backend.selectRows(QStringLiteral("select thumbnail_path from public.chat_attachments"));
    EXPECT_TRUE(left.contains(QStringLiteral("chat-thumbnails:") +
                              keptAttachment.first().toObject().value(u"thumbnail_path").toString()));

    // Another user's chat and an unknown one are out of reach: nothing is deleted, and that is no error.
    for (const QString& id : {QStringLiteral("chat-ben"), QStringLiteral("chat-nowhere")}) {
        const std::exception_ptr untouched = failureOf(history.deleteSession(id));
        EXPECT_FALSE(untouched) << exceptionText(untouched).toStdString();
        EXPECT_TRUE(logged(QStringLiteral("CloudHistoryService: Session not found: ") + id));
    }
    // The deletion above ended without an error, so the row itself has to show that the other
    // user's chat was not touched.
    EXPECT_EQ(sessionRow(QStringLiteral("chat-ben")).value(u"user_id").toString(), benId);
    EXPECT_FALSE(sessionRow(QStringLiteral("chat-kept")).isEmpty());
}

// Storage refuses, the database does not. The chat is deleted all the same, and the files left
// behind are reported, as no row points to them any more.
TEST_F(CloudHistoryDeleteTest, FilesThatCannotBeRemovedAreLoggedAndTheChatIsStillDeleted) {
    seedChatWithPicture(QStringLiteral("chat-gone"));
    backend.setFault(QStringLiteral("DELETE"), QStringLiteral("/storage/v1/object"),
                     BackendFault{.status = 503});

    const std::exception_ptr deleted = failureOf(history.deleteSession(QStringLiteral("chat-gone")));
    ASSERT_FALSE(deleted) << exceptionText(deleted).toStdString();
    EXPECT_TRUE(sessionRow(QStringLiteral("chat-gone")).isEmpty());
    // The picture and its thumbnail are both still stored.
    EXPECT_EQ(objectNames().size(), 2);
    // There is one line per bucket, so a refusal for the first bucket must not keep the second
    // from being tried.
    EXPECT_TRUE(logged(QStringLiteral(
        "CloudHistoryService: Could not remove 1 stored files of session chat-gone from chat-attachments")));
    EXPECT_TRUE(logged(QStringLiteral(
        "CloudHistoryService: Could not remove 1 stored files of session chat-gone from chat-thumbnails")));
}

// Two ways for a deletion to fail before anything is removed: the database refuses it, or there is
// no user. In both the caller gets an exception and the chat stays whole.
TEST_F(CloudHistoryDeleteTest, ARefusalOrASignedOutUserKeepsTheChat) {
    seedChatWithPicture(QStringLiteral("chat-kept"));
    // Used up by the first deletion, so the signed-out attempt below fails for its own reason and
    // not because of this fault.
    backend.setFault(QStringLiteral("DELETE"), QStringLiteral("/rest/v1/chat_sessions"),
                     BackendFault{.status = 500, .times = 1});
    EXPECT_TRUE(failureOf(history.deleteSession(QStringLiteral("chat-kept"))));
    EXPECT_TRUE(logged(QStringLiteral("CloudHistoryService: Failed to delete session: ")));

    CloudHistoryService signedOutHistory{signedOut, uploader, clock};
    EXPECT_EQ(exceptionText(failureOf(signedOutHistory.deleteSession(QStringLiteral("chat-kept")))),
              QStringLiteral("Exception: User not authenticated"));

    EXPECT_FALSE(sessionRow(QStringLiteral("chat-kept")).isEmpty());
    EXPECT_EQ(countOf(QStringLiteral("select count(*) as n from public.chat_attachments")), 1);
    // The stored files must outlast a refused deletion, which is why the rows go first. The other
    // order would leave a chat whose picture is gone.
    EXPECT_EQ(objectNames().size(), 2);
}

}  // namespace
