/*
 * Runs the model store against a local HTTP server and a temporary documents folder. A test
 * scripts the server's reply, builds a store that expects a file of known size and hash, awaits
 * the download, and then looks at both the store's answers and the disk. The failure cases share
 * one test body that demands the right error and an empty repository folder. The remaining tests
 * cover progress, cancelling, an unreachable server, the listing of local models and where the
 * download address is read from.
 */
#include "platform/speech/speech_model_store.h"

#include "platform/speech/speech_model_download_error.h"

#include "support/await_task.h"
#include "support/local_http_server.h"
#include "support/qt_printers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// The same 200,000 bytes on each call, so size and hash are known without a real model. The
// pattern repeats after 251 bytes, and the largest product, 199,999 × 7919, still fits a 32-bit
// int.
QByteArray modelBytes() {
    QByteArray bytes;
    for (int i = 0; i < 200'000; ++i) {
        bytes.append(char((i * 7919) % 251));
    }
    return bytes;
}

// Size and hash are taken from the bytes themselves. Tests pass the intact model here and let the
// server send something else when a check is meant to fail.
SpeechModelFile expectedFile(const QByteArray& bytes) {
    return {QStringLiteral("ggml-base.bin"), bytes.size(),
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()};
}

class SpeechModelStoreTest : public ::testing::Test {
protected:
    // Each call makes a new store on the same folder and server, so a test sets the server's reply
    // first and then picks what the store should expect.
    SpeechModelStore store(const SpeechModelFile& expected) const {
        return SpeechModelStore(m_documents.path(),
                                m_server.baseUrl().resolved(QUrl(QStringLiteral("/ggml-base.bin"))),
                                expected);
    }

    QTemporaryDir m_documents;
    LocalHttpServer m_server;
    const QByteArray m_bytes = modelBytes();
};

TEST_F(SpeechModelStoreTest, DownloadsCheckedModelIntoTheVariantFolder) {
    m_server.on(QStringLiteral("GET"), QStringLiteral("/ggml-base.bin"), ScriptedReply::raw(200, m_bytes));
    SpeechModelStore models = store(expectedFile(m_bytes));
    EXPECT_FALSE(models.hasModel());
    EXPECT_TRUE(models.localModels().isEmpty());

    const QString folder = awaitTask(models.download());

    EXPECT_EQ(folder, m_documents.path() +
                          QStringLiteral("/quillox-speech/models/whisper.cpp/ggml/openai_whisper-base"));
    QFile model(folder + QStringLiteral("/ggml-base.bin"));
    ASSERT_TRUE(model.open(QIODevice::ReadOnly));
    EXPECT_EQ(model.readAll(), m_bytes);
    EXPECT_TRUE(models.hasModel());
    EXPECT_EQ(models.localModels(), QStringList{QStringLiteral("openai_whisper-base")});
    // The filter takes plain files and not folders: a partial download left behind would fail
    // this, while a folder for the model may stay.
    EXPECT_EQ(QDir(models.repositoryFolder()).entryList(QDir::Files), QStringList{});

    // A model on disk is not fetched again.
    awaitTask(models.download());
    EXPECT_EQ(m_server.requests().size(), 1);
}

