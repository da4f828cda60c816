// The queued chat storage against the local backend: stored operations replayed through the real queue
// and box file, the rows and objects they leave in the schema's columns, the direct uploads, and how
// failures become SupabaseChatError values.

#include "core/services/cloud/supabase_chat_storage_service.h"

#include "app/core/offline_queue_fixture.h"
#include "core/exceptions/attachment_exception.h"
#include "core/exceptions/supabase_chat_error.h"
#include "core/services/cloud/chat_realtime_service.h"
#include "core/services/performance/performance_monitoring_service.h"
#include "core/services/performance/realtime_memory_monitor.h"
#include "data/models/chat_session_model.h"
#include "data/models/unified_chat_message_model.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/backend_exception.h"
#include "support/await_task.h"
#include "support/local_backend/backend_sign_in.h"
#include "support/local_backend/local_backend.h"
#include "support/local_backend/local_realtime.h"
#include "support/task_outcome.h"

#include <QFile>
#include <QRegularExpression>

#include <stdexcept>

namespace {

// Some queries below spell this id out as 'chat-7', so a change here has to be made in them as
// well.
const QString kChatId = QStringLiteral("chat-7");

// Sets only the address and the key. The test of the realtime feed builds its own configuration
// because it also needs a socket address.
BackendConfig queuedStorageConfig(const LocalBackend& backend) {
    BackendConfig config;
    config.url = backend.baseUrl();
    config.anonKey = backend.anonKey();
    return config;
}

// Gives each test its own local backend with Ada signed in, and a storage service that a test
// starts when its data is ready. Queue tests go through replay() and then read the tables with
// SQL; upload tests start the storage with an offline queue and call it directly.
class ChatStorageTest : public OfflineQueueFixture {
protected:
    ChatStorageTest() {
        const BackendResult<BackendSession> session = signInWithCode(backend, ada, adaId);
        // A constructor can't use the ASSERT macros, since they return from the function, so a
        // failed sign-in is recorded and the test body still runs.
        EXPECT_TRUE(session.isOk()) << session.error().toString().toStdString();
    }
    // Lets the storage go while the client, monitor and queue it was built with still exist.
    ~ChatStorageTest() override { storage.reset(); }

    // The queue has to exist first because the storage takes it in its constructor. Tests that
    // pass false want no replay and only call the upload methods.
    void startStorage(bool online = true) {
        queue = makeQueue(online);
        storage = std::make_unique<SupabaseChatStorageService>(queue, realtime, &ada, clock, monitor);
    }

    /// Stores `entries`, starts the storage (whose queue replays them at once) and waits for the run,
    /// letting the clock run through the retries' waits.
    bool replay(const QJsonArray& entries) {
        // Entries go into the box before the queue is made, because the replay starts from what is
        // stored at that moment.
        seed(entries);
        startStorage();
        return QTest::qWaitFor(
            [&] {
                // Each check moves the fake clock on by 250 ms, so waits between retries pass
                // without real waiting. The 20000 ms limit below is real time.
                clock.advance(std::chrono::milliseconds(250));
                // This line marks the end of the run, not its success: replay() also returns true
                // when an operation has failed, so tests must check the outcome themselves.
                return linesContaining(QStringLiteral("Queue processing completed")) > 0;
            },
            20000);
    }

    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = folder.filePath(name);
        // The file is closed when this object goes out of scope, so the bytes are on disk by the
        // time the path is used.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    AttachmentModel localAttachment(const QString& name, const QByteArray& bytes,
                                    const QString& mimeType = QStringLiteral("application/octet-stream")) {
        AttachmentFileOptions options;
        // The id is fixed so that rows and log lines can be matched to it. Two attachments made
        // here would share it, so a test that needs several must change it.
        options.id = QStringLiteral("0f0f0f0f-0000-4000-8000-0000000000a1");
        return AttachmentModel::fromFile(name, writeFile(name, bytes), bytes.size(), mimeType, options,
                                         clock);
    }

    UnifiedChatMessageModel userMessage(const QString& id, const QString& content,
                                        const QList<AttachmentModel>& attachments = {}) {
        // The factory builds the message, then the id is replaced by a known one. The attachment
        // flag is derived from the list so that the two can't disagree.
        UnifiedChatMessageModel message = UnifiedChatMessageModel::fromUser(content, {}, std::nullopt, clock);
        message.id = id;
        message.attachments = attachments;
        message.hasAttachments = !attachments.isEmpty();
        return message;
    }

