// The storage service against the local backend on PostgreSQL: input checks before anything is sent,
// object paths, the three attempts on the fake clock, answers lost after the object was stored, deletes
// and the performance monitor's records.

#include "core/services/cloud/supabase_storage_service.h"

#include "core/exceptions/attachment_exception.h"
#include "core/services/performance/performance_monitoring_service.h"
#include "data/services/supabase_service.h"
#include "platform/backend/backend_client.h"
#include "platform/backend/pkce.h"
#include "platform/http/http_client.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/local_backend/local_backend.h"
#include "support/task_outcome.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Default bucket of storedObjects() and the one the attachment tests expect. Profile photos go to
// kPublicBucket instead, so their test passes that name explicitly.
const QString kStorageTestBucket = QString::fromLatin1(SupabaseStorageService::kBucket);

// Runs a storage task to its end: network answers arrive through the event loop, and every wait on the
// fake clock is passed in steps of one second, which are added to `waited`.
template <typename Outcome>
Outcome driveStorageTask(FakeClock& clock, QCoro::Task<Outcome> settling, std::chrono::milliseconds& waited) {
    // Real time, unlike the fake clock: after 60 seconds the loop stops, so a task that never
    // settles is reported as a failure.
    QElapsedTimer guard;
    guard.start();
    while (!settling.isReady() && guard.elapsed() < 60'000) {
        // The clock moves only while something waits on it, and by one second at a time, so
        // `waited` adds up the service's own pauses and stays at zero when there are none. With no
        // wait pending, the task can only be held up by the network, so the event loop runs for up
        // to 20 ms and the condition is looked at again.
        if (clock.pendingCalls() > 0) {
            clock.advance(1s);
            waited += 1s;
        } else {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        }
    }
    if (!settling.isReady()) {
        ADD_FAILURE() << "the storage task never finished";
    }
    return QCoro::waitFor(std::move(settling));
}

// Gives back a copy of the exception if it is an AttachmentException and nothing for any other
// type. A foreign exception therefore shows up as a failed has_value() check in the test rather
// than escaping from it.
std::optional<AttachmentException> attachmentFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const AttachmentException& exception) {
        return exception;
    } catch (...) {
    }
    return std::nullopt;
}

class StorageServiceTest : public ::testing::Test {
protected:
    // Signs the test user in through the PKCE exchange: the backend gets only the challenge when
    // the code is made, and the verifier follows with the code. The request log is then emptied,
    // so that the sign-in does not count in the tests that expect an exact number of requests or
    // none.
    StorageServiceTest() {
        const QString verifier = Pkce::generateVerifier();
        const QString code = backend.makeAuthCode(adaId, Pkce::challengeOf(verifier));
        const BackendResult<BackendSession> session = awaitTask(ada.exchangeCodeForSession(code, verifier));
        EXPECT_TRUE(session.isOk());
        backend.clearRequests();
    }

    // settleTask turns an exception into part of the outcome, so a test can look at either `value`
    // or `error` after the same call. Pauses are added to `waited`, which runs on over all the
    // calls of one test.
    TaskOutcome<QString> upload(const QByteArray& bytes, const QString& fileName, const QString& mimeType,
                                const QString& userId) {
        return driveStorageTask(clock, settleTask(storage.uploadFile(bytes, fileName, mimeType, userId)),
                                waited);
    }

    // A null result means that the delete went through; otherwise it holds what deleteFile threw,
    // ready for attachmentFailure().
    std::exception_ptr remove(const QString& path) {
        return driveStorageTask(clock, settleVoidTask(storage.deleteFile(path)), waited).error;
    }

    qsizetype requestsTo(const QString& method, const QString& pathPrefix) const {
        qsizetype count = 0;
        for (const RecordedRequest& request : backend.requests()) {
            // The conditional binds loosest, so a request counts only when both the method is
            // equal and the path starts with the prefix.
            count += request.method == method && request.path.startsWith(pathPrefix) ? 1 : 0;
        }
        return count;
    }

    // Reads the table itself instead of asking the service, so a test sees what was really stored.
    // These reads do not appear among the recorded requests: a test can call this first and still
    // expect a single request. Only the length of the content is fetched, which matters for the
    // file at the size limit.
    QJsonArray storedObjects(const QString& bucket = kStorageTestBucket) {
        return backend.selectRows(
            QStringLiteral("select name, content_type, length(bytes) as size from storage.objects "
                           "where bucket_id = $1 order by name"),
            {bucket});
    }

