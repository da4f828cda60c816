// One hour of speech-like audio fed unpaced through the recording service while a live session
// transcribes it (FakeSpeechEngine), then the stop's file transcription. Targets: peak resident memory
// at most 32 MB above its level after the first minute (counter peak_rss_above_first_minute_mb), and a
// final WAV file of 115,200,044 bytes whose header gives the right sizes (counter wav_ok);
// within_targets is 1 when both hold.
#include "core/helpers/pending_result.h"
#include "core/logging/logger.h"
#include "core/services/permission_service.h"
#include "core/services/transcription/audio_compression_service.h"
#include "core/services/transcription/audio_file_manager.h"
#include "core/services/transcription/audio_recording_service.h"
#include "core/services/transcription/error_recovery_service.h"
#include "core/services/transcription/google_speech_service.h"
#include "core/services/transcription/realtime_transcription_service.h"

#include "platform/boxstore/box_store.h"
#include "platform/media/wav_file_writer.h"
#include "support/fake_clock.h"
#include "support/fake_speech_engine.h"
#include "support/wav_timeline.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>

namespace {

// Writes an hour of sound to a WAV file and plays it through one timeline into two inputs, one for
// the speech service and one for the recording service. A coroutine starts the recording and the
// live session, waits for the timeline's end and stops both, while the loop in the benchmark runs
// the event loop that carries it. After the first minute that loop takes the memory baseline once,
// and the counters are worked out when the coroutine has set its flag.
constexpr int kSeconds = 3600;
// A 44-byte header and 3,600 seconds of 16,000 two-byte samples: 44 + 3,600 × 32,000 =
// 115,200,044.
constexpr qint64 kExpectedWavBytes = 44 + qint64(kSeconds) * 32'000;
constexpr double kTargetMegabytes = 32;

// A line of /proc/self/status such as "VmHWM", in kilobytes.
qint64 statusKilobytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // The colon keeps a field from matching a longer name that starts the same way.
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            // From "VmHWM:   20480 kB" this leaves "20480 kB" after the trim, and 20480 after the
            // split.
            return line.mid(prefix.size()).trimmed().split(' ').constFirst().toLongLong();
        }
    }
    return 0;
}

// Starts the peak resident memory afresh from what is resident now.
void resetPeakMemory() {
    // Freed heap pages go back to the system first, or they would still count as resident and
    // raise the baseline.
    malloc_trim(0);
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly)) {
        // Linux takes this value as the order to set VmHWM back to the present resident size. If
        // the file cannot be opened, the earlier peak stays.
        clearRefs.write("5");
    }
}

// Three seconds of voiced sound and one of quiet, over and over, written a second at a time.
bool writeSpeechLikeHour(const QString& path) {
    WavFileWriter writer(16000, 1);
    // The writer's calls give a value that tests true on failure, hence the inverted look of the
    // checks here and the `!` at the end.
    if (writer.open(path)) {
        return false;
    }
    // One buffer serves for every second; the whole hour as floats would take 230,400,000 bytes.
    std::vector<float> second(16000);
    for (int s = 0; s < kSeconds; ++s) {
        for (std::size_t i = 0; i < second.size(); ++i) {
            // Counted from the start of the hour, not of the second, so the wave runs on without a
            // jump between buffers.
            const double t = double(s * 16000 + qint64(i));
            second[i] =
                s % 4 == 3 ? 0.0f : 0.3f * float(std::sin(t * 0.07) * (0.6 + 0.4 * std::sin(t * 0.0011)));
        }
        if (writer.append(second)) {
            return false;
        }
    }
    return !writer.finish();
}

// Checks the file's real length and both size fields: for 115,200,044 bytes the one at offset 4
// must be 115,200,036 and the one at offset 40 must be 115,200,000. A file shorter than a header
// fails before any field is read.
bool headerGivesSizes(const QString& path, qint64 bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray header = file.read(44);
    return header.size() == 44 && file.size() == bytes &&
           qFromLittleEndian<quint32>(header.constData() + 4) == quint32(bytes - 8) &&
           header.mid(36, 4) == "data" &&
           qFromLittleEndian<quint32>(header.constData() + 40) == quint32(bytes - 44);
}