    QJsonObject addMessage(const QString& opId, const UnifiedChatMessageModel& message,
                           std::optional<QString> chatName = std::nullopt) const {
        QJsonObject data{{"chatId", kChatId}, {"message", message.toJson()}};
        // Without a name the key is left out entirely, which is the case where the service has to
        // make up a title for a new chat.
        if (chatName) {
            data.insert(u"chatName", *chatName);
        }
        return entry(opId, QString::fromLatin1(SupabaseChatStorageService::kAddMessage), data);
    }

    QJsonArray rows(const QString& sql) { return backend.selectRows(sql); }
    // Reports a row count other than one, but still returns an object. With no rows it is empty,
    // so the caller's value checks fail normally instead of reading past the end.
    QJsonObject onlyRow(const QString& sql) {
        const QJsonArray found = rows(sql);
        EXPECT_EQ(found.size(), 1) << sql.toStdString();
        return found.isEmpty() ? QJsonObject() : found.first().toObject();
    }
    // Counts the objects of the whole backend, which starts out fresh for each test; zero means
    // nothing was uploaded.
    int objectCount() { return int(rows(QStringLiteral("select name from storage.objects")).size()); }

    static constexpr char kMessageId[] = "5a5a5a5a-0000-4000-8000-000000000001";

    // The members below depend on this order: the client's configuration reads the backend, the
    // feed takes the client and the monitor, and the storage comes last. Destruction runs the
    // other way round.
    LocalBackend backend;
    const QString adaId = QString::fromLatin1(LocalBackend::kAdaId);
    BackendClient ada{queuedStorageConfig(backend)};
    PerformanceMonitoringService monitor{clock};
    std::shared_ptr<ChatRealtimeService> realtime =
        std::make_shared<ChatRealtimeService>(&ada, monitor, RealtimeMemoryMonitor::instance());
    std::unique_ptr<SupabaseChatStorageService> storage;
};

TEST_F(ChatStorageTest, AddMessageForAChatWithoutRowOrNameCreatesChatAndMakesItActive) {
    // Microseconds are cut down to milliseconds, the unit of the number in the generated title.
    // The time is taken before replay() moves the clock, so it is the lower bound.
    const qint64 startMs = clock.now().microsecondsSinceEpoch() / 1000;
    ASSERT_TRUE(replay(QJsonArray{addMessage("op-1", userMessage(kMessageId, "Where to eat?"))}));

    const QJsonObject session =
        onlyRow(QStringLiteral("select title, user_id::text from public.chat_sessions "
                               "where id = 'chat-7'"));
    // The made-up title is "Chat " followed by 13 digits, which is the length of a present-day
    // time in milliseconds since 1970.
    const QRegularExpressionMatch name =
        QRegularExpression(QStringLiteral("^Chat (\\d{13})$")).match(session.value(u"title").toString());
    ASSERT_TRUE(name.hasMatch()) << session.value(u"title").toString().toStdString();
    EXPECT_GE(name.captured(1).toLongLong(), startMs);
    // The upper bound is read after the replay, by which time the clock has moved on at least
    // once.
    EXPECT_LE(name.captured(1).toLongLong(), clock.now().microsecondsSinceEpoch() / 1000);
    EXPECT_EQ(session.value(u"user_id").toString(), adaId);

    const QJsonObject message =
        onlyRow(QStringLiteral("select content, role, session_id from public.chat_messages"));
    EXPECT_EQ(message.value(u"content").toString(), QStringLiteral("Where to eat?"));
    EXPECT_EQ(message.value(u"session_id").toString(), kChatId);
    // The queued operation says nothing about the active chat; setting it is a side effect of
    // creating the chat.
    EXPECT_EQ(onlyRow(QStringLiteral("select active_chat_id from public.user_session_state"))
                  .value(u"active_chat_id")
                  .toString(),
              kChatId);
    // An operation that succeeded is removed from the box, so a later start won't replay it.
    EXPECT_EQ(stored(), QJsonArray());
}