    // The time part of object paths: microseconds cut down to whole milliseconds, so 1234567
    // becomes 1234. It follows the fake clock, so a test whose upload has to wait must read it
    // before the upload starts.
    QString epochMs() const { return QString::number(clock.now().microsecondsSinceEpoch() / 1000); }

    const QList<PerformanceMonitoringService::Metric> metrics(const QString& name) const {
        return monitor.metrics().value(name);
    }

public:
    // The order of these members matters: the client takes its address and key from the backend,
    // the monitor takes the clock, and the storage service takes the client, the clock and the
    // monitor. Each is built after what it uses and destroyed before it.
    LocalBackend backend;
    const QString adaId = QString::fromLatin1(LocalBackend::kAdaId);
    BackendClient ada{BackendConfig{backend.baseUrl(), backend.anonKey()}};
    FakeClock clock;
    PerformanceMonitoringService monitor{clock};
    SupabaseStorageService storage{&ada, clock, monitor};
    std::chrono::milliseconds waited{0};
};

// One refused input with the exact error expected for it. `name` becomes the end of the test's
// name, so it must be unique among the cases. Without `withUser` the upload gets a null user ID.
struct RefusedUploadCase {
    const char* name;
    QByteArray bytes;
    QString fileName;
    QString mimeType;
    bool withUser;
    AttachmentError type;
    QString message;
};

// googletest finds this overload by the argument's type and prints the case's name; otherwise it
// would fall back to dumping the raw bytes of the struct.
void PrintTo(const RefusedUploadCase& row, std::ostream* out) {
    *out << row.name;
}

class RefusedUpload : public StorageServiceTest, public ::testing::WithParamInterface<RefusedUploadCase> {};

TEST_P(RefusedUpload, FailsBeforeSendingAndIsRecordedAsAFailedUpload) {
    const RefusedUploadCase& row = GetParam();
    const TaskOutcome<QString> outcome =
        upload(row.bytes, row.fileName, row.mimeType, row.withUser ? adaId : QString());

    const std::optional<AttachmentException> failure = attachmentFailure(outcome.error);
    ASSERT_TRUE(failure.has_value()) << outcome.errorText().toStdString();
    EXPECT_EQ(failure->type(), row.type);
    EXPECT_EQ(failure->message(), row.message);
    // The refusal has to come before the first attempt, since a check made by the backend would
    // leave a POST here.
    EXPECT_EQ(requestsTo(QStringLiteral("POST"), QStringLiteral("/storage")), 0);
    const QList<PerformanceMonitoringService::Metric> uploads = metrics(QStringLiteral("file_upload"));
    // Stops the test if nothing was recorded, because front() needs a list that is not empty.
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_FALSE(uploads.front().success);
    EXPECT_EQ(uploads.front().metadata.value(QStringLiteral("error_message")).toString(),
              outcome.errorText());
    // A refused upload must also close the operation it opened in the monitor, or it would stay
    // listed as running.
    EXPECT_TRUE(monitor.activeOperations().isEmpty());
}

// The first four cases break one rule each, so the message shows which check answered. The file
// one byte over the limit still rounds to 50.0 MB, which is why its message names the same size
// twice. With the case of exactly the limit further down, it fixes the boundary to the byte.
INSTANTIATE_TEST_SUITE_P(
    Inputs, RefusedUpload,
    ::testing::Values(
        RefusedUploadCase{"no_user", "x", "a.txt", "text/plain", false, AttachmentError::invalidMetadata,
                          "Invalid metadata for file \"a.txt\": User ID cannot be empty"},
        RefusedUploadCase{"no_name", "x", "", "text/plain", true, AttachmentError::invalidMetadata,
                          "Invalid metadata for file \"\": File name cannot be empty"},
        RefusedUploadCase{"no_bytes", "", "a.txt", "text/plain", true, AttachmentError::invalidMetadata,
                          "Invalid metadata for file \"a.txt\": File content cannot be empty"},
        RefusedUploadCase{"no_mime_type", "x", "a.txt", "", true, AttachmentError::invalidMetadata,
                          "Invalid metadata for file \"a.txt\": MIME type cannot be empty"},
        // The user check comes first even when everything else is wrong too.
        RefusedUploadCase{"everything_missing", "", "", "", false, AttachmentError::invalidMetadata,
                          "Invalid metadata for file \"\": User ID cannot be empty"},
        RefusedUploadCase{"one_byte_over_the_limit",
                          QByteArray(SupabaseStorageService::kMaxFileSizeBytes + 1, 'x'), "big.bin",
                          "application/octet-stream", true, AttachmentError::fileTooLarge,
                          "File \"big.bin\" (50.0 MB) exceeds maximum size limit of 50.0 MB"}),
    [](const auto& info) { return std::string(info.param.name); });

