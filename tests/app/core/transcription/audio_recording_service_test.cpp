/*
 * Drives the audio recording service through start, stop, cancel and retry on a rig whose input,
 * permissions, engine and time the tests control. A test starts a recording, moves time on, ends
 * it, and then looks at the returned outcome, at the files left in the temporary and recordings
 * folders, and at the journal of engine passes. Failing starts and stops are tables in which a row
 * arranges one fault and checks the exception that comes out. The memory tests enlarge the
 * temporary file to trigger the cleanup of left-overs. The last test puts the service together by
 * hand on the system clock and records from a desktop microphone.
 */
#include "core/services/transcription/audio_recording_service.h"

#include "core/exceptions/state_error.h"
#include "core/exceptions/transcription_exceptions.h"
#include "core/services/transcription/audio_file_manager.h"

#include "app/core/transcription/speech_rig.h"
#include "platform/media/wav_file_reader.h"
#include "platform/media/wav_file_writer.h"
#include "platform/speech/qt_audio_input.h"
#include "support/await_task.h"
#include "support/log_capture.h"
#include "support/spoken_sentence.h"
#include "support/wav_audio_input.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using namespace transcription;

// A tone at half of full scale stands in for speech. The memory tests ask for 120 seconds because
// they move time on by about 30, the whole of the default length.
std::vector<float> loudSpeech(double seconds = 30) {
    return WavAudioInput::tone(seconds, 0.5f);
}

// The exception `failure` holds, as `E`; null when it holds another.
template <typename E>
const E* as(const std::exception_ptr& failure) {
    // Rethrowing is the portable way to see the type inside an exception_ptr. Catching by
    // reference also matches classes derived from `E`, so a test may name a base class.
    try {
        std::rethrow_exception(failure);
    } catch (const E& exception) {
        // The object the pointer holds, which lives as long as the caller's pointer.
        return &exception;
    } catch (...) {
    }
    // Reached for an exception of another type, whatever it is: the catch-all keeps it from
    // escaping into the test.
    return nullptr;
}

// Lists plain files by name without going into subfolders. A folder that does not exist gives an
// empty list, so a check for no files holds whether the folder was emptied or not yet made.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// One row of the failing starts. `arrange` sets the fault before the start and `check` looks at
// the exception. The two counts are totals over all attempts of one start, so 3 means the first
// attempt and two retries, and 0 means the start ended before it reached the recorder or the
// permission prompt.
struct StartCase {
    const char* name;
    std::function<void(SpeechRig&)> arrange;
    std::function<void(const std::exception_ptr&)> check;
    int recorderStarts;
    int permissionRequests;
};

class StartFailures : public ::testing::TestWithParam<StartCase> {};

// A failed start must leave the service as if none had been tried: not recording, with no current
// path and no temporary file. The arrangement comes before the start because the fault has to be
// there at the first attempt.
TEST_P(StartFailures, LeaveTheServiceIdle) {
    SpeechRig rig(loudSpeech());
    GetParam().arrange(rig);
    const auto outcome = rig.run(rig.recording->startRecording());
    ASSERT_TRUE(outcome.error) << "the start succeeded";
    GetParam().check(outcome.error);
    EXPECT_FALSE(rig.recording->isRecording());
    EXPECT_EQ(rig.recording->currentRecordingPath(), std::nullopt);
    EXPECT_EQ(rig.wav->starts, GetParam().recorderStarts);
    EXPECT_EQ(rig.permissions->requests, GetParam().permissionRequests);
    // This also holds for the rows that reach the recorder three times, so no attempt may leave
    // its file behind. On failure the message lists the names found.
    EXPECT_TRUE(filesIn(rig.tempFolder()).isEmpty()) << filesIn(rig.tempFolder()).join(u' ').toStdString();
}