TEST_F(ChatStorageTest, AddMessageWithALocalAttachmentUploadsItAndRecordsBothCopies) {
    // A kind of its own ("other") is a plain file among the cloud kinds.
    const AttachmentModel file = localAttachment(QStringLiteral("Notes (May).bin"), "meeting notes");
    // The entry carries a chat name this time, so the new chat is titled "Planning" instead of
    // getting a generated title.
    ASSERT_TRUE(
        replay(QJsonArray{addMessage("op-1", userMessage(kMessageId, "See file", {file}), "Planning")}));

    EXPECT_EQ(onlyRow(QStringLiteral("select title from public.chat_sessions")).value(u"title").toString(),
              QStringLiteral("Planning"));
    const QJsonObject row = onlyRow(QStringLiteral(
        "select id::text, message_id::text, file_name, file_type, file_size, mime_type, storage_path, "
        "attachment_type, source, cloud_url, storage_type, is_available, upload_status "
        "from public.chat_attachments"));
    EXPECT_EQ(row.value(u"id").toString(), file.id);
    EXPECT_EQ(row.value(u"message_id").toString(), QString::fromLatin1(kMessageId));
    EXPECT_EQ(row.value(u"file_name").toString(), QStringLiteral("Notes (May).bin"));
    EXPECT_EQ(row.value(u"file_type").toString(), QStringLiteral(".bin"));
    // "meeting notes" is 13 bytes long.
    EXPECT_EQ(row.value(u"file_size").toInteger(), 13);
    EXPECT_EQ(row.value(u"attachment_type").toString(), QStringLiteral("file"));
    EXPECT_EQ(row.value(u"source").toString(), QStringLiteral("user_upload"));
    // The file remains on this device and now has a cloud copy as well.
    EXPECT_EQ(row.value(u"storage_type").toString(), QStringLiteral("both"));
    EXPECT_TRUE(row.value(u"is_available").toBool());
    EXPECT_EQ(row.value(u"upload_status").toString(), QStringLiteral("completed"));
    const QString storagePath = row.value(u"storage_path").toString();
    // Objects are stored under the id of the signed-in user.
    EXPECT_TRUE(storagePath.startsWith(adaId + QStringLiteral("/attachments/"))) << storagePath.toStdString();
    // The stored name is lower-cased, and the space and each bracket become an underscore: "Notes
    // (May).bin" ends up as "notes__may_.bin", after a prefix that this check leaves open.
    EXPECT_TRUE(storagePath.endsWith(QStringLiteral("_notes__may_.bin"))) << storagePath.toStdString();
    EXPECT_TRUE(
        row.value(u"cloud_url")
            .toString()
            .endsWith(QStringLiteral("/storage/v1/object/authenticated/chat-attachments/") + storagePath));
    // The escape encoding leaves printable ASCII as it is, so the stored bytes can be compared as
    // text.
    EXPECT_EQ(onlyRow(QStringLiteral("select encode(bytes, 'escape') as bytes from storage.objects"))
                  .value(u"bytes")
                  .toString(),
              QStringLiteral("meeting notes"));
    EXPECT_EQ(linesContaining(QStringLiteral("Successfully updated attachment URLs in database")), 1);
    EXPECT_EQ(linesContaining(QStringLiteral("Successfully processed 1/1 attachments for message ")), 1);
}

TEST_F(ChatStorageTest, DeletingASessionRemovesItsFilesAndEveryRow) {
    const AttachmentModel file = localAttachment(QStringLiteral("plan.txt"), "step one");
    // Both operations go through one run, in order, so the delete finds the chat, message,
    // attachment row and object that the first one created.
    ASSERT_TRUE(
        replay(QJsonArray{addMessage("op-1", userMessage(kMessageId, "See file", {file})),
                          entry("op-2", QString::fromLatin1(SupabaseChatStorageService::kDeleteChatSession),
                                QJsonObject{{"chatId", kChatId}})}));
    // Empty tables would look the same if no operation had run, so the log line is needed to show
    // that the delete itself went through.
    EXPECT_EQ(linesContaining(QStringLiteral("Successfully processed operation: op-2")), 1);
    EXPECT_TRUE(rows(QStringLiteral("select id from public.chat_sessions")).isEmpty());
    EXPECT_TRUE(rows(QStringLiteral("select id from public.chat_messages")).isEmpty());
    EXPECT_TRUE(rows(QStringLiteral("select id from public.chat_attachments")).isEmpty());
    // The rows and the stored object live in different places, so the file's removal is checked
    // separately.
    EXPECT_EQ(objectCount(), 0);
}