// Needs no fixture: sanitizeFileName is static and works on the name alone, without a backend or a
// clock.
TEST(StorageFileNames, AreSanitizedForObjectPaths) {
    // Whitespace counts as one run, other refused characters count singly. In "My Report
    // (final).PDF" the space and the bracket give two underscores, while the four blanks and line
    // breaks before "spaces" give one. Accents are dropped, ß becomes ss and full-width letters
    // become plain ones; the emoji gives one underscore although it takes two UTF-16 units.
    // Slashes are replaced, so "../../etc/passwd" stays a single path segment, dots included.
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("My Report (final).PDF"), QStringLiteral("my_report__final_.pdf")},
        {QStringLiteral("a<b>c:d\"e/f\\g|h?i*j"), QStringLiteral("a_b_c_d_e_f_g_h_i_j")},
        {QStringLiteral("tabs\tand  \n spaces"), QStringLiteral("tabs_and_spaces")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral(".._.._etc_passwd")},
        {QStringLiteral("plain.png"), QStringLiteral("plain.png")},
        // Only what the hosted storage takes in a key is left; the extension stays.
        {QStringLiteral("Grüße Ärger.TXT"), QStringLiteral("grusse_arger.txt")},
        {QStringLiteral("Résumé #1 [draft].docx"), QStringLiteral("resume__1__draft_.docx")},
        {QStringLiteral("报告.docx"), QStringLiteral("__.docx")},
        {QStringLiteral("50% off ~final~.pdf"), QStringLiteral("50__off__final_.pdf")},
        {QStringLiteral("🎉 ｐａｒｔｙ.png"), QStringLiteral("__party.png")},
        {QStringLiteral("a&b=c;d+e,f!g'h@i$j.txt"), QStringLiteral("a&b=c;d+e,f!g'h@i$j.txt")},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(SupabaseStorageService::sanitizeFileName(name), expected) << name.toStdString();
    }
}

// Names the hosted storage refuses as they stand (HTTP 400 InvalidKey), as the local backend does too.
TEST_F(StorageServiceTest, StoresAFileWhoseNameTheStorageWouldRefuseUnderASafeName) {
    // All three names are uploaded at the same fake millisecond, so only the sanitized part keeps
    // their paths apart. Two names that sanitize to the same text would collide here.
    for (const QString& name : {QStringLiteral("Résumé #1 [draft].docx"), QStringLiteral("报告.docx"),
                                QStringLiteral("100% ~done~.txt")}) {
        SCOPED_TRACE(name.toStdString());
        const TaskOutcome<QString> outcome = upload("bytes", name, QStringLiteral("text/plain"), adaId);
        ASSERT_TRUE(outcome.value) << outcome.errorText().toStdString();
        // Reading the time after the upload works because a first attempt that succeeds never
        // moves the clock. The exact sanitized spellings are fixed by the StorageFileNames test,
        // so this one can call the function itself.
        EXPECT_EQ(*outcome.value, adaId + QStringLiteral("/attachments/") + epochMs() + u'_' +
                                      SupabaseStorageService::sanitizeFileName(name));
    }
    EXPECT_EQ(storedObjects().size(), 3);
}

