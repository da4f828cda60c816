/*
 * Builds the transcription services for a test and drives their coroutines from plain test code.
 * One fake clock and one timeline of samples are shared by all parts, so audio, passes and time
 * limits move only when the test moves the clock. run and runVoid start a task and turn the clock
 * until it ends, while advance moves it by a set span. The test steers the engine through reply
 * and the journal, and reads the results from the journal and the public members. Member order
 * matters, because later members use earlier ones.
 */
#pragma once

#include "core/services/permission_service.h"
#include "core/services/transcription/audio_compression_service.h"
#include "core/services/transcription/audio_file_manager.h"
#include "core/services/transcription/audio_recording_service.h"
#include "core/services/transcription/error_recovery_service.h"
#include "core/services/transcription/google_speech_service.h"
#include "core/services/transcription/realtime_transcription_service.h"

#include "platform/boxstore/box_store.h"
#include "platform/speech/speech_model_store.h"
#include "support/fake_clock.h"
#include "support/fake_speech_engine.h"
#include "support/task_outcome.h"
#include "support/wav_timeline.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <memory>
#include <optional>

/// A microphone permission whose answers the test sets, counting the requests.
class ScriptedPermissions final : public PermissionService {
public:
    QCoro::Task<PermissionStatus> getMicrophonePermissionStatus() const override { co_return status; }
    QCoro::Task<bool> requestMicrophonePermission() const override {
        // Counts requests alone, not status queries, so a test can tell whether the user would
        // have been asked. The counter is mutable because the interface declares this method
        // const.
        ++requests;
        co_return answer;
    }
    bool openSettings() const override { return true; }

    PermissionStatus status = PermissionStatus::granted;
    bool answer = true;
    mutable int requests = 0;
};

/// The transcription stack on one fake clock: a speech service on FakeSpeechEngine whose live recorder
/// and the recording service's recorder both listen to one timeline, in a fresh documents folder.
class SpeechRig {
public:
    /// `loaded`: the speech service has loaded its model.
    explicit SpeechRig(std::vector<float> samples, bool loaded = true,
                       WavTimeline::Pace pace = WavTimeline::Pace::realTime)
        : timeline(clock, std::move(samples), pace) {
        // The model file is created even when `loaded` is false. A rig "without a model" is
        // therefore one whose service was not initialized, not one whose file is absent.
        const QString model = models().variantFolder(QString::fromLatin1(SpeechModelStore::kVariant));
        QDir().mkpath(model);
        // Opening for writing creates an empty file, and the temporary QFile closes it at the end
        // of the statement.
        QFile(model + QStringLiteral("/ggml-base.bin")).open(QIODevice::WriteOnly);
        // reply is looked up at each pass, so a test can replace it after the rig is built. The
        // lambda holds this, so the rig must stay at its address.
        journal->script = [this](std::size_t count) { return FakeSpeechEngine::says(reply(count), count); };

        auto liveInput = timeline.openInput();
        // The plain pointer is taken before ownership moves to the speech service. It is valid
        // only as long as that service keeps its recorder.
        live = liveInput.get();
        GoogleSpeechService::Parts speechParts;
        speechParts.clock = &clock;
        speechParts.engine = std::make_unique<FakeSpeechEngine>(clock, journal);
        speechParts.recorder = std::move(liveInput);
        speechParts.models = models();
        speech = std::make_shared<GoogleSpeechService>(std::move(speechParts));
        realtime = std::make_shared<RealtimeTranscriptionService>(speech, clock);
        if (loaded) {
            runVoid(speech->initialize());
        }

        store = std::make_unique<BoxStore>();
        auto wavInput = timeline.openInput();
        wav = wavInput.get();
        AudioRecordingService::Parts parts;
        parts.speech = speech;
        parts.files = std::make_shared<AudioFileManager>(documents.path(), clock);
        parts.compression = std::make_shared<AudioCompressionService>(clock);
        // The last argument is a constant 0.5, so whatever draws on it behaves the same in each
        // run.
        parts.recovery =
            std::make_shared<ErrorRecoveryService>(*store, clock, std::nullopt, [] { return 0.5; });
        parts.permissions = permissions;
        parts.recorder = std::move(wavInput);
        parts.clock = &clock;
        // Copied before the next line moves parts away, after which parts.files would be null.
        files = parts.files;
        recording = std::make_shared<AudioRecordingService>(std::move(parts));
    }