// Fills the recordings folder with one file of the wanted size. resize() sets the length without
// writing the content, which keeps hundreds of megabytes quick. A failing ASSERT leaves just this
// helper, and the calling test goes on.
void placeRecordings(SpeechRig& rig, int megabytes) {
    QDir().mkpath(rig.recordingsFolder());
    QFile file(QDir(rig.recordingsFolder()).filePath(QStringLiteral("recording_1.wav")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The cast comes before the multiplication to make the product 64-bit; in int it would
    // overflow from 2048 megabytes on.
    ASSERT_TRUE(file.resize(qint64(megabytes) * 1024 * 1024));
}

// Permission and storage faults end before the recorder is started, while faults of the recorder
// itself show three starts. The names become part of the test names and must therefore be unique.
INSTANTIATE_TEST_SUITE_P(
    Table, StartFailures,
    ::testing::Values(
        StartCase{"permanently_denied",
                  [](SpeechRig& rig) { rig.permissions->status = PermissionStatus::permanentlyDenied; },
                  [](const std::exception_ptr& failure) {
                      const auto* denied = as<PermissionDeniedException>(failure);
                      // ASSERT returns from this lambda alone, so the shared checks in the test
                      // body still run after a mismatch.
                      ASSERT_NE(denied, nullptr);
                      EXPECT_TRUE(denied->isPermanentlyDenied());
                      // Not being retryable goes with the counts of this row: no prompt is shown
                      // and no further attempt is made.
                      EXPECT_FALSE(denied->isRetryable());
                  },
                  0, 0},
        // Refused three times: the start and its two retries ask again.
        StartCase{"refused",
                  [](SpeechRig& rig) {
                      rig.permissions->status = PermissionStatus::denied;
                      rig.permissions->answer = false;
                  },
                  [](const std::exception_ptr& failure) {
                      const auto* denied = as<PermissionDeniedException>(failure);
                      ASSERT_NE(denied, nullptr);
                      EXPECT_FALSE(denied->isPermanentlyDenied());
                      EXPECT_EQ(denied->permissionType(), u"Microphone");
                  },
                  0, 3},
        StartCase{"storage_full", [](SpeechRig& rig) { placeRecordings(rig, 475); },
                  [](const std::exception_ptr& failure) {
                      const auto* full = as<StorageFullException>(failure);
                      ASSERT_NE(full, nullptr);
                      // 475 of 500 MB is 95%, which refuses the start. The test with 400 MB, 80%,
                      // still starts and logs a warning, so the refusing limit lies between the
                      // two.
                      EXPECT_EQ(full->usedMB(), 475);
                      EXPECT_EQ(full->limitMB(), 500);
                      EXPECT_EQ(full->oldestFiles(), QStringList{QStringLiteral("recording_1.wav")});
                  },
                  0, 0},
        StartCase{"no_input_device",
                  [](SpeechRig& rig) { rig.wav->startError = QStringLiteral("No audio input device"); },
                  [](const std::exception_ptr& failure) {
                      const auto* hardware = as<HardwareException>(failure);
                      ASSERT_NE(hardware, nullptr);
                      // The recorder's plain error text has become a typed exception here, and the
                      // three starts show that it was retried first.
                      EXPECT_EQ(hardware->hardwareType(), u"Microphone");
                  },
                  3, 0},
        StartCase{"never_starts", [](SpeechRig& rig) { rig.wav->mute = true; },
                  [](const std::exception_ptr& failure) {
                      const auto* late = as<TimeoutException>(failure);
                      ASSERT_NE(late, nullptr);
                      EXPECT_EQ(late->operation(), u"start recording");
                      // The muted input accepts the start but the recording does not get going.
                      // The 10 seconds are the limit the exception reports for the start
                      // operation, not the time all three attempts took.
                      EXPECT_EQ(late->timeout(), 10s);
                  },
                  3, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioRecordingService, StartsNearTheStorageLimitWithAWarning) {
    // Declared before the rig, so that the capture is in place when the rig is built and for as
    // long as it lives.
    LogCapture log;
    SpeechRig rig(loudSpeech());
    placeRecordings(rig, 400);
    // Comparing the optional value with true fails in both bad cases: when the task threw and left
    // no value, and when it returned false.
    ASSERT_EQ(rig.run(rig.recording->startRecording()).value, true);
    EXPECT_TRUE(log.lines().filter(QStringLiteral("Storage is near limit (80%)")).size() == 1);
}

// The second start must fail without touching the first: the service still records, the duration
// ticker keeps running, and the stop yields a result.
TEST(AudioRecordingService, RefusesASecondStartAndTheFirstGoesOn) {
    SpeechRig rig(loudSpeech());
    std::vector<std::chrono::microseconds> ticks;
    QObject::connect(rig.recording.get(), &AudioRecordingService::recordingDurationChanged,
                     [&ticks](std::chrono::microseconds tick) { ticks.push_back(tick); });
    ASSERT_EQ(rig.run(rig.recording->startRecording()).value, true);
    const auto second = rig.run(rig.recording->startRecording());
    ASSERT_NE(as<StateError>(second.error), nullptr);
    EXPECT_EQ(as<StateError>(second.error)->message(), u"Recording is already in progress");
    rig.advance(2500ms);
    EXPECT_TRUE(rig.recording->isRecording());
    // Ticks at 0, 1 and 2 seconds make three by 2.5 seconds. The bound is a minimum, as this test
    // is about the ticker surviving the refused start.
    EXPECT_GE(ticks.size(), 3u);
    const auto result = rig.run(rig.recording->stopRecordingAndTranscribe());
    ASSERT_TRUE(result.value && *result.value) << result.errorText().toStdString();
}

// Follows a whole recording from the temporary file to the final one. The stop moves the audio
// into the recordings folder under a new name, hands it to the engine and returns text, duration
// and path together.
TEST(AudioRecordingService, EndsARecordingAsAFinalWavWithItsTranscript) {
    SpeechRig rig(loudSpeech());
    rig.reply = [](std::size_t) { return QStringLiteral("the spoken words"); };
    std::vector<std::chrono::microseconds> ticks;
    QObject::connect(rig.recording.get(), &AudioRecordingService::recordingDurationChanged,
                     [&ticks](std::chrono::microseconds tick) { ticks.push_back(tick); });
    ASSERT_EQ(rig.run(rig.recording->startRecording()).value, true);
    // Read before the stop, since the test later needs this name to see that the temporary file is
    // gone.
    const QString temporary = rig.recording->currentRecordingPath().value_or(QString());
    EXPECT_TRUE(QFileInfo(temporary).fileName().startsWith(u"temp_recording_"));
    rig.advance(2500ms);
    // The first tick comes at once with zero and the others on whole seconds, so 2.5 seconds give
    // 0, 1 and 2 and no tick for the last half.
    EXPECT_EQ(ticks, (std::vector<std::chrono::microseconds>{0s, 1s, 2s}));

    const auto outcome = rig.run(rig.recording->stopRecordingAndTranscribe());
    // Two optionals are nested here: the outer one is empty when the task failed, the inner one
    // when there was nothing to transcribe. Both must hold before the double dereference below.
    ASSERT_TRUE(outcome.value && *outcome.value) << outcome.errorText().toStdString();
    const TranscriptionResult& result = **outcome.value;
    EXPECT_EQ(result.text, u"the spoken words");
    // Measured from the start time, not taken from the ticker.
    EXPECT_EQ(result.duration, 2500ms);
    EXPECT_EQ(QFileInfo(result.audioPath).absolutePath(),
              QFileInfo(rig.recordingsFolder()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(result.audioPath).fileName().startsWith(u"recording_"));
    EXPECT_FALSE(QFileInfo::exists(temporary));
    // Neither the group nor others may read a recording, so both permission bits have to be clear.
    EXPECT_EQ((QFileInfo(result.audioPath).permissions() & (QFile::ReadGroup | QFile::ReadOther)).toInt(), 0);

    WavFileReader reader;
    ASSERT_EQ(reader.open(result.audioPath), std::nullopt);
    EXPECT_EQ(reader.sampleRate(), 16000);
    EXPECT_EQ(reader.channels(), 1);
    // The recorder has started with its first buffer, 100 ms before the start time.
    EXPECT_EQ(reader.frames(), 2600 * 16);
    // A 44-byte header and two bytes for each 16-bit mono sample: 2600 ms at 16 samples per ms is
    // 41,600 frames, hence 83,244 bytes.
    EXPECT_EQ(QFileInfo(result.audioPath).size(), 44 + 2 * 2600 * 16);
    EXPECT_FALSE(rig.recording->isRecording());
    // One entry means one engine pass, and its count equals the frames in the file, so nothing was
    // dropped between recording and transcription.
    EXPECT_EQ(rig.journal->transcribedCounts, (std::vector<std::size_t>{2600 * 16}));
}

// Stopping while idle is not an error: the task ends normally and its value is an empty result.
TEST(AudioRecordingService, StopWithoutARecordingGivesNoResult) {
    SpeechRig rig(loudSpeech());
    const auto outcome = rig.run(rig.recording->stopRecordingAndTranscribe());
    ASSERT_TRUE(outcome.value) << outcome.errorText().toStdString();
    EXPECT_EQ(*outcome.value, std::nullopt);
}

// One row of the failing stops. `arrange` runs after the recording has started, so the fault
// strikes at the stop, and `transcriptions` is the number of engine passes made before the service
// gave up.
struct StopCase {
    const char* name;
    std::function<void(SpeechRig&)> arrange;
    std::function<void(const std::exception_ptr&)> check;
    std::size_t transcriptions;
};

class FailedStops : public ::testing::TestWithParam<StopCase> {};

// A failed transcription must not cost the user the audio. The file leaves the temporary folder,
// lands in the recordings folder, and its new path stays available after the service has gone
// idle.
TEST_P(FailedStops, KeepTheRecordingAndPassTheFailureOn) {
    SpeechRig rig(loudSpeech());
    ASSERT_EQ(rig.run(rig.recording->startRecording()).value, true);
    const QString temporary = *rig.recording->currentRecordingPath();
    rig.advance(1s);
    GetParam().arrange(rig);
    const auto outcome = rig.run(rig.recording->stopRecordingAndTranscribe());
    ASSERT_TRUE(outcome.error) << "the stop succeeded";
    GetParam().check(outcome.error);
    EXPECT_EQ(rig.journal->transcribedCounts.size(), GetParam().transcriptions);
    EXPECT_FALSE(QFileInfo::exists(temporary));
    ASSERT_TRUE(rig.recording->lastKeptRecordingPath());
    const QFileInfo kept(*rig.recording->lastKeptRecordingPath());
    EXPECT_TRUE(kept.exists());
    EXPECT_EQ(kept.absolutePath(), QFileInfo(rig.recordingsFolder()).absoluteFilePath());
    EXPECT_FALSE(rig.recording->isRecording());
}

// Empty text counts as a failure just like an engine error, and both rows take three passes. A
// damaged file is refused before the engine sees it, hence zero passes.
INSTANTIATE_TEST_SUITE_P(
    Table, FailedStops,
    ::testing::Values(
        StopCase{"empty_text", [](SpeechRig& rig) { rig.reply = [](std::size_t) { return QString(); }; },
                 [](const std::exception_ptr& failure) {
                     const auto* service = as<TranscriptionServiceException>(failure);
                     ASSERT_NE(service, nullptr);
                     // The outer exception has the same type for empty text and for an engine
                     // failure, so the cause is what tells the two rows apart.
                     EXPECT_EQ(exceptionText(service->cause()), u"Exception: Empty transcription result");
                 },
                 3},
        // The recorder's file replaced by a stub of 1000 bytes.
        StopCase{"tiny_recording",
                 [](SpeechRig& rig) {
                     const QString path = *rig.recording->currentRecordingPath();
                     // The old file is removed rather than overwritten. On Unix a writer that
                     // still has it open goes on with the unlinked file, and the stub at the same
                     // path keeps its 1000 bytes.
                     QFile::remove(path);
                     QFile stub(path);
                     ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
                     stub.write(QByteArray(1000, 'x'));
                 },
                 [](const std::exception_ptr& failure) {
                     ASSERT_NE(as<AudioFileCorruptionException>(failure), nullptr);
                 },
                 0},
        StopCase{"engine_failure",
                 [](SpeechRig& rig) { rig.journal->failing.insert(FakeSpeechEngine::Step::transcribe); },
                 [](const std::exception_ptr& failure) {
                     const auto* service = as<TranscriptionServiceException>(failure);
                     ASSERT_NE(service, nullptr);
                     EXPECT_EQ(exceptionText(service->cause()), u"the pass failed");
                 },
                 3}),
    [](const auto& info) { return std::string(info.param.name); });

// Cancelling differs from a failed stop in that nothing is kept: the temporary file goes, the
// input is switched off and the engine is not asked.
TEST(AudioRecordingService, CancelDeletesTheRecording) {
    SpeechRig rig(loudSpeech());
    ASSERT_EQ(rig.run(rig.recording->startRecording()).value, true);
    const QString temporary = *rig.recording->currentRecordingPath();
    rig.advance(1s);
    // runVoid() hands back the exception of the task, so a null pointer stands for success.
    EXPECT_EQ(rig.runVoid(rig.recording->cancelRecording()), nullptr);
    EXPECT_FALSE(QFileInfo::exists(temporary));
    EXPECT_FALSE(rig.recording->isRecording());
    EXPECT_FALSE(rig.wav->recording());
    EXPECT_TRUE(rig.journal->transcribedCounts.empty());
}

// The length comes from the size on disk at 16,000 samples of two bytes a second: 320,000 / 32,000
// gives 10 seconds.
TEST(AudioRecordingService, RetryEstimatesTheLengthFromTheFileSize) {
    SpeechRig rig(loudSpeech());
    const QString path = rig.documents.filePath(QStringLiteral("stored.wav"));
    {
        // The inner block closes the file before the retry opens it, so that its full size and
        // content are on disk.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray header(44, '\0');
        header.replace(0, 4, "RIFF");
        file.write(header);
        ASSERT_TRUE(file.resize(320'000));
    }
    // The header does not say 16-bit PCM: the engine's side refuses it, the estimate does not need it.
    const auto refused = rig.run(rig.recording->retryTranscription(path));
    EXPECT_NE(as<TranscriptionServiceException>(refused.error), nullptr);

    WavFileWriter writer(16000, 1);
    const QString wav = rig.documents.filePath(QStringLiteral("ten_seconds.wav"));
    ASSERT_EQ(writer.open(wav), std::nullopt);
    // Leaving out 22 samples makes room for the header: 159,978 samples are 319,956 bytes, and 44
    // more make 320,000. The audio is thus slightly shorter than 10 seconds, yet the estimate
    // below is exactly 10 because it counts the header too.
    ASSERT_EQ(writer.append(std::vector<float>(160'000 - 22, 0.25f)), std::nullopt);
    ASSERT_EQ(writer.finish(), std::nullopt);
    ASSERT_EQ(QFileInfo(wav).size(), 320'000);
    const auto outcome = rig.run(rig.recording->retryTranscription(wav));
    ASSERT_TRUE(outcome.value && *outcome.value) << outcome.errorText().toStdString();
    EXPECT_EQ((*outcome.value)->duration, 10s);
    // A retry reads the file where it is and neither moves nor renames it.
    EXPECT_EQ((*outcome.value)->audioPath, wav);

    const QString missing = rig.documents.filePath(QStringLiteral("missing.wav"));
    EXPECT_EQ(rig.run(rig.recording->retryTranscription(missing)).errorText(),
              QStringLiteral("Exception: Audio file not found: ") + missing);
}

// The memory budget of the temporary files: the recording in progress made `megabytes` large (sparse)
// while its first buffer is written, beside an untracked left-over.
class MemoryTracking : public ::testing::Test {
protected:
    // Starts a recording whose temporary file appears to hold `megabytes`. The left-over is
    // created first, so it is already there if the start itself triggers a cleanup.
    void startWithRecordingOf(int megabytes) {
        QDir().mkpath(m_rig.tempFolder());
        QFile leftOver(leftOverPath());
        ASSERT_TRUE(leftOver.open(QIODevice::WriteOnly));
        ASSERT_TRUE(leftOver.resize(5 * 1024 * 1024));
        leftOver.close();
        // The size has to change after the recorder has made its file and before the service
        // measures it, and this hook runs in between.
        m_rig.wav->beforeDelivery = [this, megabytes] {
            for (const QFileInfo& file :
                 QDir(m_rig.tempFolder()).entryInfoList({QStringLiteral("temp_recording_*")})) {
                QFile(file.filePath()).resize(qint64(megabytes) * 1024 * 1024);
            }
            // The hook clears itself so that later buffers do not resize the file again. It stays
            // the last statement, because assigning to the function can destroy this closure and
            // its captures.
            m_rig.wav->beforeDelivery = nullptr;
        };
        ASSERT_EQ(m_rig.run(m_rig.recording->startRecording()).value, true);
        // The 5 MB left-over is not part of this figure: usage covers tracked files, which is why
        // the left-over counts as untracked.
        EXPECT_EQ(m_rig.recording->memoryUsageMB(), megabytes);
    }

    QString leftOverPath() const {
        return QDir(m_rig.tempFolder()).filePath(QStringLiteral("left_over.wav"));
    }
    // Call it while a recording is in progress; an idle service has no current path to
    // dereference.
    bool recordingExists() const { return QFileInfo::exists(*m_rig.recording->currentRecordingPath()); }

    LogCapture m_log;
    SpeechRig m_rig{loudSpeech(120)};
};

// At 31 MB the cleanup is put off by 30 seconds: the left-over is still there after 29 and gone
// after one more. The recording in progress is tracked and survives.
TEST_F(MemoryTracking, ModerateUsageSchedulesTheUntrackedCleanup) {
    startWithRecordingOf(31);
    m_rig.advance(29s);
    EXPECT_TRUE(QFileInfo::exists(leftOverPath()));
    m_rig.advance(1s);
    EXPECT_FALSE(QFileInfo::exists(leftOverPath()));
    EXPECT_TRUE(recordingExists());
}

// At 41 MB the cleanup no longer waits: the left-over is gone by the time the start returns. The
// single log line shows that later measurements do not repeat the warning.
TEST_F(MemoryTracking, HighUsageCleansUpTheUntrackedOnceAtOnce) {
    startWithRecordingOf(41);
    EXPECT_FALSE(QFileInfo::exists(leftOverPath()));
    EXPECT_TRUE(recordingExists());
    EXPECT_EQ(m_log.lines().filter(QStringLiteral("High memory usage")).size(), 1);
}

// Even at the highest level, reached with 46 MB, the file being recorded is spared, since deleting
// it would lose the running recording.
TEST_F(MemoryTracking, CriticalUsageDeletesAllButTheRecordingInProgress) {
    startWithRecordingOf(46);
    EXPECT_FALSE(QFileInfo::exists(leftOverPath()));
    EXPECT_TRUE(recordingExists());
    EXPECT_EQ(m_log.lines().filter(QStringLiteral("Critical memory usage: 46MB")).size(), 1);
}

TEST_F(MemoryTracking, DisposeEndsTheScheduledCleanup) {
    startWithRecordingOf(31);
    m_rig.recording->dispose();
    // One second past the time at which the cleanup would have run, so a timer that outlived
    // dispose() would have removed the left-over.
    m_rig.advance(31s);
    EXPECT_TRUE(QFileInfo::exists(leftOverPath()));
}

// Both recorders on one microphone: the live session and the WAV file hear the same speech.
TEST(RecordingWithLiveTranscription, EndsAsAWavWithItsTranscriptAfterLiveText) {
    const std::vector<float> sentence = spokenSentence();
    ASSERT_FALSE(sentence.empty()) << "espeak-ng and sox made no speech";
    SpeechRig rig(sentence);
    // The reply carries the number of samples the engine was given, which lets the final text
    // prove how much audio was transcribed.
    rig.reply = [](std::size_t count) { return QStringLiteral("heard %1").arg(count); };
    QStringList live;
    QObject::connect(rig.realtime.get(), &RealtimeTranscriptionService::textChanged,
                     [&live](const QString& text) { live.append(text); });
    ASSERT_EQ(rig.run(rig.recording->startRecording()).value, true);
    ASSERT_EQ(rig.runVoid(rig.realtime->startRealtimeTranscription(QStringLiteral("en-US"))), nullptr);
    rig.advance(4s);
    EXPECT_FALSE(live.isEmpty());
    // The live session stops first and the recording goes on by itself, so ending one must not end
    // the other.
    const auto liveText = rig.run(rig.realtime->stopRealtimeTranscription());
    const auto outcome = rig.run(rig.recording->stopRecordingAndTranscribe());
    ASSERT_TRUE(outcome.value && *outcome.value) << outcome.errorText().toStdString();

    const TranscriptionResult& result = **outcome.value;
    EXPECT_EQ(QFileInfo(result.audioPath).absolutePath(),
              QFileInfo(rig.recordingsFolder()).absoluteFilePath());
    // Four seconds of advance and the first buffer of 100 ms make 4100 ms, or 65,600 samples.
    EXPECT_EQ(result.text, QStringLiteral("heard %1").arg(4100 * 16));
    EXPECT_FALSE(liveText.value.value_or(QString()).isEmpty());
    // The file holds the sentence from its first sample.
    WavFileReader reader;
    ASSERT_EQ(reader.open(result.audioPath), std::nullopt);
    const std::vector<float> recorded = reader.read(qint64(sentence.size()));
    // The recording lasts 4.1 seconds, so this needs a sentence of no more than 65,600 samples.
    ASSERT_EQ(recorded.size(), sentence.size());
    // Checking one sample in 997 spans the whole sentence without an assertion for each of its
    // samples.
    for (std::size_t i = 0; i < sentence.size(); i += 997) {
        // Two steps of a 16-bit sample, enough for the rounding to 16 bits and back, but too
        // little for shifted audio to pass.
        EXPECT_NEAR(recorded[i], sentence[i], 1.0 / 16384) << i;
    }
}

// scripts/with-test-desktop gives the desktop one microphone, fed through a pipe.
TEST(AudioCapture, RecordsSpeechFromTheDesktopMicrophone) {
    const QString pipe = qEnvironmentVariable("TEST_MICROPHONE_PIPE");
    if (pipe.isEmpty()) {
        GTEST_SKIP() << "no test microphone: run under scripts/with-test-desktop";
    }
    const std::vector<float> sentence = spokenSentence();
    ASSERT_FALSE(sentence.empty()) << "espeak-ng and sox made no speech";
    QTemporaryDir documents;
    BoxStore store;
    auto journal = std::make_shared<FakeSpeechEngine::Journal>();
    journal->script = [](std::size_t count) {
        return FakeSpeechEngine::says(QStringLiteral("captured"), count);
    };
    GoogleSpeechService::Parts speechParts;
    speechParts.engine = std::make_unique<FakeSpeechEngine>(Clock::system(), journal);
    speechParts.models = SpeechModelStore(documents.path(), QUrl());
    const QString model = speechParts.models->variantFolder(QString::fromLatin1(SpeechModelStore::kVariant));
    ASSERT_TRUE(QDir().mkpath(model));
    // The temporary QFile creates an empty model file and closes it at the end of the statement.
    // It has to be in place before initialize(), as the fake engine does the speech work and no
    // real model is there.
    QFile(model + QStringLiteral("/ggml-base.bin")).open(QIODevice::WriteOnly);
    auto speech = std::make_shared<GoogleSpeechService>(std::move(speechParts));
    awaitTask(speech->initialize());
    AudioRecordingService::Parts parts;
    parts.speech = speech;
    parts.files = std::make_shared<AudioFileManager>(documents.path(), Clock::system());
    parts.compression = std::make_shared<AudioCompressionService>(Clock::system());
    parts.recovery = std::make_shared<ErrorRecoveryService>(store, Clock::system());
    parts.permissions = std::make_shared<PermissionService>();
    parts.recorder = std::make_unique<QtAudioInput>();
    AudioRecordingService recording(std::move(parts));

    // Two seconds of the sentence, written as the pipe source reads it.
    std::thread speaker([pipe, &sentence] {
        QFile microphone(pipe);
        if (!microphone.open(QIODevice::WriteOnly)) {
            return;
        }
        // Reads 32,000 samples, so the sentence has to be at least two seconds long.
        for (std::size_t i = 0; i < std::size_t(2 * 16000); ++i) {
            // Scales to signed 16-bit: 0.5 becomes 16,383.5 and rounds to 16,384. The two bytes
            // are written in the machine's own order.
            const auto value = qint16(std::lround(sentence[i] * 32767));
            microphone.write(reinterpret_cast<const char*>(&value), 2);
        }
    });
    const bool started = awaitTask(recording.startRecording());
    // The join comes before the assertion. A failing ASSERT returns from the test, and destroying
    // a thread that is still joinable would terminate the program.
    speaker.join();
    ASSERT_TRUE(started);
    // Waits in real time with the event loop running, so that audio still on its way can reach the
    // recorder before the stop.
    QTest::qWait(500);
    const std::optional<TranscriptionResult> result = awaitTask(recording.stopRecordingAndTranscribe());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text, u"captured");

    WavFileReader reader;
    ASSERT_EQ(reader.open(result->audioPath), std::nullopt);
    EXPECT_EQ(reader.sampleRate(), 16000);
    EXPECT_EQ(reader.channels(), 1);
    const std::vector<float> recorded = reader.read(reader.frames());
    // Half of the two seconds written is enough, since real capture does not start and end on
    // exact samples.
    EXPECT_GE(recorded.size(), std::size_t(16000));
    // Rules out a file of the right length that holds silence.
    EXPECT_GT(AudioInput::relativeEnergy(recorded), 0.3f);
}

}  // namespace