TEST_F(StorageServiceTest, StoresUnderTheSanitizedNameAndReturnsThePath) {
    const QString expectedPath =
        adaId + QStringLiteral("/attachments/") + epochMs() + QStringLiteral("_my_report__final_.pdf");
    const TaskOutcome<QString> outcome =
        upload("%PDF-1.4", QStringLiteral("My Report (final).PDF"), QStringLiteral("application/pdf"), adaId);

    ASSERT_TRUE(outcome.value) << outcome.errorText().toStdString();
    EXPECT_EQ(*outcome.value, expectedPath);
    const QJsonArray objects = storedObjects();
    ASSERT_EQ(objects.size(), 1);
    EXPECT_EQ(objects.at(0)[u"name"].toString(), expectedPath);
    EXPECT_EQ(objects.at(0)[u"content_type"].toString(), QStringLiteral("application/pdf"));
    const QList<RecordedRequest> requests = backend.requests();
    // A plain upload is one request: the service does not look first whether the path is free.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.front().headers.value(QStringLiteral("cache-control")),
              QStringLiteral("max-age=3600"));
    // With upsert off the storage refuses a path that is taken instead of overwriting it. The
    // tests for a lost answer and for an object already there both depend on this.
    EXPECT_EQ(requests.front().headers.value(QStringLiteral("x-upsert")), QStringLiteral("false"));
    const QList<PerformanceMonitoringService::Metric> uploads = metrics(QStringLiteral("file_upload"));
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_TRUE(uploads.front().success);
    // The monitor keeps the full authenticated URL, while the caller gets only the path within the
    // bucket.
    EXPECT_EQ(uploads.front().metadata.value(QStringLiteral("cloud_url")).toString(),
              ada.authenticatedObjectUrl(kStorageTestBucket, expectedPath));
    // "%PDF-1.4" is eight bytes long.
    EXPECT_EQ(uploads.front().metadata.value(QStringLiteral("bytes_transferred")).toLongLong(), 8);
    EXPECT_EQ(waited, 0ms);
}

// The limit is inclusive. The size is read back from the table, so the test also shows that the
// whole body arrived and not merely that the check let it pass.
TEST_F(StorageServiceTest, AcceptsAFileOfExactlyTheLimit) {
    const TaskOutcome<QString> outcome =
        upload(QByteArray(SupabaseStorageService::kMaxFileSizeBytes, 'x'), QStringLiteral("limit.bin"),
               QStringLiteral("application/octet-stream"), adaId);

    ASSERT_TRUE(outcome.value) << outcome.errorText().toStdString();
    const QJsonArray objects = storedObjects();
    ASSERT_EQ(objects.size(), 1);
    EXPECT_EQ(objects.at(0)[u"size"].toInteger(), SupabaseStorageService::kMaxFileSizeBytes);
}

TEST_F(StorageServiceTest, GivesUpAfterThreeFailedAttemptsAndSixSecondsOfWaiting) {
    // No `times` is given, so the fault meets all three attempts.
    backend.setFault(QStringLiteral("POST"), QStringLiteral("/storage/v1/object"),
                     BackendFault{.status = 503});
    const TaskOutcome<QString> outcome =
        upload("bytes", QStringLiteral("a.txt"), QStringLiteral("text/plain"), adaId);

    const std::optional<AttachmentException> failure = attachmentFailure(outcome.error);
    ASSERT_TRUE(failure.has_value()) << outcome.errorText().toStdString();
    EXPECT_EQ(failure->type(), AttachmentError::networkError);
    EXPECT_EQ(failure->message(),
              QStringLiteral("Network error during attachment processing: Upload failed after 3 attempts"));
    // The outer message speaks only of the attempts; the cause, here the HTTP status, must remain
    // reachable through originalError().
    EXPECT_NE(exceptionText(failure->originalError()).indexOf(QStringLiteral("503")), -1);
    EXPECT_EQ(requestsTo(QStringLiteral("POST"), QStringLiteral("/storage")), 3);
    // Two seconds after the first failure and four after the second, with no pause after the last:
    // 2 + 4 = 6.
    EXPECT_EQ(waited, 6s);
    EXPECT_TRUE(storedObjects().isEmpty());
    const QList<PerformanceMonitoringService::Metric> uploads = metrics(QStringLiteral("file_upload"));
    // Three attempts are still one upload to the monitor, so there is one record and not three.
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_FALSE(uploads.front().success);
}

