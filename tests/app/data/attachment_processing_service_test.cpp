/*
 * Drives attachment preparation from validation to the finished records, and separately tests the
 * retry helper that network work goes through. The preparation tests hold all pool threads, start
 * the coroutine, change files while its first worker step is queued, then let the workers go and
 * run the event loop until a result arrives. Their fake clock stands still, so a run that waited
 * for a retry would never finish. The retry tests do the opposite and move the clock by hand to
 * measure the waits.
 */
#include "data/services/attachment_processing_service.h"
#include "data/services/attachment_validation_service.h"
#include "platform/backend/backend_exception.h"

#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/png_bytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;
using PreparedList = AttachmentProcessingResult<QList<AttachmentModel>>;

// Keeps every worker thread of the global pool busy until release(), so a test can change the files
// between the moment a step hands its work to a worker and the moment the work runs.
class HeldWorkerPool {
public:
    // Queues one blocking task for each thread the global pool may run. The pool should be idle at
    // this point, since the constructor returns only after all of its own tasks have started.
    HeldWorkerPool() : m_count(QThreadPool::globalInstance()->maxThreadCount()) {
        for (int i = 0; i < m_count; ++i) {
            QThreadPool::globalInstance()->start([this] {
                m_started.release();
                m_release.acquire();
            });
        }
        // Without this wait a thread could still be free, and work queued by the code under test
        // might run before the files are changed.
        m_started.acquire(m_count);
    }
    // Frees the threads even if the scope is left early; otherwise the global pool would stay
    // blocked for the tests that follow.
    ~HeldWorkerPool() { release(); }

    // Called once by prepare and again by the destructor; the flag turns the second call into
    // nothing.
    void release() {
        if (!m_released) {
            m_released = true;
            m_release.release(m_count);
        }
    }

private:
    int m_count;
    bool m_released = false;
    // The first semaphore counts tasks that have begun, and the second holds them until enough
    // permits for all of them are released.
    QSemaphore m_started;
    QSemaphore m_release;
};

// A picture that compresses badly, so its PNG is far larger than a thumbnail may be.
QImage noisyPicture(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    // The fixed seed gives the same pixels on each run, so the encoded size does not vary between
    // runs.
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // The upper byte makes each pixel opaque and the other 24 bits stay random, which
            // leaves the encoder little to compress.
            line[x] = random.generate() | 0xFF000000u;
        }
    }
    return image;
}

// Source files and kept images go to separate temporary folders, so a changed path shows that a
// copy was made.
class AttachmentPreparationTest : public ::testing::Test {
public:
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = m_sources.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Writes the file and describes it truthfully: the size is that of the bytes and the type
    // follows from the MIME type. Validation then has nothing to object to unless the test alters
    // the record or the file.
    AttachmentModel attachmentOf(const QString& name, const QString& mimeType, const QByteArray& bytes) {
        return AttachmentModel{.id = QStringLiteral("id-") + name,
                               .name = name,
                               .path = writeFile(name, bytes),
                               .size = bytes.size(),
                               .mimeType = mimeType,
                               .type = AttachmentModel::determineAttachmentType(mimeType)};
    }

    // Starts the preparation, lets `whileWorking` change the files while its first worker step waits,
    // then runs the event loop until it ends. The fake clock never moves: a wait would not end.
    std::optional<PreparedList> prepare(const QList<AttachmentModel>& attachments,
                                        const std::function<void()>& whileWorking = {}) {
        std::optional<PreparedList> result;
        // The pool must be blocked before the coroutine starts, or its first worker step could run
        // at once.
        HeldWorkerPool pool;
        // The coroutine reads its captures through the closure object, so the lambda is kept in a
        // named variable that outlives the run.
        const auto run = [&]() -> QCoro::Task<> {
            PreparedList prepared = co_await m_service.processAttachments(attachments);
            result.emplace(std::move(prepared));
        };
        // A QCoro task starts as soon as it is called and runs to its first suspension, so by the
        // next line the first worker step is waiting behind the blocked threads.
        auto runner = run();
        if (whileWorking) {
            whileWorking();
        }
        pool.release();
        // The coroutine is resumed through the event loop, so blocking this thread would stop it.
        // After 20 seconds the wait gives up and the empty result is returned for the caller to
        // assert on.
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20'000))
            << "the preparation did not end";
        // The blocking tasks use the semaphores of the local pool object, so they have to finish
        // before it is destroyed at the end of this function.
        QThreadPool::globalInstance()->waitForDone();
        return result;
    }