TEST_F(ChatStorageTest, SaveChatSessionStoresTheSessionItsMessagesAndTheirAttachmentRows) {
    AttachmentModel inCloud =
        localAttachment(QStringLiteral("photo.png"), "png bytes", QStringLiteral("image/png"));
    // The helper made a local attachment. Replacing its storage type, path and address turns it
    // into one that is already in the cloud, so saving only has to write its row.
    inCloud.storageType = AttachmentStorageType::cloud;
    inCloud.path = adaId + QStringLiteral("/attachments/1_photo.png");
    inCloud.cloudUrl = QStringLiteral("https://cdn.example.test/photo.png");
    ChatSessionModel session = ChatSessionModel::create(kChatId, QStringLiteral("Holiday"), clock);
    // Only the first message has an attachment, which is why two message rows but a single
    // attachment row are expected.
    session.messages = {userMessage(kMessageId, "Look", {inCloud}),
                        userMessage("5a5a5a5a-0000-4000-8000-000000000002", "Nice")};
    ASSERT_TRUE(
        replay(QJsonArray{entry("op-1", QString::fromLatin1(SupabaseChatStorageService::kSaveChatSession),
                                QJsonObject{{"session", session.toJson()}})}));

    EXPECT_EQ(onlyRow(QStringLiteral("select title from public.chat_sessions")).value(u"title").toString(),
              QStringLiteral("Holiday"));
    EXPECT_EQ(rows(QStringLiteral("select id from public.chat_messages where session_id = 'chat-7'")).size(),
              2);
    const QJsonObject row = onlyRow(QStringLiteral(
        "select attachment_type, storage_path, cloud_url, storage_type from public.chat_attachments"));
    EXPECT_EQ(row.value(u"attachment_type").toString(), QStringLiteral("image"));
    // For a cloud attachment the model's path is the object's path in storage, and it is written
    // to the row unchanged.
    EXPECT_EQ(row.value(u"storage_path").toString(), inCloud.path);
    EXPECT_EQ(row.value(u"cloud_url").toString(), *inCloud.cloudUrl);
    EXPECT_EQ(row.value(u"storage_type").toString(), QStringLiteral("cloud"));
    EXPECT_EQ(objectCount(), 0);  // nothing is uploaded here
}

TEST_F(ChatStorageTest, SetActiveSessionOfAnUnknownChatFailsAndStaysForTheNextRun) {
    // The run ends although its only operation fails, so replay() still returns true here.
    ASSERT_TRUE(
        replay(QJsonArray{entry("op-1", QString::fromLatin1(SupabaseChatStorageService::kSetActiveSession),
                                QJsonObject{{"chatId", "nope"}})}));
    // Attempts within a run are counted from 1, so the first retry is logged as 2 of 3.
    EXPECT_EQ(linesContaining(QStringLiteral("Retrying queued operation op-1, attempt 2/3")), 1);
    EXPECT_EQ(linesContaining(QStringLiteral(
                  "Failed to process operation op-1: SupabaseChatError: Chat session nope does not exist "
                  "(Code: SESSION_NOT_FOUND)")),
              1);
    // The entry stays in the box with a count of 1 for the whole run, although the log shows more
    // than one attempt within it.
    EXPECT_EQ(stored().toArray()[0].toObject().value(u"retryCount").toInt(), 1);
    // The failed operation must not leave an active chat behind.
    EXPECT_TRUE(rows(QStringLiteral("select user_id from public.user_session_state")).isEmpty());
}

TEST_F(ChatStorageTest, AnAttachmentAlreadyInTheCloudIsReturnedUnchangedAfterZeroBytes) {
    startStorage(false);
    AttachmentModel inCloud = localAttachment(QStringLiteral("a.txt"), "text");
    // Stored in both places and with a cloud address, so there is nothing left to transfer even
    // though the local file exists.
    inCloud.storageType = AttachmentStorageType::both;
    inCloud.cloudUrl = QStringLiteral("https://cdn.example.test/a.txt");

    const TaskOutcome<AttachmentModel> uploaded = outcomeOf(storage->uploadAttachment(inCloud));
    ASSERT_TRUE(uploaded.value) << uploaded.errorText().toStdString();
    // The whole value is compared, so the call may not touch any field the model's equality looks
    // at.
    EXPECT_EQ(*uploaded.value, inCloud);
    const QList<PerformanceMonitoringService::Metric> metrics =
        monitor.metrics().value(QStringLiteral("file_upload"));
    // The skipped transfer is still measured, as one successful upload of 0 bytes.
    ASSERT_EQ(metrics.size(), 1);
    EXPECT_TRUE(metrics[0].success);
    EXPECT_EQ(metrics[0].metadata.value(QStringLiteral("bytes_transferred")).toLongLong(), 0);
    EXPECT_EQ(objectCount(), 0);
}

