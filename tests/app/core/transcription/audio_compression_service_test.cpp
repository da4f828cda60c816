#include "core/services/transcription/audio_compression_service.h"

#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/task_outcome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class AudioCompression : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = QDir(m_dir.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    CompressionResult compress(AudioCompressionService& service, const QString& input,
                               const QString& output) {
        return *outcomeOf(service.compressAudioFile(input, output)).value;
    }

    QString out(const QString& name) const {
        return QDir(m_dir.path()).filePath(QStringLiteral("recordings/") + name);
    }

    LogCapture m_log;
    QTemporaryDir m_dir;
    FakeClock m_clock;
    AudioCompressionService m_service{m_clock};
    const QByteArray m_wav = QByteArray("RIFF\x24\x10\0\0WAVEfmt ", 16) + QByteArray(4096, '\x11');
};

TEST_F(AudioCompression, TheSameFormatIsWrittenAsAnUnchangedOwnerOnlyCopy) {
    const QString input = write(QStringLiteral("in.wav"), m_wav);
    const CompressionResult result = compress(m_service, input, out(QStringLiteral("1700000000000.wav")));
    EXPECT_EQ(result, (CompressionResult{out(QStringLiteral("1700000000000.wav")), m_wav.size(), m_wav.size(),
                                         true, std::nullopt}));
    EXPECT_EQ(read(result.outputPath), m_wav);
    EXPECT_EQ(read(input), m_wav);
    EXPECT_EQ(QFile::permissions(result.outputPath) & (QFile::ReadOther | QFile::ReadGroup), 0);
    EXPECT_EQ(m_log.lines()
                  .filter(QStringLiteral("Compression completed in 0ms. Size: 4KB → 4KB (0.0% reduction)"))
                  .size(),
              1);
}

struct RouteCase {
    const char* name;
    const char* input;
    const char* output;
    const char* logLine;
};

void PrintTo(const RouteCase& route, std::ostream* out) {
    *out << route.name;
}

class CompressionRoutes : public AudioCompression, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(CompressionRoutes, WithoutAnEncoderAnswerFailureAndLeaveTheInput) {
    const QString input = write(QString::fromLatin1(GetParam().input), m_wav);
    const CompressionResult result = compress(m_service, input, out(QString::fromLatin1(GetParam().output)));
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.inputSize, m_wav.size());
    EXPECT_EQ(result.compressedSize, 0);
    EXPECT_EQ(result.error, QStringLiteral("Compression failed or output file not created"));
    EXPECT_EQ(m_log.lines().filter(QString::fromLatin1(GetParam().logLine)).size(), 1);
    EXPECT_EQ(read(input), m_wav);
}

INSTANTIATE_TEST_SUITE_P(
    Extensions, CompressionRoutes,
    ::testing::Values(
        RouteCase{"wav_to_m4a_upper_case", "IN.WAV", "out.m4a",
                  "AudioCompressionService: WAV to M4A compression failed: no encoder in this build"},
        RouteCase{"wav_to_aac", "in.wav", "out.aac", "WAV to AAC compression failed"},
        RouteCase{"m4a_to_aac", "in.m4a", "out.AAC", "M4A to AAC compression failed"}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

TEST_F(AudioCompression, AMissingInputFailsWithoutMakingTheOutputFolder) {
    const QString input = QDir(m_dir.path()).filePath(QStringLiteral("gone.wav"));
    const CompressionResult result = compress(m_service, input, out(QStringLiteral("x.wav")));
    EXPECT_EQ(result, (CompressionResult{out(QStringLiteral("x.wav")), 0, 0, false,
                                         QStringLiteral("Exception: Input file does not exist: ") + input}));
    EXPECT_FALSE(QDir(m_dir.path()).exists(QStringLiteral("recordings")));
}

// A route that reports success but writes nothing.
class SilentCompression final : public AudioCompressionService {
public:
    using AudioCompressionService::AudioCompressionService;

protected:
    void optimizeSameFormat(const QString&, const QString&) override {}
};

TEST_F(AudioCompression, SuccessWithoutAnOutputFileIsAFailureWithTheInputSize) {
    SilentCompression silent(m_clock);
    const QString input = write(QStringLiteral("in.wav"), m_wav);
    const CompressionResult result = compress(silent, input, out(QStringLiteral("y.wav")));
    EXPECT_EQ(result, (CompressionResult{out(QStringLiteral("y.wav")), m_wav.size(), 0, false,
                                         QStringLiteral("Compression failed or output file not created")}));
}

TEST_F(AudioCompression, AnExistingOutputIsNeverOverwritten) {
    const QString input = write(QStringLiteral("in.wav"), m_wav);
    QDir().mkpath(QFileInfo(out(QStringLiteral("z.wav"))).absolutePath());
    const QString existing = write(QStringLiteral("recordings/z.wav"), "kept");
    const CompressionResult result = compress(m_service, input, existing);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(read(existing), QByteArray("kept"));
    EXPECT_EQ(m_log.lines().filter(QStringLiteral("Generic compression failed: ")).size(), 1);
}

}  // namespace