    // The fixture never creates this folder, so its existence after a run means that the history
    // step was reached.
    QString keptFolder() const { return m_data.filePath(QStringLiteral("chat_attachments")); }

    QTemporaryDir m_sources;
    QTemporaryDir m_data;
    FakeClock m_clock;
    // The initialiser uses the data folder and the clock. Members are built in the order they are
    // declared, so both must stay above the service.
    AttachmentProcessingService m_service{std::make_shared<AttachmentValidationService>(),
                                          AttachmentNetworkService(m_clock),
                                          ImageAttachmentService(keptFolder(), &m_clock)};
};

// The same bytes are written to disk and later encoded by the test to form the expected inline
// content.
const QByteArray kPreparedPdf("%PDF-1.7\n1 0 obj\n<<>>\nendobj\n");
const QByteArray kPreparedPng = encodePng(QImage(4, 3, QImage::Format_RGB32));

// One attachment through the whole preparation.
struct PreparationCase {
    const char* name;
    const char* fileName;
    const char* mimeType;
    // The defaults describe an ordinary local file that is prepared successfully, so a row names
    // only what differs from that.
    AttachmentStorageType storage = AttachmentStorageType::local;
    bool withCloudUrl = false;
    bool writeFile = true;
    std::optional<QString> presetBase64{};
    // Expectations.
    bool expectSuccess = true;
    std::optional<QString> expectErrorMessage{};  // "$PATH" stands for the file's path
    // A kept copy changes the path of the prepared record; without one the path must still be the
    // source file.
    bool expectKeptCopy = false;
    bool expectAvailable = true;
    bool expectThumbnail = false;
};

std::string preparationCaseName(const ::testing::TestParamInfo<PreparationCase>& info) {
    return info.param.name;
}

// The parameter comes through WithParamInterface because the fixture already derives from Test,
// and TestWithParam would bring in that base a second time.
class AttachmentPreparationRows : public AttachmentPreparationTest,
                                  public ::testing::WithParamInterface<PreparationCase> {};

TEST_P(AttachmentPreparationRows, PutsTheContentInlineAndKeepsImagesForTheHistory) {
    const PreparationCase& row = GetParam();
    const QString mimeType = QString::fromUtf8(row.mimeType);
    const QByteArray bytes = mimeType == u"application/pdf" ? kPreparedPdf : kPreparedPng;
    AttachmentModel attachment = attachmentOf(QString::fromUtf8(row.fileName), mimeType, bytes);
    // The file is written first and removed afterwards, so the record keeps a real size and the
    // only thing wrong is the missing file.
    if (!row.writeFile) {
        QFile::remove(attachment.path);
    }
    attachment.storageType = row.storage;
    if (row.withCloudUrl) {
        attachment.cloudUrl = QStringLiteral("https://files.example.test/") + attachment.name;
    }
    attachment.base64Data = row.presetBase64;

    const std::optional<PreparedList> result = prepare({attachment});
    ASSERT_TRUE(result);

    ASSERT_EQ(result->isSuccess(), row.expectSuccess) << result->toString().toStdString();
    if (!row.expectSuccess) {
        ASSERT_TRUE(result->error());
        // The temporary folder has a different name on each run, so the path is put into the
        // expected text here.
        EXPECT_EQ(result->error()->message(),
                  QString(*row.expectErrorMessage).replace(QStringLiteral("$PATH"), attachment.path));
        return;
    }
    ASSERT_EQ(result->data()->size(), 1);
    const AttachmentModel& prepared = result->data()->first();
    EXPECT_EQ(prepared.isAvailable, row.expectAvailable);
    EXPECT_EQ(prepared.path, row.expectKeptCopy ? keptFolder() + u'/' + attachment.name : attachment.path);
    EXPECT_EQ(prepared.thumbnailData.has_value(), row.expectThumbnail);
    // The order of these branches matters: a placeholder must be empty, content given beforehand
    // must come through unchanged, and only the remaining rows compare with the bytes of the file.
    if (!row.expectAvailable) {
        EXPECT_FALSE(prepared.hasBase64Data()) << "a placeholder carries no content";
    } else if (row.presetBase64) {
        EXPECT_EQ(prepared.base64Data, row.presetBase64) << "present data is not read again";
    } else {
        EXPECT_EQ(prepared.base64Data, QStringLiteral("data:") + mimeType + QStringLiteral(";base64,") +
                                           QString::fromLatin1(bytes.toBase64()));
    }
}