TEST_F(ChatStorageTest, ALocalAttachmentWhoseFileIsGoneFailsWithFileNotFound) {
    startStorage(false);
    // The file is written first and then removed, so the model holds a plausible path and size for
    // a file that is no longer there.
    const AttachmentModel gone = localAttachment(QStringLiteral("gone.txt"), "soon gone");
    ASSERT_TRUE(QFile::remove(gone.path));

    const TaskOutcome<AttachmentModel> uploaded = outcomeOf(storage->uploadAttachment(gone));
    // Rethrowing lets the catch clause test the concrete class and read the fields that the
    // outcome's text would not show.
    try {
        std::rethrow_exception(uploaded.error);
    } catch (const StorageError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("FILE_NOT_FOUND"));
        // The error itself carries the full path, although the log must not.
        EXPECT_EQ(error.filePath(), gone.path);
    } catch (...) {
        ADD_FAILURE() << "no StorageError: " << uploaded.errorText().toStdString();
    }
    EXPECT_EQ(objectCount(), 0);
    // File names are the user's: the lines this build prints name the attachment by its id.
    EXPECT_EQ(linesContaining(QStringLiteral("gone.txt")), 0);
    // Exactly one failure line, and it identifies the attachment by id.
    EXPECT_EQ(linesContaining(QStringLiteral("Failed to upload attachment ") + gone.id), 1);
}

TEST_F(ChatStorageTest, NobodySignedInFailsWithAnInvalidSession) {
    // A second client on the same backend that never signs in. Ada's session belongs to the
    // fixture's own client and must not count for this one.
    BackendClient signedOut{queuedStorageConfig(backend)};
    queue = makeQueue(false);
    SupabaseChatStorageService signedOutStorage(queue, std::make_shared<ChatRealtimeService>(&signedOut),
                                                &signedOut, clock, monitor);
    // The attachment is an ordinary local file that exists, so the missing session is the only
    // reason to fail.
    const TaskOutcome<AttachmentModel> uploaded =
        outcomeOf(signedOutStorage.uploadAttachment(localAttachment(QStringLiteral("a.txt"), "text")));
    try {
        std::rethrow_exception(uploaded.error);
    } catch (const AuthenticationError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("INVALID_SESSION"));
    } catch (...) {
        ADD_FAILURE() << "no AuthenticationError: " << uploaded.errorText().toStdString();
    }
}

TEST_F(ChatStorageTest, TheFeedAndTheSelectiveSubscriptionsFollowTheSignedInUser) {
    // The feed counts as subscribed once the realtime server has accepted its join.
    LocalRealtime realtime{backend};
    BackendClient client{BackendConfig{backend.baseUrl(), backend.anonKey(), realtime.socketUrl()}};
    const auto feed =
        std::make_shared<ChatRealtimeService>(&client, monitor, RealtimeMemoryMonitor::instance());
    queue = makeQueue(false);
    // Nothing calls this object later: while it exists it makes the feed follow the client's
    // sign-in state. It is declared after the feed and client it uses, so it is destroyed before
    // them.
    const SupabaseChatStorageService following(queue, feed, &client, clock, monitor);
    const QString benId = QString::fromLatin1(LocalBackend::kBenId);
    // Checks the user as well as the subscribed state, since the feed may still be joined for the
    // previous user while it changes over.
    const auto subscribedTo = [&](const QString& userId) {
        return QTest::qWaitFor([&] { return feed->isSubscribed() && feed->subscribedUserId() == userId; },
                               5000);
    };
    const QString subscribed = QStringLiteral("Successfully subscribed to real-time updates for user ");
    const QString leftSelective = QStringLiteral("Unsubscribed from all sessions");
    // Counts the lines from here on: one at the start, and a second one expected only after the
    // sign-out at the end.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return linesContaining(leftSelective) == 1; }, 5000));  // signed out at start
    EXPECT_FALSE(feed->isSubscribed());

    ASSERT_TRUE(signInWithCode(backend, client, adaId).isOk());
    // Sign-in returning is not enough; the feed joins asynchronously, so the test has to wait for
    // it.
    ASSERT_TRUE(subscribedTo(adaId));
    const QString selectiveReady =
        QStringLiteral("SelectiveSubscriptionService initialized for user ") + adaId;
    ASSERT_TRUE(QTest::qWaitFor([&] { return linesContaining(selectiveReady) == 1; }, 5000));

    // A new token for the same user keeps the channel; the selective service hears of it, the feed does not.
    ASSERT_TRUE(awaitTask(client.refreshSession()).isOk());
    // The second line shows that the refresh has been handled, so the count of feed subscriptions
    // on the next line is not read too early.
    ASSERT_TRUE(QTest::qWaitFor([&] { return linesContaining(selectiveReady) == 2; }, 5000));
    // Still the single subscription from signing in. A second line here would mean the refresh had
    // made the feed leave and join again.
    EXPECT_EQ(linesContaining(subscribed + adaId), 1);

    // Signing in as someone else moves the feed to their rows.
    ASSERT_TRUE(signInWithCode(backend, client, benId).isOk());
    ASSERT_TRUE(subscribedTo(benId));

    // The result is an error when there is one, so an empty optional means that signing out
    // worked.
    const std::optional<BackendError> signedOut = awaitTask(client.signOut());
    EXPECT_FALSE(signedOut) << signedOut->toString().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !feed->isSubscribed(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return linesContaining(leftSelective) == 2; }, 5000));
}

