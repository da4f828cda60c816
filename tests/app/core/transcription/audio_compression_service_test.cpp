/*
 * Runs the compression service on files in a temporary folder and reads the results back from
 * disk. Fixture tests mostly use a filler WAV, which is enough for the copy route and for
 * failures, while a parameterised suite sends synthesised speech through the encoding routes and
 * lets FFmpeg decode both input and output for comparison. The service runs on a fake clock, so
 * durations in the log are fixed, and captured log lines tell which route ran. The output folder
 * is left for the service to make, except where a test needs a file there beforehand.
 */
#include "core/services/transcription/audio_compression_service.h"

#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/spoken_sentence.h"
#include "support/task_outcome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <memory>
#include <string>

namespace {

class AudioCompression : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // The file is closed when this returns, so the bytes are on disk before the service reads
    // them. Opening for writing creates no folders: a name under recordings/ needs that folder
    // made first.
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

    // Failures come back inside the CompressionResult, with success false and an error text, so
    // the task's value is read even where a test expects the compression to fail.
    CompressionResult compress(AudioCompressionService& service, const QString& input,
                               const QString& output) {
        return *outcomeOf(service.compressAudioFile(input, output)).value;
    }

    // Names a path in a folder that SetUp doesn't create, which leaves it to the service to make
    // it for a successful output.
    QString out(const QString& name) const {
        return QDir(m_dir.path()).filePath(QStringLiteral("recordings/") + name);
    }

    LogCapture m_log;
    QTemporaryDir m_dir;
    FakeClock m_clock;
    AudioCompressionService m_service{m_clock};
    // A WAV header over a format chunk that is only filler bytes: a copy keeps it, a decoder refuses it.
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
    // The filler is 16 + 4096 = 4112 bytes, logged as 4KB on both sides, and nothing advances the
    // fake clock, hence 0ms.
    EXPECT_EQ(m_log.lines()
                  .filter(QStringLiteral("Compression completed in 0ms. Size: 4KB → 4KB (0.0% reduction)"))
                  .size(),
              1);
}

// What FFmpeg reads back from an audio file: its container, its first stream and how long it plays.
struct AudioProbe {
    bool opened = false;
    std::string container;
    std::string codec;
    int sampleRate = 0;
    int channels = 0;
    double seconds = 0;
};

// Decodes every frame of `path`, so that the length is that of the audio, not the container's estimate.
// A raw AAC stream tells no encoder delay, so its 1024 priming samples are counted off as they are in an
// MP4 file, whose edit list tells the decoder to drop them.
AudioProbe probe(const QString& path) {
    AudioProbe result;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) {
        return result;
    }
    // Built only after the open succeeded, so each later return closes the input. The lambda is
    // needed because avformat_close_input takes the address of the pointer.
    const std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> closeFormat(
        format, [](AVFormatContext* context) { avformat_close_input(&context); });
    if (avformat_find_stream_info(format, nullptr) < 0) {
        return result;
    }
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream < 0) {
        return result;
    }
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    const std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> closeDecoder(
        decoder, [](AVCodecContext* context) { avcodec_free_context(&context); });
    avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar);
    decoder->pkt_timebase = format->streams[stream]->time_base;
    if (avcodec_open2(decoder, codec, nullptr) < 0) {
        return result;
    }
    // Allocated after the last early return, so the calls that free both of them below are reached
    // on every path from here.
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    qint64 samples = 0;
    // One packet can yield no frame or several, so frames are taken until the decoder returns a
    // negative code, as it does when it wants more input or has ended.
    const auto drain = [&] {
        while (avcodec_receive_frame(decoder, frame) >= 0) {
            samples += frame->nb_samples;
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream) {
            avcodec_send_packet(decoder, packet);
            drain();
        }
        // av_read_frame hands over a reference to the packet's data, which has to be released
        // before the packet is reused, for skipped streams too.
        av_packet_unref(packet);
    }
    // A null packet tells the decoder that the input has ended, so that it gives out the frames it
    // still holds; without this the tail would be missing from the length.
    avcodec_send_packet(decoder, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);

    result.container = format->iformat->name;
    result.codec = codec->name;
    result.sampleRate = decoder->sample_rate;
    result.channels = decoder->ch_layout.nb_channels;
    // At 16000 Hz the 1024 samples are 64 ms, more than the 50 ms by which the route test lets the
    // lengths differ.
    if (result.container == "aac") {
        samples -= 1024;
    }
    result.seconds = double(samples) / decoder->sample_rate;
    result.opened = true;
    return result;
}

// One row per encoding route: the output name, whose extension together with the input's selects
// the route, and what the tests expect to find afterwards.
struct RouteCase {
    const char* name;
    const char* output;
    // The demuxer FFmpeg picks for what the route wrote.
    const char* container;
    const char* logLine;
    bool fromM4a = false;
};

void PrintTo(const RouteCase& route, std::ostream* out) {
    *out << route.name;
}

class CompressionRoutes : public AudioCompression, public ::testing::WithParamInterface<RouteCase> {
protected:
    // Three seconds of speech as a recording would keep it before compression: 44.1 kHz stereo WAV, or
    // that written as M4A by the WAV to M4A route.
    QString recording() {
        // The upper-case extension makes the route test also cover matching without regard to
        // case, as out.AAC does for outputs.
        const QString wav = QDir(m_dir.path()).filePath(QStringLiteral("IN.WAV"));
        if (!writeSpokenSentence(wav, 44100, 2)) {
            return {};
        }
        if (!GetParam().fromM4a) {
            return wav;
        }
        const QString m4a = QDir(m_dir.path()).filePath(QStringLiteral("in.m4a"));
        // The M4A input is itself made by the service, which leaves one completion line in the log
        // before the tested compression starts.
        return compress(m_service, wav, m4a).success ? m4a : QString();
    }
};