// Local and both images are copied and get a thumbnail, while PDFs get neither. A cloud image with
// a URL is read and gets a thumbnail but no copy. Without a URL it becomes an unavailable
// placeholder, and the run still succeeds. A missing file fails validation even when its content
// is already inline.
INSTANTIATE_TEST_SUITE_P(
    Rows, AttachmentPreparationRows,
    ::testing::Values(
        PreparationCase{.name = "local_png_read_and_kept",
                        .fileName = "photo.png",
                        .mimeType = "image/png",
                        .expectKeptCopy = true,
                        .expectThumbnail = true},
        PreparationCase{.name = "png_with_data_not_read_again",
                        .fileName = "photo.png",
                        .mimeType = "image/png",
                        .presetBase64 = QStringLiteral("data:image/png;base64,AAAA"),
                        .expectKeptCopy = true,
                        .expectThumbnail = true},
        PreparationCase{
            .name = "local_pdf_read_not_copied", .fileName = "paper.pdf", .mimeType = "application/pdf"},
        PreparationCase{.name = "pdf_with_data_not_read_again",
                        .fileName = "paper.pdf",
                        .mimeType = "application/pdf",
                        .presetBase64 = QStringLiteral("data:application/pdf;base64,JVBERg==")},
        PreparationCase{
            .name = "missing_pdf_fails_validation",
            .fileName = "paper.pdf",
            .mimeType = "application/pdf",
            .writeFile = false,
            .expectSuccess = false,
            .expectErrorMessage = QStringLiteral("Invalid metadata for file \"Multiple files\": "
                                                 "Validation failed: File \"paper.pdf\" not found at "
                                                 "path: $PATH")},
        PreparationCase{
            .name = "missing_png_with_data_still_fails_validation",
            .fileName = "photo.png",
            .mimeType = "image/png",
            .writeFile = false,
            .presetBase64 = QStringLiteral("data:image/png;base64,AAAA"),
            .expectSuccess = false,
            .expectErrorMessage = QStringLiteral("Invalid metadata for file \"Multiple files\": "
                                                 "Validation failed: File \"photo.png\" not found at "
                                                 "path: $PATH")},
        PreparationCase{.name = "cloud_png_with_url_read_not_copied",
                        .fileName = "photo.png",
                        .mimeType = "image/png",
                        .storage = AttachmentStorageType::cloud,
                        .withCloudUrl = true,
                        .expectThumbnail = true},
        PreparationCase{.name = "cloud_png_without_url_becomes_a_placeholder",
                        .fileName = "photo.png",
                        .mimeType = "image/png",
                        .storage = AttachmentStorageType::cloud,
                        .expectAvailable = false},
        PreparationCase{.name = "both_png_without_url_keeps_its_copy",
                        .fileName = "photo.png",
                        .mimeType = "image/png",
                        .storage = AttachmentStorageType::both,
                        .expectKeptCopy = true,
                        .expectThumbnail = true},
        PreparationCase{.name = "both_pdf_with_url_read",
                        .fileName = "paper.pdf",
                        .mimeType = "application/pdf",
                        .storage = AttachmentStorageType::both,
                        .withCloudUrl = true}),
    preparationCaseName);

// Eleven is one more than the limit of ten. Each file is sound in itself, so the count alone fails
// the batch, and the error names the batch instead of one file.
TEST_F(AttachmentPreparationTest, ABatchOfElevenFailsBeforeAnyFileIsRead) {
    QList<AttachmentModel> batch;
    for (int i = 0; i < 11; ++i) {
        batch.append(
            attachmentOf(QStringLiteral("p%1.png").arg(i), QStringLiteral("image/png"), kPreparedPng));
    }
    const std::optional<PreparedList> result = prepare(batch);
    ASSERT_TRUE(result);
    ASSERT_FALSE(result->isSuccess());
    EXPECT_EQ(result->error()->message(),
              QStringLiteral("Invalid metadata for file \"Multiple files\": Validation "
                             "failed: Too many attachments (11). Maximum allowed: 10"));
    EXPECT_EQ(result->data(), std::nullopt);
    EXPECT_FALSE(QDir(keptFolder()).exists()) << "nothing reached the history step";
}