void BM_RecordAnHourWithLiveTranscription(benchmark::State& state) {
    // The logger is shared by the whole process, so its printer is kept here and put back after
    // the loop.
    const Logger::Printer previous = Logger::global().setPrinter([](const QString&) {});
    QTemporaryDir documents;
    const QString source = documents.filePath(QStringLiteral("hour.wav"));
    if (!writeSpeechLikeHour(source)) {
        state.SkipWithError("cannot write the hour of audio");
        return;
    }
    for (auto _ : state) {
        FakeClock clock;
        WavTimeline timeline(clock, source, WavTimeline::Pace::unpaced);
        auto journal = std::make_shared<FakeSpeechEngine::Journal>();
        journal->script = [](std::size_t count) {
            return FakeSpeechEngine::says(QStringLiteral("words"), count);
        };
        SpeechModelStore models(documents.path(), QUrl());
        const QString model = models.variantFolder(QString::fromLatin1(SpeechModelStore::kVariant));
        QDir().mkpath(model);
        // An empty file is enough in the model's place, because the words come from the journal's
        // script.
        QFile(model + QStringLiteral("/ggml-base.bin")).open(QIODevice::WriteOnly);

        GoogleSpeechService::Parts speechParts;
        speechParts.clock = &clock;
        speechParts.engine = std::make_unique<FakeSpeechEngine>(clock, journal);
        speechParts.recorder = timeline.openInput();
        speechParts.models = models;
        auto speech = std::make_shared<GoogleSpeechService>(std::move(speechParts));
        speech->initialize();
        RealtimeTranscriptionService realtime(speech, clock);
        BoxStore store;
        AudioRecordingService::Parts parts;
        parts.speech = speech;
        parts.files = std::make_shared<AudioFileManager>(documents.path(), clock);
        parts.compression = std::make_shared<AudioCompressionService>(clock);
        parts.recovery = std::make_shared<ErrorRecoveryService>(store, clock);
        parts.permissions = std::make_shared<PermissionService>();
        // A second input of the same timeline: the recorder and the live session hear the same
        // audio.
        parts.recorder = timeline.openInput();
        parts.clock = &clock;
        AudioRecordingService recording(std::move(parts));
        int finals = 0;
        QObject::connect(&realtime, &RealtimeTranscriptionService::chunkReceived,
                         [&finals](const TranscriptionChunk& chunk) { finals += chunk.isFinal ? 1 : 0; });

        std::optional<TranscriptionResult> result;
        bool done = false;
        // The lambda captures nothing and takes all it needs as parameters: the closure is gone
        // after this statement, while the coroutine runs on. The references stay good because the
        // loop below does not leave this scope before `finished` is set.
        [](AudioRecordingService& recorder, RealtimeTranscriptionService& live,
           std::optional<TranscriptionResult>& into, bool& finished, WavTimeline& played) -> QCoro::Task<> {
            QCoro::Task<bool> starting = recorder.startRecording();
            co_await starting;
            QCoro::Task<> startingLive = live.startRealtimeTranscription(QStringLiteral("en-US"));
            co_await startingLive;
            // Turns the timeline's callback into something to await; the callback and the waiting
            // task share its ownership.
            auto ended = std::make_shared<PendingResult<bool>>();
            played.onEnd = [ended] { ended->resolve(true); };
            QCoro::Task<bool> playing = PendingResult<bool>::wait(ended);
            co_await playing;
            // Both services use the same speech service, so the live session ends before the
            // stop's file transcription begins.
            QCoro::Task<QString> stoppingLive = live.stopRealtimeTranscription();
            co_await stoppingLive;
            QCoro::Task<std::optional<TranscriptionResult>> stopping = recorder.stopRecordingAndTranscribe();
            into = co_await stopping;
            finished = true;
        }(recording, realtime, result, done, timeline);

        bool measuring = false;
        qint64 baselineKilobytes = 0;
        // The coroutine goes on only while events are processed, so this loop drives the whole
        // recording.
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            // 60 × 16,000 = 960,000 samples. It is looked at between rounds of events, so the
            // baseline may be taken a little after the minute.
            if (!measuring && timeline.played() >= std::size_t(60 * 16000)) {
                resetPeakMemory();
                baselineKilobytes = statusKilobytes("VmRSS");
                measuring = true;
            }
        }
        // Both readings are in kilobytes: a peak 20,480 above the baseline gives 20 MB.
        const double peakMegabytes = double(statusKilobytes("VmHWM") - baselineKilobytes) / 1024;
        // Without a result there is no path to look at, so the run counts as not ok.
        const bool wavOk = result && headerGivesSizes(result->audioPath, kExpectedWavBytes);
        state.counters["peak_rss_above_first_minute_mb"] = peakMegabytes;
        state.counters["wav_bytes"] = result ? double(QFileInfo(result->audioPath).size()) : 0;
        state.counters["wav_ok"] = wavOk ? 1 : 0;
        state.counters["live_finals"] = finals;
        state.counters["within_targets"] = wavOk && peakMegabytes <= kTargetMegabytes ? 1 : 0;
        if (result) {
            QFile::remove(result->audioPath);
        }
    }
    Logger::global().setPrinter(previous);
}

}  // namespace

// Fixed at one pass, as the library would otherwise choose the number of iterations itself.
BENCHMARK(BM_RecordAnHourWithLiveTranscription)->Unit(benchmark::kSecond)->Iterations(1);
