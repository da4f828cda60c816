#include "platform/speech/speech_model_store.h"

#include "platform/speech/speech_engine.h"

#include "support/await_task.h"
#include "support/local_http_server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray modelBytes() {
    QByteArray bytes;
    for (int i = 0; i < 200'000; ++i) {
        bytes.append(char((i * 7919) % 251));
    }
    return bytes;
}

SpeechModelFile expectedFile(const QByteArray& bytes) {
    return {QStringLiteral("ggml-base.bin"), bytes.size(),
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()};
}

class SpeechModelStoreTest : public ::testing::Test {
protected:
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
    const SpeechModelStore models = store(expectedFile(m_bytes));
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
    EXPECT_EQ(QDir(models.repositoryFolder()).entryList(QDir::Files), QStringList{});

    // A model on disk is not fetched again.
    awaitTask(models.download());
    EXPECT_EQ(m_server.requests().size(), 1);
}

struct FailedDownload {
    const char* name;
    int status;
    // Served: the whole model, its first half, or a different model of the same size.
    enum class Body { whole, half, other } body;
    const char* reason;
};

class SpeechModelStoreFailureTest : public SpeechModelStoreTest,
                                    public ::testing::WithParamInterface<FailedDownload> {};

TEST_P(SpeechModelStoreFailureTest, LeavesNothingAndSaysWhy) {
    const FailedDownload& row = GetParam();
    QByteArray served = m_bytes;
    if (row.body == FailedDownload::Body::half) {
        served = m_bytes.left(m_bytes.size() / 2);
    } else if (row.body == FailedDownload::Body::other) {
        served[100] = char(served[100] ^ 1);
    }
    m_server.on(QStringLiteral("GET"), QStringLiteral("/ggml-base.bin"),
                ScriptedReply::raw(row.status, served));
    const SpeechModelStore models = store(expectedFile(m_bytes));

    try {
        awaitTask(models.download());
        FAIL() << "the download succeeded";
    } catch (const SpeechEngineError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QLatin1String(row.reason))) << error.what();
    }
    EXPECT_FALSE(models.hasModel());
    EXPECT_EQ(QDir(models.repositoryFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{});
}

INSTANTIATE_TEST_SUITE_P(
    Downloads, SpeechModelStoreFailureTest,
    ::testing::Values(FailedDownload{"wrong_hash", 200, FailedDownload::Body::other, "SHA-256"},
                      FailedDownload{"cut_short", 200, FailedDownload::Body::half, "bytes, not"},
                      FailedDownload{"not_found", 404, FailedDownload::Body::whole, "HTTP 404"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SpeechModelStoreListing, CountsOnlyFoldersHoldingAModelFile) {
    QTemporaryDir documents;
    const SpeechModelStore models(documents.path(), QUrl());
    ASSERT_TRUE(QDir().mkpath(models.variantFolder(QStringLiteral("openai_whisper-base"))));
    ASSERT_TRUE(QDir().mkpath(models.variantFolder(QStringLiteral("openai_whisper-tiny"))));
    QFile file(models.variantFolder(QStringLiteral("openai_whisper-tiny")) +
               QStringLiteral("/ggml-tiny.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));

    EXPECT_EQ(models.localModels(), QStringList{QStringLiteral("openai_whisper-tiny")});
    EXPECT_FALSE(models.hasModel());
}

struct ConfiguredAddress {
    const char* name;
    const char* variable;  // QUILLOX_SPEECH_MODEL_URL
    const char* inFile;    // "speech_model_url" of config.json
    const char* expected;  // empty: the default address
};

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
        ASSERT_TRUE(QDir(m_configHome.path()).mkpath(QStringLiteral("quillox")));
        QFile config(m_configHome.filePath(QStringLiteral("quillox/config.json")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QByteArrayLiteral("{\"speech_model_url\": \"") + row.inFile + "\"}");
    }
    const QUrl expected =
        *row.expected ? QUrl(QString::fromLatin1(row.expected)) : SpeechModelStore::defaultDownloadUrl();
    EXPECT_EQ(SpeechModelStore::configuredDownloadUrl(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Configuration, SpeechModelStoreAddressTest,
    ::testing::Values(ConfiguredAddress{"variable_first", "http://127.0.0.1:9/a.bin",
                                        "http://127.0.0.1:9/b.bin", "http://127.0.0.1:9/a.bin"},
                      ConfiguredAddress{"empty_variable_leaves_the_file", "", "http://127.0.0.1:9/b.bin",
                                        "http://127.0.0.1:9/b.bin"},
                      ConfiguredAddress{"neither", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