    SpeechModelStore models() const { return SpeechModelStore(documents.path(), QUrl()); }

    /// Runs `task` to its end, moving the clock on by `step` whenever it waits.
    template <typename T>
    TaskOutcome<T> run(QCoro::Task<T> task, std::chrono::milliseconds step = std::chrono::milliseconds(100)) {
        // The task is handed to a small coroutine that stores its result or its failure here,
        // since a plain function cannot co_await. Both are passed as parameters, because the
        // lambda object does not outlive the statement that starts it.
        std::optional<TaskOutcome<T>> outcome;
        [](QCoro::Task<T> running, std::optional<TaskOutcome<T>>& into) -> QCoro::Task<> {
            into = co_await settleTask<T>(std::move(running));
        }(std::move(task), outcome);
        settle(outcome, step);
        return std::move(*outcome);
    }

    std::exception_ptr runVoid(QCoro::Task<> task,
                               std::chrono::milliseconds step = std::chrono::milliseconds(100)) {
        std::optional<TaskFailure> outcome;
        [](QCoro::Task<> running, std::optional<TaskFailure>& into) -> QCoro::Task<> {
            into = co_await settleVoidTask(std::move(running));
        }(std::move(task), outcome);
        settle(outcome, step);
        // Null when the task succeeded, otherwise the exception it ended with.
        return outcome->error;
    }

    /// Moves the clock on by `span` in steps of 100 ms, letting off-thread work finish between them.
    void advance(std::chrono::milliseconds span) {
        for (auto left = span; left.count() > 0; left -= std::chrono::milliseconds(100)) {
            // The last step is cut to what is left: 250 ms become 100, 100 and 50. A span of zero
            // or less does nothing.
            clock.advance(std::min(left, std::chrono::milliseconds(100)));
            QCoreApplication::processEvents();
        }
    }

    QString recordingsFolder() const { return files->recordingsFolder(); }
    QString tempFolder() const { return files->tempRecordingsFolder(); }

    /// What the engine says for a pass over `count` samples; "words" unless the test says otherwise.
    std::function<QString(std::size_t)> reply = [](std::size_t) { return QStringLiteral("words"); };

    QTemporaryDir documents;
    // Declared before the timeline and the services, which are built on it, so it is constructed
    // earlier and destroyed later than they are.
    FakeClock clock;
    std::shared_ptr<FakeSpeechEngine::Journal> journal = std::make_shared<FakeSpeechEngine::Journal>();
    WavTimeline timeline;
    WavTimeline::Input* live = nullptr;
    WavTimeline::Input* wav = nullptr;
    std::shared_ptr<ScriptedPermissions> permissions = std::make_shared<ScriptedPermissions>();
    std::shared_ptr<GoogleSpeechService> speech;
    std::shared_ptr<RealtimeTranscriptionService> realtime;
    // Declared before the recording service, whose error recovery refers to this store, so that it
    // is destroyed after it.
    std::unique_ptr<BoxStore> store;
    std::shared_ptr<AudioFileManager> files;
    std::shared_ptr<AudioRecordingService> recording;

private:
    // The clock moves only if the outcome is still empty after two rounds of events, so a task
    // that needs no time leaves it untouched. A task must end within 100,000 rounds, which is
    // 10,000 s of clock time at the default step.
    template <typename Outcome>
    void settle(const std::optional<Outcome>& outcome, std::chrono::milliseconds step) {
        for (int round = 0; !outcome && round < 100'000; ++round) {
            QCoreApplication::processEvents();
            if (outcome) {
                break;
            }
            // Off-thread work (the compression's copy) ends without the clock.
            QThread::usleep(200);
            QCoreApplication::processEvents();
            if (!outcome) {
                clock.advance(step);
            }
        }
    }
};