TEST_P(CompressionRoutes, WriteTheSameRecordingAsSixteenKilohertzMonoAac) {
    const QString input = recording();
    ASSERT_FALSE(input.isEmpty()) << "espeak-ng and sox make the test recording";
    const QByteArray before = read(input);
    const AudioProbe original = probe(input);
    ASSERT_TRUE(original.opened);

    const QString output = out(QString::fromLatin1(GetParam().output));
    const CompressionResult result = compress(m_service, input, output);

    ASSERT_TRUE(result.success) << result.error.value_or(QString()).toStdString();
    EXPECT_EQ(result.outputPath, output);
    EXPECT_EQ(result.inputSize, before.size());
    EXPECT_EQ(result.compressedSize, QFileInfo(output).size());
    if (GetParam().fromM4a) {
        // Already AAC at the target rate: only the container changes, and the two take about as much.
        EXPECT_LT(result.compressedSize, result.inputSize * 21 / 20);
    } else {
        EXPECT_LT(result.compressedSize, result.inputSize);
    }
    EXPECT_EQ(read(input), before);
    EXPECT_EQ(QFile::permissions(output) & (QFile::ReadOther | QFile::ReadGroup), 0);
    // recording() already logged one completion for the M4A row, so that row counts two and the
    // WAV rows one.
    EXPECT_EQ(m_log.lines().filter(QStringLiteral("Compression completed in 0ms.")).size(),
              GetParam().fromM4a ? 2 : 1);

    const AudioProbe written = probe(output);
    ASSERT_TRUE(written.opened);
    EXPECT_EQ(written.container, GetParam().container);
    EXPECT_EQ(written.codec, "aac");
    EXPECT_EQ(written.sampleRate, 16000);
    EXPECT_EQ(written.channels, 1);
    EXPECT_NEAR(written.seconds, original.seconds, 0.050);
}

// The filler is written under either extension, so the route is chosen as usual and then fails on
// the content. The input size is still reported, and the input stays as it was.
TEST_P(CompressionRoutes, ADamagedInputIsAFailureThatLeavesNoOutput) {
    const QString name = GetParam().fromM4a ? QStringLiteral("in.m4a") : QStringLiteral("in.wav");
    const QString input = write(name, m_wav);
    const QString output = out(QString::fromLatin1(GetParam().output));

    const CompressionResult result = compress(m_service, input, output);

    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.inputSize, m_wav.size());
    EXPECT_EQ(result.compressedSize, 0);
    EXPECT_EQ(result.error, QStringLiteral("Compression failed or output file not created"));
    // Matching the route's own prefix shows that the failure came from the intended route and not
    // from another.
    EXPECT_EQ(m_log.lines().filter(QString::fromLatin1(GetParam().logLine)).size(), 1);
    EXPECT_FALSE(QFile::exists(output));
    EXPECT_EQ(read(input), m_wav);
}

INSTANTIATE_TEST_SUITE_P(
    Extensions, CompressionRoutes,
    ::testing::Values(RouteCase{"wav_to_m4a_upper_case", "out.m4a", "mov,mp4,m4a,3gp,3g2,mj2",
                                "AudioCompressionService: WAV to M4A compression failed: "},
                      RouteCase{"wav_to_aac", "out.aac", "aac",
                                "AudioCompressionService: WAV to AAC compression failed: "},
                      RouteCase{"m4a_to_aac_upper_case", "out.AAC", "aac",
                                "AudioCompressionService: M4A to AAC compression failed: ", true}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

// Uses real speech, so that a failure can be put down to the existing file and not to a bad input.
// The old bytes must survive the attempt.
TEST_F(AudioCompression, AnEncodingNeverReplacesAnExistingOutput) {
    ASSERT_TRUE(writeSpokenSentence(QDir(m_dir.path()).filePath(QStringLiteral("in.wav")), 16000, 1));
    QDir().mkpath(QFileInfo(out(QStringLiteral("kept.m4a"))).absolutePath());
    const QString existing = write(QStringLiteral("recordings/kept.m4a"), "kept");
    const CompressionResult result =
        compress(m_service, QDir(m_dir.path()).filePath(QStringLiteral("in.wav")), existing);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(read(existing), QByteArray("kept"));
}

// Both sizes stay 0, and the absent folder shows that the input is checked before the output
// folder is made.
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

// Success is judged by the output file and not by the route returning without an error: the input
// size is 4112, the compressed size 0.
TEST_F(AudioCompression, SuccessWithoutAnOutputFileIsAFailureWithTheInputSize) {
    SilentCompression silent(m_clock);
    const QString input = write(QStringLiteral("in.wav"), m_wav);
    const CompressionResult result = compress(silent, input, out(QStringLiteral("y.wav")));
    EXPECT_EQ(result, (CompressionResult{out(QStringLiteral("y.wav")), m_wav.size(), 0, false,
                                         QStringLiteral("Compression failed or output file not created")}));
}

// The copy route has to refuse an existing target as the encoders do, and logs this under its own
// prefix.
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
