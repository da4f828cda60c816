// The state holder once on the real speech engine: whisper.cpp with a model of random weights hears
// espeak-ng's voice from the WAV-fed microphone in real time. The words mean nothing; the stop runs to its
// end through every real pass.

#include "features/discovery/logic/audio_transcription_cubit.h"

#include "core/di/service_locator.h"
#include "core/helpers/uuid_generator.h"
#include "core/services/permission_service.h"
#include "core/services/transcription/audio_compression_service.h"
#include "core/services/transcription/audio_file_manager.h"
#include "core/services/transcription/audio_recording_service.h"
#include "core/services/transcription/error_recovery_service.h"
#include "core/services/transcription/google_speech_service.h"
#include "core/services/transcription/realtime_transcription_service.h"
#include "core/services/transcription/transcription_storage_service.h"
#include "data/local/box_registrar.h"
#include "data/local/duration_adapter.h"
#include "platform/boxstore/box.h"
#include "platform/boxstore/box_cipher.h"
#include "platform/boxstore/box_store.h"
#include "platform/speech/speech_model_store.h"
#include "platform/speech/whisper_engine.h"

#include "support/await_task.h"
#include "support/spoken_sentence.h"
#include "support/wav_timeline.h"
#include "support/whisper_test_model.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// Writes a small model file where the model store looks for it, builds the whole recording stack
// by hand and drives one recording from initialize through startRecording to stopRecording. One
// speech service is shared by the recorder, the live transcription and the state holder, and one
// recovery service by the recorder, the storage and the holder. The transcript's wording isn't
// checked, only that the final state, the history and the audio file agree with each other.
TEST(TranscriptionOnTheRealEngine, StopRunsToItsEnd) {
    QTemporaryDir documents;
    const SpeechModelStore models(documents.path(), QUrl());
    // The store itself names the folder, so the model written below lies where the speech service
    // will search. The file has to exist before initialize() runs.
    const QString folder = models.variantFolder(QString::fromLatin1(SpeechModelStore::kVariant));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(WhisperTestModel::write(folder + QStringLiteral("/ggml-base.bin"), WhisperTestModel::tiny()));
    const std::vector<float> speech = spokenSentence();
    ASSERT_FALSE(speech.empty()) << "espeak-ng and sox made no speech";
    Clock& clock = Clock::system();
    WavTimeline timeline(clock, speech);

    GoogleSpeechService::Parts speechParts;
    speechParts.engine = std::make_unique<WhisperEngine>();
    // Speech service and recording service each open an input of their own, both fed from the same
    // timeline.
    speechParts.recorder = timeline.openInput();
    speechParts.models = models;
    // The parts hold the engine in a unique_ptr, so they can only be moved and are spent
    // afterwards.
    auto speechService = std::make_shared<GoogleSpeechService>(std::move(speechParts));
    awaitTask(speechService->initialize());

    BoxStore boxes;
    boxes.init(documents.path());
    // The adapters are registered before the box is opened, so the box can already handle stored
    // values of those types.
    BoxRegistrar::registerAdapters(boxes);
    boxes.registerAdapter(std::make_shared<DurationAdapter>());
    ServiceLocator locator;
    const std::shared_ptr<Box> common =
        boxes.openBox(QStringLiteral("prod"), BoxCipher(QByteArray(32, '\x07')));
    // Hands out the box opened above, so whoever asks the locator shares this one instance.
    locator.registerLazySingleton<Box>([common] { return common; });
    auto recovery = std::make_shared<ErrorRecoveryService>(boxes, clock);

    AudioRecordingService::Parts parts;
    parts.speech = speechService;
    parts.files = std::make_shared<AudioFileManager>(documents.path(), clock);
    parts.compression = std::make_shared<AudioCompressionService>(clock);
    parts.recovery = recovery;
    parts.permissions = std::make_shared<PermissionService>();
    parts.recorder = timeline.openInput();
    parts.clock = &clock;

    AudioTranscriptionCubit::Services services;
    services.recording = std::make_shared<AudioRecordingService>(std::move(parts));
    services.storage = std::make_shared<TranscriptionStorageService>(recovery, boxes, locator, clock);
    services.realtime = std::make_shared<RealtimeTranscriptionService>(speechService, clock);
    services.recovery = recovery;
    services.speech = speechService;
    services.uuids = std::make_shared<UuidGenerator>();
    services.clock = &clock;
    const auto holder = std::make_shared<AudioTranscriptionCubit>(services);

    awaitTask(holder->initialize());
    awaitTask(holder->startRecording());
    ASSERT_TRUE(holder->state().isRecording);
    EXPECT_TRUE(holder->state().isRealtimeTranscribing);
    // A second of the speech keeps the real passes short on a busy machine.
    ASSERT_TRUE(QTest::qWaitFor([&timeline] { return timeline.played() >= 16'000; }, 20'000));
    awaitTask(holder->stopRecording());

    // A copy, so the checks below all look at the same moment.
    const AudioTranscriptionState done = holder->state();
    EXPECT_FALSE(done.isRecording);
    EXPECT_FALSE(done.isTranscribing);
    EXPECT_EQ(done.error, std::nullopt);
    // Must hold before the result is dereferenced two lines on. The text itself may be anything,
    // so it is compared only with the history entry.
    ASSERT_TRUE(done.transcriptionResult);
    ASSERT_EQ(done.transcriptionHistory.size(), 1);
    EXPECT_EQ(done.transcriptionHistory[0].text, *done.transcriptionResult);
    ASSERT_TRUE(done.currentAudioPath);
    EXPECT_TRUE(QFile::exists(*done.currentAudioPath));
    // The holder is closed before the speech service it uses is disposed of.
    holder->close();
    speechService->dispose();
}
