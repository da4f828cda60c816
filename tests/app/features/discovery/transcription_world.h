#pragma once

// The transcription stack as the container builds it, on one fake clock, in a fresh folder: the
// recording and speech services over FakeSpeechEngine and a WAV-fed microphone, the history store on a
// real box, and a state holder made from them.

#include "features/discovery/logic/audio_transcription_cubit.h"

#include "core/di/service_locator.h"
#include "core/helpers/uuid_generator.h"
#include "core/services/transcription/transcription_storage_service.h"
#include "data/local/box_registrar.h"
#include "data/local/duration_adapter.h"
#include "platform/boxstore/box.h"
#include "platform/boxstore/box_cipher.h"

#include "app/core/transcription/speech_rig.h"
#include "support/wav_audio_input.h"

#include <QSignalSpy>

#include <memory>
#include <vector>

struct TranscriptionWorld {
    explicit TranscriptionWorld(std::vector<float> samples = WavAudioInput::tone(3, 0.5f), bool loaded = true)
        : rig(std::move(samples), loaded) {
        openHistory();
    }

    ~TranscriptionWorld() {
        for (const std::shared_ptr<AudioTranscriptionCubit>& holder : holders) {
            if (!holder->isClosed()) {
                holder->close();
            }
        }
    }

    /// Opens the history box in the documents folder, as a start of the app does.
    void openHistory() {
        storage.reset();
        locator = std::make_unique<ServiceLocator>();
        boxes = std::make_unique<BoxStore>();
        boxes->init(rig.documents.path());
        BoxRegistrar::registerAdapters(*boxes);
        boxes->registerAdapter(std::make_shared<DurationAdapter>());
        const std::shared_ptr<Box> common =
            boxes->openBox(QStringLiteral("prod"), BoxCipher(QByteArray(32, '\x07')));
        locator->registerLazySingleton<Box>([common] { return common; });
        recovery =
            std::make_shared<ErrorRecoveryService>(*boxes, rig.clock, std::nullopt, [] { return 0.5; });
        storage = std::make_shared<TranscriptionStorageService>(recovery, *boxes, *locator, rig.clock);
    }

    /// Closes the box and opens the same folder again.
    void restartHistory() {
        boxes->closeAll();
        openHistory();
    }

    AudioTranscriptionCubit::Services services() {
        AudioTranscriptionCubit::Services parts;
        parts.recording = rig.recording;
        parts.storage = storage;
        parts.realtime = rig.realtime;
        parts.recovery = recovery;
        parts.speech = rig.speech;
        parts.uuids = std::make_shared<UuidGenerator>();
        parts.clock = &rig.clock;
        return parts;
    }

    /// A new holder, initialised.
    std::shared_ptr<AudioTranscriptionCubit> holder(bool initialize = true) {
        auto made = std::make_shared<AudioTranscriptionCubit>(services());
        holders.push_back(made);
        if (initialize) {
            rig.runVoid(made->initialize());
        }
        return made;
    }

    /// Starts `task` without waiting; `done` is set once it has ended.
    static void start(QCoro::Task<> task, std::optional<TaskFailure>& done) {
        [](QCoro::Task<> running, std::optional<TaskFailure>& into) -> QCoro::Task<> {
            into = co_await settleVoidTask(std::move(running));
        }(std::move(task), done);
    }

    /// Moves the clock on until `done` is set.
    void finish(const std::optional<TaskFailure>& done) {
        for (int step = 0; !done && step < 2000; ++step) {
            rig.advance(std::chrono::milliseconds(100));
            QThread::usleep(200);
        }
    }

    SpeechRig rig;
    std::unique_ptr<ServiceLocator> locator;
    std::unique_ptr<BoxStore> boxes;
    std::shared_ptr<ErrorRecoveryService> recovery;
    std::shared_ptr<TranscriptionStorageService> storage;
    std::vector<std::shared_ptr<AudioTranscriptionCubit>> holders;
};

/// Every state `holder` publishes from now on.
struct PublishedStates {
    explicit PublishedStates(AudioTranscriptionCubit& holder) {
        QObject::connect(&holder, &CubitBase::stateChanged, &holder,
                         [this, &holder] { states.push_back(holder.state()); });
    }

    std::vector<AudioTranscriptionState> states;
};