TEST_F(AttachmentPreparationTest, AFileDeletedBeforeItIsReadFailsAtOnceWithItsOwnError) {
    const AttachmentModel pdf =
        attachmentOf(QStringLiteral("paper.pdf"), QStringLiteral("application/pdf"), kPreparedPdf);

    // Validation has already passed when the file disappears. The error is therefore the plain
    // missing-file one, without the "Invalid metadata" text that the table expects for a file
    // missing from the start.
    const std::optional<PreparedList> result = prepare({pdf}, [&] { QFile::remove(pdf.path); });

    ASSERT_TRUE(result);
    ASSERT_FALSE(result->isSuccess());
    EXPECT_EQ(*result->error(), AttachmentException::fileNotFound(pdf.name, pdf.path));
    // A retry would have left a call waiting on the clock, which never moves here.
    EXPECT_EQ(m_clock.pendingCalls(), 0u);
    EXPECT_EQ(m_clock.monotonic(), 0us) << "a missing file is not waited on";
}

// Attachments are handled in order and the first error ends the run. The third is a local PNG,
// which would have been copied to the kept folder had its turn come.
TEST_F(AttachmentPreparationTest, TheSecondOfThreeFailingEndsTheRunWithItsError) {
    const AttachmentModel first =
        attachmentOf(QStringLiteral("one.pdf"), QStringLiteral("application/pdf"), kPreparedPdf);
    const AttachmentModel second =
        attachmentOf(QStringLiteral("two.pdf"), QStringLiteral("application/pdf"), kPreparedPdf);
    AttachmentModel third =
        attachmentOf(QStringLiteral("three.png"), QStringLiteral("image/png"), kPreparedPng);

    // The batch passes; the second file goes away while the first is read.
    const std::optional<PreparedList> result =
        prepare({first, second, third}, [&] { QFile::remove(second.path); });

    ASSERT_TRUE(result);
    ASSERT_FALSE(result->isSuccess());
    EXPECT_EQ(*result->error(), AttachmentException::fileNotFound(second.name, second.path));
    EXPECT_EQ(result->warnings(), std::nullopt);
    EXPECT_FALSE(QDir(keptFolder()).exists()) << "the third image was never kept";
}

struct ThumbnailCase {
    const char* name;
    // A function and not ready bytes, so that the large pictures are built when the test runs and
    // not while the table is being registered.
    std::function<QByteArray()> pngBytes;
    // Expected: the file's own bytes, a scaled JPEG of this size, or no thumbnail.
    bool expectOwnBytes;
    // Left empty together with a false expectOwnBytes, it means that no thumbnail is expected.
    std::optional<QSize> expectJpegSize;
};

std::string thumbnailCaseName(const ::testing::TestParamInfo<ThumbnailCase>& info) {
    return info.param.name;
}

class PreparationThumbnails : public AttachmentPreparationTest,
                              public ::testing::WithParamInterface<ThumbnailCase> {};

// Each picture goes through the whole preparation. The thumbnail is then compared with the file's
// own bytes, found missing with a warning, or decoded to check its size.
TEST_P(PreparationThumbnails, StayWithinTheThumbnailLimit) {
    const ThumbnailCase& row = GetParam();
    const QByteArray bytes = row.pngBytes();
    const AttachmentModel png = attachmentOf(QStringLiteral("shot.png"), QStringLiteral("image/png"), bytes);

    const std::optional<PreparedList> result = prepare({png});

    ASSERT_TRUE(result && result->isSuccess()) << (result ? result->toString().toStdString() : "");
    const AttachmentModel& prepared = result->data()->first();
    if (row.expectOwnBytes) {
        EXPECT_EQ(prepared.thumbnailData, bytes);
        return;
    }
    // A thumbnail that cannot be made does not fail the run: the attachment is still prepared and
    // the problem appears only as a warning.
    if (!row.expectJpegSize) {
        EXPECT_EQ(prepared.thumbnailData, std::nullopt);
        EXPECT_EQ(result->warnings(),
                  QStringList{QStringLiteral("Could not generate thumbnail for shot.png")});
        return;
    }
    ASSERT_TRUE(prepared.thumbnailData);
    EXPECT_LE(prepared.thumbnailData->size(), AttachmentProcessingService::kMaxThumbnailBytes);
    // FF D8 is the marker that opens a JPEG stream. It shows that the picture was encoded again
    // and is not a cut-down copy of the PNG.
    EXPECT_TRUE(prepared.thumbnailData->startsWith("\xFF\xD8"));
    EXPECT_EQ(QImage::fromData(*prepared.thumbnailData, "JPEG").size(), *row.expectJpegSize);
}