// handleError ------------------------------------------------------------------------------------------

struct HandledErrorCase {
    const char* name;
    // A function that makes the failure, called when the row's test runs. The expected kind, code
    // and message describe what handleError should turn it into.
    std::function<std::exception_ptr()> error;
    SupabaseChatError::Kind kind;
    const char* code;
    const char* message;
};

std::exception_ptr backendFailure(BackendErrorKind kind, int status, const char* message,
                                  const char* code = "") {
    // Wrapped in BackendException because handleError receives an exception pointer, and the kind
    // and status have to travel inside it.
    return std::make_exception_ptr(BackendException(
        BackendError{kind, status, QString::fromLatin1(code), QString::fromLatin1(message), QString()}));
}

// Makes an exception that carries nothing but its text, so handleError can only go by its wording.
std::exception_ptr plainFailure(const char* text) {
    return std::make_exception_ptr(std::runtime_error(text));
}

using Kind = SupabaseChatError::Kind;
using BK = BackendErrorKind;

class HandleErrorTest : public ::testing::TestWithParam<HandledErrorCase> {};

// The operation name is always "save" and appears in several of the expected messages.
// Authentication failures go by status: 401, 403 and 422 have codes of their own, while 400
// becomes the code "400" and keeps its text. The plain rows have no status, so words such as
// "timeout", "network" and "auth" decide, and a text with none of them, "disk full", ends as
// UNKNOWN_ERROR with the text kept.
INSTANTIATE_TEST_SUITE_P(
    Rows, HandleErrorTest,
    ::testing::Values(
        HandledErrorCase{"chat_error_unchanged",
                         [] { return std::make_exception_ptr(StorageError::fileNotFound("a.txt")); },
                         Kind::storage, "FILE_NOT_FOUND", "File \"a.txt\" not found"},
        HandledErrorCase{"attachment_failure",
                         [] {
                             // Failures of the attachment family become storage errors with one
                             // common code, and their own message is passed on.
                             return std::make_exception_ptr(
                                 AttachmentException::invalidMetadata(QStringLiteral("a.txt"), "bad"));
                         },
                         Kind::storage, "ATTACHMENT_ERROR", "Invalid metadata for file \"a.txt\": bad"},
        HandledErrorCase{"auth_401", [] { return backendFailure(BK::auth, 401, "JWT expired"); },
                         Kind::authentication, "UNAUTHORIZED", "Unauthorized access"},
        HandledErrorCase{"auth_403", [] { return backendFailure(BK::auth, 403, "forbidden"); },
                         Kind::authentication, "INSUFFICIENT_PERMISSIONS", "Insufficient permissions"},
        HandledErrorCase{"auth_422", [] { return backendFailure(BK::auth, 422, "unprocessable"); },
                         Kind::authentication, "INVALID_SESSION", "User session is invalid or expired"},
        HandledErrorCase{"auth_other_status",
                         [] { return backendFailure(BK::auth, 400, "Invalid Refresh Token"); },
                         Kind::authentication, "400", "Invalid Refresh Token"},
        HandledErrorCase{
            "database_timeout",
            [] { return backendFailure(BK::database, 500, "canceling statement due to statement timeout"); },
            Kind::network, "CONNECTION_TIMEOUT", "Connection timeout during save"},
        HandledErrorCase{
            "database_permission",
            [] { return backendFailure(BK::database, 403, "permission denied for table chat_messages"); },
            Kind::authentication, "INSUFFICIENT_PERMISSIONS", "Insufficient permissions for save"},
        HandledErrorCase{
            "database_row_level_security",
            [] {
                // Has the same status, 403, as the row before but another outcome: it stays a
                // general database error of the network kind and keeps its code 42501. The status
                // alone therefore does not make a database failure a permission error.
                return backendFailure(BK::database, 403,
                                      "new row violates row-level security policy for table x", "42501");
            },
            Kind::network, "42501",
            "Database error during save: new row violates row-level security policy for table x"},
        HandledErrorCase{"database_not_found",
                         [] { return backendFailure(BK::database, 404, "Relation not found"); },
                         Kind::network, "RESOURCE_NOT_FOUND", "Resource not found: save"},
        HandledErrorCase{"storage_not_found",
                         [] { return backendFailure(BK::storage, 404, "Object not found"); }, Kind::storage,
                         "FILE_NOT_FOUND", "File \"unknown\" not found"},
        HandledErrorCase{"storage_permission",
                         [] { return backendFailure(BK::storage, 403, "permission denied"); }, Kind::storage,
                         "PERMISSION_DENIED", "Permission denied"},
        HandledErrorCase{"storage_quota",
                         [] { return backendFailure(BK::storage, 413, "Payload size limit"); }, Kind::storage,
                         "QUOTA_EXCEEDED", "Storage quota exceeded"},
        HandledErrorCase{
            "storage_other", [] { return backendFailure(BK::storage, 409, "The resource already exists"); },
            Kind::storage, "STORAGE_ERROR", "Storage error during save: The resource already exists"},
        HandledErrorCase{"socket", [] { return backendFailure(BK::network, 0, "Connection refused"); },
                         Kind::network, "NO_INTERNET", "No internet connection available"},
        HandledErrorCase{"time_out", [] { return backendFailure(BK::timeout, 0, "Operation timed out"); },
                         Kind::network, "CONNECTION_TIMEOUT", "Connection timeout during save"},
        HandledErrorCase{"plain_timeout", [] { return plainFailure("Request timeout"); }, Kind::network,
                         "CONNECTION_TIMEOUT", "Connection timeout during save"},
        HandledErrorCase{"plain_network", [] { return plainFailure("network is down"); }, Kind::network,
                         "NETWORK_ERROR", "Network error during save"},
        HandledErrorCase{"plain_auth", [] { return plainFailure("Not authorised: auth missing"); },
                         Kind::authentication, "UNAUTHORIZED", "Unauthorized access to save"},
        HandledErrorCase{"plain_other", [] { return plainFailure("disk full"); }, Kind::network,
                         "UNKNOWN_ERROR", "Unknown error during save: disk full"}),
    [](const ::testing::TestParamInfo<HandledErrorCase>& info) { return std::string(info.param.name); });

TEST_P(HandleErrorTest, GivesTheChatErrorOfItsKindCodeAndMessage) {
    const std::exception_ptr original = GetParam().error();
    // The function is static and returns the new exception instead of throwing it, so no service
    // has to be built for these rows.
    const std::exception_ptr handled =
        SupabaseChatStorageService::handleError(original, QStringLiteral("save"));
    try {
        std::rethrow_exception(handled);
    } catch (const SupabaseChatError& error) {
        EXPECT_EQ(error.kind(), GetParam().kind);
        EXPECT_EQ(error.code(), QString::fromLatin1(GetParam().code));
        EXPECT_EQ(error.message(), QString::fromUtf8(GetParam().message));
    } catch (...) {
        ADD_FAILURE() << "no SupabaseChatError";
    }
}

TEST(HandleErrorIdentity, AChatErrorPassesAsTheSameValue) {
    const std::exception_ptr original = std::make_exception_ptr(NetworkError::connectionTimeout("upload"));
    // Exception pointers are equal only when they refer to the same exception object, so this
    // proves that the error is handed back as it is, without a copy and without the operation name
    // "x" being worked in.
    EXPECT_EQ(SupabaseChatStorageService::handleError(original, QStringLiteral("x")), original);
}

}  // namespace