// Qt's warnings while it lives.
class QtWarnings {
public:
    // A Qt message handler is a plain function without a context argument, so the lines are
    // reached through a static pointer. It is set before the handler goes in and cleared after the
    // old handler is back, so the handler never meets a dangling list. Keep one such object alive
    // at a time, since they would share that pointer.
    QtWarnings() {
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler(&QtWarnings::take);
    }
    ~QtWarnings() {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    const QStringList& lines() const { return m_lines; }

private:
    // Takes messages of all types and does not pass them on, so nothing Qt logs reaches the
    // earlier handler while the object lives.
    static void take(QtMsgType, const QMessageLogContext&, const QString& message) {
        if (s_lines) {
            s_lines->append(message);
        }
    }
    static inline QStringList* s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

// A row builds its reply from the model through a function because rows are made before any
// fixture exists, and the bytes belong to the fixture.
struct FailedDownload {
    const char* name;
    std::function<ScriptedReply(const QByteArray& model)> serve;
    SpeechModelDownloadError::Kind kind;
    const char* reason;
};

// The base fixture already is a ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class SpeechModelStoreFailureTest : public SpeechModelStoreTest,
                                    public ::testing::WithParamInterface<FailedDownload> {};

TEST_P(SpeechModelStoreFailureTest, LeavesNothingAndSaysWhy) {
    const FailedDownload& row = GetParam();
    m_server.on(QStringLiteral("GET"), QStringLiteral("/ggml-base.bin"), row.serve(m_bytes));
    SpeechModelStore models = store(expectedFile(m_bytes));
    // Short, yet long enough for a busy machine to answer at all.
    models.setStallTimeout(std::chrono::milliseconds(1500));
    // A loaded machine only makes a trickle slower; the other rows send far faster than this.
    models.setRateCheck(std::chrono::milliseconds(500), std::chrono::seconds(60));
    // In place before the download starts, so messages from the transfer and from its clean-up
    // after the failure are both caught.
    const QtWarnings warnings;

    try {
        awaitTask(models.download());
        // FAIL returns from the test, so the checks below run only after a
        // SpeechModelDownloadError. Another exception type would pass the catch and be reported by
        // the test framework.
        FAIL() << "the download succeeded";
    } catch (const SpeechModelDownloadError& error) {
        EXPECT_EQ(error.kind(), row.kind) << error.what();
        EXPECT_EQ(error.reason(), QString::fromUtf8(row.reason));
    }
    EXPECT_FALSE(models.hasModel());
    // Folders count here as well as files, so an empty variant folder left by the failed download
    // would also be found.
    EXPECT_EQ(QDir(models.repositoryFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{});
    // Qt logs "device not open" when a closed QIODevice is read or written, which would mean that
    // the clean-up closed a device still in use.
    for (const QString& line : warnings.lines()) {
        EXPECT_FALSE(line.contains(QLatin1String("device not open"))) << line.toStdString();
    }
}

// Declares the body as binary, so that a row built on this fails for its bytes or timing and not
// for looking like a web page.
ScriptedReply model(const QByteArray& bytes) {
    ScriptedReply reply = ScriptedReply::raw(200, bytes);
    reply.contentType = "application/octet-stream";
    return reply;
}

// The plain body stays empty, and the content travels in the chunks alone.
ScriptedReply inChunks(QList<QByteArray> chunks, std::chrono::milliseconds interval) {
    ScriptedReply reply = model({});
    reply.chunks = std::move(chunks);
    reply.chunkInterval = interval;
    return reply;
}

// `size` bytes of the model at a time, `interval` apart.
ScriptedReply trickled(const QByteArray& bytes, qsizetype size, std::chrono::milliseconds interval) {
    // 64 bytes every 100 ms split the 200,000 bytes into 3,125 chunks and take about 312 seconds.
    // The gaps stay well below the stall timeout of 1,500 ms, so it is the slow rate that has to
    // end such a transfer. The last chunk may be shorter, as mid() stops at the end of the data.
    QList<QByteArray> chunks;
    for (qsizetype at = 0; at < bytes.size(); at += size) {
        chunks.append(bytes.mid(at, size));
    }
    return inChunks(std::move(chunks), interval);
}

INSTANTIATE_TEST_SUITE_P(
    Downloads, SpeechModelStoreFailureTest,
    ::testing::Values(
        FailedDownload{"wrong_hash",
                       [](QByteArray bytes) {
                           // Flips one bit, turning 246 into 247, in this lambda's own copy. The
                           // length stays right, so the hash alone can tell the difference.
                           bytes[100] = char(bytes[100] ^ 1);
                           return model(bytes);
                       },
                       SpeechModelDownloadError::Kind::checksum, "the file did not match its checksum"},
        FailedDownload{
            "web_page",
            [](const QByteArray&) {
                // Status 200 with an HTML type, as a sign-in page of a network would answer: the
                // status gives no hint that this is not the model.
                ScriptedReply page =
                    ScriptedReply::raw(200, "<html><body>Please sign in to continue.</body></html>\n");
                page.contentType = "text/html; charset=utf-8";
                return page;
            },
            SpeechModelDownloadError::Kind::webPage, "the server sent a web page instead of the model"},
        FailedDownload{"cut_short",
                       [](const QByteArray& bytes) { return model(bytes.left(bytes.size() / 2)); },
                       SpeechModelDownloadError::Kind::incomplete, "the file was incomplete"},
        FailedDownload{"oversized",
                       [](const QByteArray& bytes) {
                           // Two whole copies make 400,000 bytes where 200,000 are expected.
                           return inChunks({bytes, bytes}, std::chrono::milliseconds(0));
                       },
                       SpeechModelDownloadError::Kind::tooLarge, "the file was larger than the model"},
        FailedDownload{"not_found", [](const QByteArray& bytes) { return ScriptedReply::raw(404, bytes); },
                       SpeechModelDownloadError::Kind::httpStatus, "the server answered 404"},
        FailedDownload{"stalled",
                       [](const QByteArray& bytes) {
                           // The first 1,000 bytes arrive, then nothing for 20 seconds. The stall
                           // timeout therefore has to work in the middle of a transfer, whereas
                           // the silent_server row tests it before any answer.
                           return inChunks({bytes.left(1000), bytes.mid(1000)}, std::chrono::seconds(20));
                       },
                       SpeechModelDownloadError::Kind::noAnswer, "no answer from the server"},
        // 640 bytes a second: more than five minutes for the whole file.
        FailedDownload{
            "trickling",
            [](const QByteArray& bytes) { return trickled(bytes, 64, std::chrono::milliseconds(100)); },
            SpeechModelDownloadError::Kind::tooSlow, "the server sent it too slowly to finish"},
        FailedDownload{
            "silent_server",
            [](const QByteArray& bytes) { return ScriptedReply::raw(200, bytes, std::chrono::seconds(20)); },
            SpeechModelDownloadError::Kind::noAnswer, "no answer from the server"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpeechModelStoreTest, ATransferSpreadOverSeveralRateWindowsFinishesAndTellsItsProgress) {
    m_server.on(QStringLiteral("GET"), QStringLiteral("/ggml-base.bin"),
                trickled(m_bytes, 20'000, std::chrono::milliseconds(100)));
    SpeechModelStore models = store(expectedFile(m_bytes));
    // Ten chunks 100 ms apart take about 0.9 seconds, which spans several checks of 250 ms. The
    // pace is far above what 60 seconds for the file would need, so no check may stop it.
    models.setRateCheck(std::chrono::milliseconds(250), std::chrono::seconds(60));
    QList<qint64> heard;

    models.setProgressHandler([&heard, this](qint64 received, qint64 total) {
        EXPECT_EQ(total, m_bytes.size());
        heard.append(received);
    });

    awaitTask(models.download());

    EXPECT_TRUE(models.hasModel());
    // The progress climbs as the chunks come, up to the whole file.
    ASSERT_GE(heard.size(), 2);
    // Equal neighbours pass as sorted, so a value may be reported twice but may not fall.
    EXPECT_TRUE(std::is_sorted(heard.cbegin(), heard.cend()));
    // A first report below the full size proves that progress is told during the transfer and not
    // just once at its end.
    EXPECT_LT(heard.first(), m_bytes.size());
    EXPECT_EQ(heard.last(), m_bytes.size());
}

TEST_F(SpeechModelStoreTest, ACancelledDownloadStopsAndLeavesNothing) {
    m_server.on(QStringLiteral("GET"), QStringLiteral("/ggml-base.bin"),
                trickled(m_bytes, 64, std::chrono::milliseconds(100)));
    SpeechModelStore models = store(expectedFile(m_bytes));
    QList<qint64> heard;
    // The user presses Cancel once the first bytes have come, from the event loop as a press would.
    models.setProgressHandler([&](qint64 received, qint64) {
        heard.append(received);
        // The first report is expected to be 0, so the second is the first with data. Matching
        // that one call queues the cancel a single time, and the zero timer lets the handler
        // return before cancel() runs.
        if (received > 0 && heard.size() == 2) {
            QTimer::singleShot(0, [&models] { models.cancel(); });
        }
    });

    try {
        awaitTask(models.download());
        FAIL() << "the download succeeded";
    } catch (const SpeechModelDownloadError& error) {
        EXPECT_EQ(error.kind(), SpeechModelDownloadError::Kind::cancelled) << error.what();
        EXPECT_EQ(error.reason(), QStringLiteral("the download was cancelled"));
    }
    // Stops here on an empty list, since first() needs an element.
    ASSERT_FALSE(heard.isEmpty());
    EXPECT_EQ(heard.first(), 0);
    EXPECT_FALSE(models.hasModel());
    EXPECT_EQ(QDir(models.repositoryFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{});

    // The next download starts afresh and finishes.
    m_server.on(QStringLiteral("GET"), QStringLiteral("/ggml-base.bin"), model(m_bytes));
    // The same store object is used again, so a cancelled state that outlived the first download
    // would make this one fail.
    awaitTask(models.download());
    EXPECT_TRUE(models.hasModel());
}

TEST_F(SpeechModelStoreTest, AServerThatIsNotThereCannotBeReached) {
    QUrl gone;
    {
        // The server is destroyed at the end of this block, which leaves an address on this
        // machine where nothing listens any more. The URL is kept outside the block for the store.
        const LocalHttpServer closed;
        gone = closed.baseUrl().resolved(QUrl(QStringLiteral("/ggml-base.bin")));
    }
    SpeechModelStore models(m_documents.path(), gone, expectedFile(m_bytes));
    try {
        awaitTask(models.download());
        FAIL() << "the download succeeded";
    } catch (const SpeechModelDownloadError& error) {
        EXPECT_EQ(error.kind(), SpeechModelDownloadError::Kind::unreachable) << error.what();
    }
    EXPECT_FALSE(models.hasModel());
}

TEST(SpeechModelStoreListing, CountsOnlyFoldersHoldingAModelFile) {
    QTemporaryDir documents;
    // No download happens in this test, so the address can stay empty.
    const SpeechModelStore models(documents.path(), QUrl());
    ASSERT_TRUE(QDir().mkpath(models.variantFolder(QStringLiteral("openai_whisper-base"))));
    ASSERT_TRUE(QDir().mkpath(models.variantFolder(QStringLiteral("openai_whisper-tiny"))));
    QFile file(models.variantFolder(QStringLiteral("openai_whisper-tiny")) +
               QStringLiteral("/ggml-tiny.bin"));
    // Opening creates an empty file, and that is enough for the listing: it goes by the file being
    // there and not by its content.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));

    EXPECT_EQ(models.localModels(), QStringList{QStringLiteral("openai_whisper-tiny")});
    // The tiny model is listed, yet it does not stand in for the model this store wants, whose
    // folder is empty.
    EXPECT_FALSE(models.hasModel());
}

// An empty string stands for a source that gives no address; for the file it means that no
// config.json is written at all.
struct ConfiguredAddress {
    const char* name;
    const char* variable;  // QUILLOX_SPEECH_MODEL_URL
    const char* inFile;    // "speech_model_url" of config.json
    const char* expected;  // empty: the default address
};

// Environment variables belong to the whole process, so both are saved before a row changes them
// and put back afterwards for later tests. The configuration folder is a temporary one, which
// keeps a config.json of the user out of the result.
class SpeechModelStoreAddressTest : public ::testing::TestWithParam<ConfiguredAddress> {
protected:
    void SetUp() override {
        m_savedConfigHome = qgetenv("XDG_CONFIG_HOME");
        m_savedVariable = qgetenv("QUILLOX_SPEECH_MODEL_URL");
        qputenv("XDG_CONFIG_HOME", m_configHome.path().toLocal8Bit());
    }
    void TearDown() override {
        qputenv("XDG_CONFIG_HOME", m_savedConfigHome);
        qputenv("QUILLOX_SPEECH_MODEL_URL", m_savedVariable);
    }

    QTemporaryDir m_configHome;
    QByteArray m_savedConfigHome;
    QByteArray m_savedVariable;
};

// The host reads the address by the App's configuration rule: the variable, else config.json.
TEST_P(SpeechModelStoreAddressTest, FollowsTheConfiguration) {
    const ConfiguredAddress& row = GetParam();
    qputenv("QUILLOX_SPEECH_MODEL_URL", row.variable);
    if (*row.inFile) {
        // Opening a file for writing does not create its folder. The QFile is closed at the end of
        // this block, so the text is on disk before the address is read below.
        ASSERT_TRUE(QDir(m_configHome.path()).mkpath(QStringLiteral("quillox")));
        QFile config(m_configHome.filePath(QStringLiteral("quillox/config.json")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QByteArrayLiteral("{\"speech_model_url\": \"") + row.inFile + "\"}");
    }
    const QUrl expected =
        *row.expected ? QUrl(QString::fromLatin1(row.expected)) : SpeechModelStore::defaultDownloadUrl();
    EXPECT_EQ(SpeechModelStore::configuredDownloadUrl(), expected);
}

// The first row gives both sources different addresses to show which one wins. The addresses are
// compared and not contacted.
INSTANTIATE_TEST_SUITE_P(
    Configuration, SpeechModelStoreAddressTest,
    ::testing::Values(ConfiguredAddress{"variable_first", "http://127.0.0.1:9/a.bin",
                                        "http://127.0.0.1:9/b.bin", "http://127.0.0.1:9/a.bin"},
                      ConfiguredAddress{"empty_variable_leaves_the_file", "", "http://127.0.0.1:9/b.bin",
                                        "http://127.0.0.1:9/b.bin"},
                      ConfiguredAddress{"neither", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