// The longer side is brought down to 256 and the other follows in proportion: 800 x 600 becomes
// 256 x 192, and 300 x 1200 becomes 64 x 256. A 200 x 180 picture is never enlarged; its file is
// too big, so it is only encoded again at the same size.
INSTANTIATE_TEST_SUITE_P(
    Rows, PreparationThumbnails,
    ::testing::Values(ThumbnailCase{"small_file_is_its_own_thumbnail",
                                    [] { return encodePng(noisyPicture(100, 60)); }, true, std::nullopt},
                      ThumbnailCase{"exactly_the_limit_is_its_own_thumbnail",
                                    [] {
                                        QByteArray bytes = encodePng(QImage(8, 8, QImage::Format_RGB32));
                                        // Zero bytes after the end of the PNG bring the file to
                                        // exactly the limit, which shows that the limit itself
                                        // still counts as small enough.
                                        bytes.append(QByteArray(
                                            AttachmentProcessingService::kMaxThumbnailBytes - bytes.size(),
                                            '\0'));
                                        return bytes;
                                    },
                                    true, std::nullopt},
                      ThumbnailCase{"wide_picture_is_scaled_to_256",
                                    [] { return encodePng(noisyPicture(800, 600)); }, false, QSize(256, 192)},
                      ThumbnailCase{"tall_picture_is_scaled_to_256",
                                    [] { return encodePng(noisyPicture(300, 1200)); }, false, QSize(64, 256)},
                      ThumbnailCase{"large_picture_under_256_keeps_its_size",
                                    [] { return encodePng(noisyPicture(200, 180)); }, false, QSize(200, 180)},
                      ThumbnailCase{"undecodable_large_file_gets_a_warning",
                                    [] {
                                        // The length of eight covers the PNG signature. The filler
                                        // behind it is no valid picture, and its size rules out
                                        // using the file as its own thumbnail, so decoding has to
                                        // be tried and fails.
                                        QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
                                        bytes.append(QByteArray(200'000, 'x'));
                                        return bytes;
                                    },
                                    false, std::nullopt}),
    thumbnailCaseName);

// executeWithRetry on its own: which failures are tried again and how long it waits.
struct RetryCase {
    const char* name;
    // Called for each failing run, so every attempt throws a newly made exception.
    std::function<std::exception_ptr()> failure;
    int failingRuns;  // the first runs that fail
    int expectRuns;
    bool expectSuccess;
    std::optional<AttachmentError> expectKind;
    const char* expectMessage;
    // The total of the waits between attempts, measured on the fake clock.
    std::chrono::milliseconds expectWaited;
};

std::string retryCaseName(const ::testing::TestParamInfo<RetryCase>& info) {
    return info.param.name;
}

class AttachmentRetry : public ::testing::TestWithParam<RetryCase> {};

// Runs one operation that fails a set number of times, then checks how often it was called, how
// much fake time passed and what the last failure was turned into.
TEST_P(AttachmentRetry, RetriesOnlyWhatAnotherAttemptCanMend) {
    const RetryCase& row = GetParam();
    FakeClock clock;
    AttachmentNetworkService network(clock);
    int runs = 0;
    const AttachmentNetworkService::Operation<QString> operation = [&]() -> QCoro::Task<QString> {
        ++runs;
        // With failingRuns at 0 the failure function is never called. The first row depends on
        // this, because its exception pointer is null and must not be rethrown.
        if (runs <= row.failingRuns) {
            std::rethrow_exception(row.failure());
        }
        co_return QStringLiteral("done");
    };
    std::optional<AttachmentProcessingResult<QString>> result;
    const auto run = [&]() -> QCoro::Task<> {
        AttachmentProcessingResult<QString> r =
            co_await network.executeWithRetry(operation, QStringLiteral("a.pdf"));
        result.emplace(std::move(r));
    };
    auto runner = run();
    // Each step moves the clock by half a second, and the loop stops at the first step that yields
    // a result. A hundred steps allow 50 seconds, well above the longest expected wait of 5.
    for (int step = 0; step < 100 && !result; ++step) {
        clock.advance(500ms);
    }

    ASSERT_TRUE(result);
    EXPECT_EQ(runs, row.expectRuns);
    EXPECT_EQ(result->isSuccess(), row.expectSuccess);
    // The clock moves only in half-second steps, so the end is accepted within one step of the
    // expected time. For 1000 ms that is from 1000 up to but not including 1500.
    EXPECT_EQ(clock.monotonic() >= row.expectWaited && clock.monotonic() < row.expectWaited + 500ms, true)
        << clock.monotonic().count();
    // Rows that end in success leave the kind empty, so there is no error to compare.
    if (row.expectKind) {
        ASSERT_TRUE(result->error());
        EXPECT_EQ(result->error()->type(), *row.expectKind);
        EXPECT_EQ(result->error()->message(), QString::fromUtf8(row.expectMessage));
    }
}

// There are at most three attempts, with waits of one and four seconds between them and none after
// the last, so three failures take 1 + 4 = 5 seconds. For a plain exception the text decides:
// "read Timeout" becomes a processing timeout although its T is a capital, while "socket closed"
// becomes a network error.
INSTANTIATE_TEST_SUITE_P(
    Rows, AttachmentRetry,
    ::testing::Values(
        RetryCase{"succeeds_at_once", [] { return std::exception_ptr(); }, 0, 1, true, std::nullopt, "", 0ms},
        RetryCase{"second_attempt_after_one_second",
                  [] { return std::make_exception_ptr(std::runtime_error("socket closed")); }, 1, 2, true,
                  std::nullopt, "", 1000ms},
        RetryCase{"three_failures_wait_one_then_four_seconds",
                  [] { return std::make_exception_ptr(std::runtime_error("socket closed")); }, 3, 3, false,
                  AttachmentError::networkError,
                  "Network error during attachment processing: Network operation failed: socket closed",
                  5000ms},
        RetryCase{"timeout_text_is_a_processing_timeout",
                  [] { return std::make_exception_ptr(std::runtime_error("read Timeout")); }, 3, 3, false,
                  AttachmentError::processingTimeout,
                  "Processing timeout for file \"a.pdf\" during network operation (timeout: 30s)", 5000ms},
        RetryCase{"backend_timeout_is_a_network_request_timeout",
                  [] {
                      // The message does not contain the word "timeout" in one piece, so the
                      // backend error kind has to lead to this result. The expected text says
                      // "network request" where the plain exception gives "network operation".
                      return std::make_exception_ptr(BackendException(BackendError{
                          BackendErrorKind::timeout, 0, {}, QStringLiteral("time-out ran out"), {}}));
                  },
                  3, 3, false, AttachmentError::processingTimeout,
                  "Processing timeout for file \"a.pdf\" during network request (timeout: 30s)", 5000ms},
        RetryCase{"backend_refusal_is_an_http_error",
                  [] {
                      // The backend's message appears in the expected text behind "HTTP error",
                      // but the status 502 does not.
                      return std::make_exception_ptr(BackendException(BackendError{
                          BackendErrorKind::function, 502, {}, QStringLiteral("Bad gateway"), {}}));
                  },
                  3, 3, false, AttachmentError::networkError,
                  "Network error during attachment processing: HTTP error: Bad gateway", 5000ms},
        RetryCase{"no_connection_is_a_connection_failure",
                  [] {
                      // Differs from the refusal above by its kind and a status of 0, and the text
                      // then speaks of a failed connection.
                      return std::make_exception_ptr(BackendException(BackendError{
                          BackendErrorKind::network, 0, {}, QStringLiteral("Connection refused"), {}}));
                  },
                  3, 3, false, AttachmentError::networkError,
                  "Network error during attachment processing: Network connection failed: Connection refused",
                  5000ms},
        RetryCase{"missing_file_is_not_retried",
                  [] {
                      // The operation would fail three times, but one run is expected with no
                      // wait. The attachment error comes back with its own kind and text instead
                      // of being wrapped as a network error.
                      return std::make_exception_ptr(AttachmentException::fileNotFound(
                          QStringLiteral("a.pdf"), QStringLiteral("/gone/a.pdf")));
                  },
                  3, 1, false, AttachmentError::fileNotFound, "File \"a.pdf\" not found at path: /gone/a.pdf",
                  0ms},
        RetryCase{"unreadable_file_is_not_retried",
                  [] {
                      // Denied access is handled in the same way as a missing file: one run, no
                      // wait and the original message.
                      return std::make_exception_ptr(AttachmentException::permissionDenied(
                          QStringLiteral("a.pdf"), QStringLiteral("/x/a.pdf")));
                  },
                  3, 1, false, AttachmentError::permissionDenied,
                  "Permission denied accessing file \"a.pdf\" at path: /x/a.pdf", 0ms}),
    retryCaseName);

}  // namespace