TEST_F(StorageServiceTest, AStoredObjectWhoseAnswerWasLostCountsAsUploaded) {
    // The backend keeps the object but drops the answer, once. The second POST then finds the path
    // taken by the upload's own object, and that must end as a success.
    backend.setFault(QStringLiteral("POST"), QStringLiteral("/storage/v1/object"),
                     BackendFault{.storeThenDrop = true, .times = 1});
    const TaskOutcome<QString> outcome =
        upload("bytes", QStringLiteral("a.txt"), QStringLiteral("text/plain"), adaId);

    ASSERT_TRUE(outcome.value) << outcome.errorText().toStdString();
    EXPECT_EQ(requestsTo(QStringLiteral("POST"), QStringLiteral("/storage")), 2);
    EXPECT_EQ(waited, 2s);
    const QJsonArray objects = storedObjects();
    // One object also shows that the path is made once and kept for the retry. The clock has moved
    // two seconds by then, so a path made anew would have left a second object.
    ASSERT_EQ(objects.size(), 1);
    EXPECT_EQ(objects.at(0)[u"name"].toString(), *outcome.value);
    ASSERT_EQ(metrics(QStringLiteral("file_upload")).size(), 1);
    EXPECT_TRUE(metrics(QStringLiteral("file_upload")).front().success);
}

TEST_F(StorageServiceTest, AnObjectAlreadyAtThePathIsNeitherReplacedNorTakenAsOurs) {
    // Puts an object exactly where the upload will go, which works because the clock stands still
    // until the service first waits.
    const QString path = adaId + QStringLiteral("/attachments/") + epochMs() + QStringLiteral("_a.txt");
    const BackendResult<QString> earlier =
        awaitTask(ada.uploadObject(kStorageTestBucket, path, "earlier", QStringLiteral("text/plain")));
    ASSERT_TRUE(earlier.isOk());
    // Drops the preparing upload from the log, so that the three POSTs counted below are the
    // service's own.
    backend.clearRequests();

    const TaskOutcome<QString> outcome =
        upload("later", QStringLiteral("a.txt"), QStringLiteral("text/plain"), adaId);

    const std::optional<AttachmentException> failure = attachmentFailure(outcome.error);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message(),
              QStringLiteral("Network error during attachment processing: Upload failed after 3 attempts"));
    // The taken path is tried again like any other failure and ends in the same error. Unlike in
    // the lost-answer test, no attempt of this upload had stored anything, so the object there
    // must not be claimed.
    EXPECT_EQ(requestsTo(QStringLiteral("POST"), QStringLiteral("/storage")), 3);
    const QJsonArray kept = backend.selectRows(
        QStringLiteral("select convert_from(bytes, 'UTF8') as text from storage.objects where name = $1"),
        {path});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.at(0)[u"text"].toString(), QStringLiteral("earlier"));
}

TEST_F(StorageServiceTest, ProfilePhotoGoesToItsFolderAndAnswersThePublicUrl) {
    const QString path =
        adaId + QStringLiteral("/profile_photos/profile_photo_") + epochMs() + QStringLiteral(".jpg");
    const TaskOutcome<QString> outcome =
        driveStorageTask(clock, settleTask(storage.uploadProfilePhoto("\xFF\xD8\xFF", adaId)), waited);

    ASSERT_TRUE(outcome.value) << outcome.errorText().toStdString();
    // Profile photos are shown to other users, from the public bucket.
    EXPECT_EQ(*outcome.value,
              ada.publicObjectUrl(QString::fromLatin1(SupabaseStorageService::kPublicBucket), path));
    const QJsonArray objects = storedObjects(QString::fromLatin1(SupabaseStorageService::kPublicBucket));
    ASSERT_EQ(objects.size(), 1);
    EXPECT_EQ(objects.at(0)[u"name"].toString(), path);
    // A client without a session or key: the photo must be readable by anyone who has the returned
    // URL.
    HttpClient anyone;
    const HttpResponse served = awaitTask(anyone.send(HttpRequest::get(*outcome.value)));
    ASSERT_TRUE(served.isOk()) << served.error->message.toStdString();
    EXPECT_EQ(served.body, "\xFF\xD8\xFF");
    EXPECT_EQ(objects.at(0)[u"content_type"].toString(), QStringLiteral("image/jpeg"));
    const QList<PerformanceMonitoringService::Metric> uploads =
        metrics(QStringLiteral("file_upload_profile_photo"));
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_TRUE(uploads.front().success);
}

// A failed check keeps its own type and text and is not wrapped as a network error. Only the end
// of the message is compared, which leaves the file name inside it open.
TEST_F(StorageServiceTest, ProfilePhotoWithoutAUserIsRefusedWithTheCheckItself) {
    const TaskOutcome<QString> outcome =
        driveStorageTask(clock, settleTask(storage.uploadProfilePhoto("\xFF\xD8\xFF", QString())), waited);

    const std::optional<AttachmentException> failure = attachmentFailure(outcome.error);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->type(), AttachmentError::invalidMetadata);
    EXPECT_TRUE(failure->message().endsWith(QStringLiteral(": User ID cannot be empty")));
    EXPECT_TRUE(backend.requests().isEmpty());
    ASSERT_EQ(metrics(QStringLiteral("file_upload_profile_photo")).size(), 1);
    EXPECT_FALSE(metrics(QStringLiteral("file_upload_profile_photo")).front().success);
}

TEST_F(StorageServiceTest, DeleteIsRetriedUntilItGoesThrough) {
    const TaskOutcome<QString> stored =
        upload("bytes", QStringLiteral("a.txt"), QStringLiteral("text/plain"), adaId);
    ASSERT_TRUE(stored.value);
    backend.clearRequests();
    // Set after the upload and only for DELETE. Two answers of 500 use it up, so the third attempt
    // reaches the storage, after pauses of two and four seconds.
    backend.setFault(QStringLiteral("DELETE"), QStringLiteral("/storage/v1/object"),
                     BackendFault{.status = 500, .times = 2});

    const std::exception_ptr failure = remove(*stored.value);

    EXPECT_FALSE(failure) << exceptionText(failure).toStdString();
    EXPECT_EQ(requestsTo(QStringLiteral("DELETE"), QStringLiteral("/storage")), 3);
    EXPECT_EQ(waited, 6s);
    EXPECT_TRUE(storedObjects().isEmpty());
}

TEST_F(StorageServiceTest, DeleteGivesUpAfterThreeAttempts) {
    backend.setFault(QStringLiteral("DELETE"), QStringLiteral("/storage/v1/object"),
                     BackendFault{.status = 500});

    // Nothing needs to be stored at this path, since each attempt is answered with 500.
    const std::optional<AttachmentException> failure =
        attachmentFailure(remove(adaId + QStringLiteral("/attachments/1_a.txt")));

    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message(),
              QStringLiteral("Network error during attachment processing: Delete failed after 3 attempts"));
    EXPECT_EQ(requestsTo(QStringLiteral("DELETE"), QStringLiteral("/storage")), 3);
    EXPECT_EQ(waited, 6s);
}

TEST_F(StorageServiceTest, EmptyPathsAreRefusedWithoutAsking) {
    const QString expected = QStringLiteral("Invalid metadata for file \"\": File path cannot be empty");
    // getObjectUrl throws straight from the call, while deleteFile reports through its task, so
    // the two need different ways of catching the same error.
    try {
        storage.getObjectUrl(QString());
        ADD_FAILURE() << "an empty path got a URL";
    } catch (const AttachmentException& failure) {
        EXPECT_EQ(failure.message(), expected);
    }
    const std::optional<AttachmentException> deleteFailure = attachmentFailure(remove(QString()));
    ASSERT_TRUE(deleteFailure.has_value());
    EXPECT_EQ(deleteFailure->message(), expected);
    EXPECT_TRUE(backend.requests().isEmpty());
}

TEST_F(StorageServiceTest, WithoutAClientOfItsOwnUsesTheProcessClient) {
    // The process-wide client is set before the service is built with a null client, so the upload
    // can only work if the service falls back to it.
    SupabaseService::setClient(&ada);
    SupabaseStorageService shared(nullptr, clock, monitor);
    const TaskOutcome<QString> outcome = driveStorageTask(
        clock,
        settleTask(shared.uploadFile("bytes", QStringLiteral("b.txt"), QStringLiteral("text/plain"), adaId)),
        waited);
    // Reset before the checks, because a failing ASSERT leaves the test at once and the
    // process-wide pointer would then outlive `ada`, which goes away with the fixture.
    SupabaseService::setClient(nullptr);

    ASSERT_TRUE(outcome.value) << outcome.errorText().toStdString();
    EXPECT_EQ(storedObjects().size(), 1);
}

}  // namespace
