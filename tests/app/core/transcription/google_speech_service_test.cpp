/*
 * Checks live and file transcription, first with a fake engine on a fake clock and then with
 * whisper.cpp on the system clock. In the fake tests SpeechRig feeds samples to the recorder as
 * the test moves the clock on, the journal keeps the sample count of each pass, and Heard keeps
 * what the session published. Expected times and counts follow from 16,000 samples to the second.
 * Heard has to be attached before the clock moves, or early results are missed. The RealEngine
 * tests check that results arrive, not what they say.
 */
#include "core/services/transcription/google_speech_service.h"

#include "core/exceptions/state_error.h"
#include "core/exceptions/transcription_exceptions.h"
#include "core/helpers/exception_text.h"
#include "core/services/transcription/realtime_transcription_exception.h"
#include "core/services/transcription/realtime_transcription_service.h"

#include "app/core/transcription/speech_rig.h"
#include "platform/media/wav_file_writer.h"
#include "platform/speech/whisper_engine.h"
#include "support/await_task.h"
#include "support/spoken_sentence.h"
#include "support/wav_audio_input.h"
#include "support/whisper_test_model.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Joins the parts without a gap, so their lengths add up: 2 s, 2 s and 1.5 s give 5.5 s, or 88,000
// samples.
std::vector<float> concat(std::initializer_list<std::vector<float>> parts) {
    std::vector<float> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// A plain tone is enough here, because the fake engine's words come from the test's script. The
// session only has to tell it apart from the zeros of quietFor.
std::vector<float> speechFor(double seconds) {
    return WavAudioInput::tone(seconds, 0.5f);
}

// The size is cut to a whole sample: 2 s give 32,000 zeros, and a fraction of a sample is dropped.
std::vector<float> quietFor(double seconds) {
    return std::vector<float>(std::size_t(seconds * 16000), 0.0f);
}

// What the live session published, in order.
struct Heard {
    // The handlers capture this, so a Heard must stay at its address and outlive the last signal
    // the service sends.
    explicit Heard(RealtimeTranscriptionService& service) {
        QObject::connect(&service, &RealtimeTranscriptionService::textChanged,
                         [this](const QString& text) { texts.append(text); });
        QObject::connect(&service, &RealtimeTranscriptionService::chunkReceived,
                         [this](const TranscriptionChunk& chunk) { chunks.push_back(chunk); });
        // Failures are stored as text, since two exception_ptr values are equal only when they
        // point to the same exception object.
        QObject::connect(
            &service, &RealtimeTranscriptionService::textFailed,
            [this](const std::exception_ptr& failure) { textFailures.append(exceptionText(failure)); });
        QObject::connect(
            &service, &RealtimeTranscriptionService::chunkFailed,
            [this](const std::exception_ptr& failure) { chunkFailures.append(exceptionText(failure)); });
    }

    QStringList texts;
    std::vector<TranscriptionChunk> chunks;
    QStringList textFailures;
    QStringList chunkFailures;
};

// Each pass says "pass" and its number.
void numberPasses(SpeechRig& rig) {
    // The number is read when the engine asks for its words, and by then the current pass is
    // already in transcribedCounts: the first pass finds a size of 1 and says "pass1".
    rig.reply = [&rig](std::size_t) {
        return QStringLiteral("pass%1").arg(rig.journal->transcribedCounts.size());
    };
}

TEST(RealtimeTranscription, WithoutAModelIsUnavailableAndRefusesToStart) {
    SpeechRig rig(speechFor(3), false);
    EXPECT_FALSE(rig.realtime->isRealtimeTranscriptionAvailable());
    EXPECT_TRUE(rig.realtime->shouldFallbackToPostRecording());
    // runVoid hands the failure back instead of throwing it, and a null pointer means success. The
    // other tests compare with nullptr for that reason.
    const std::exception_ptr failure =
        rig.runVoid(rig.realtime->startRealtimeTranscription(QStringLiteral("en-US")));
    EXPECT_EQ(exceptionText(failure),
              u"Bad state: GoogleSpeechService is not initialized. Call initialize() first.");
    EXPECT_FALSE(rig.realtime->isActive());
    EXPECT_FALSE(rig.live->recording());
}

// Two bursts of speech: interim results every second of new audio, a final one after 0.8 s of quiet.
TEST(RealtimeTranscription, TurnsSpeechIntoInterimAndFinalResults) {
    SpeechRig rig(concat({speechFor(2), quietFor(2), speechFor(1.5)}));
    numberPasses(rig);
    Heard heard(*rig.realtime);
    ASSERT_EQ(rig.runVoid(rig.realtime->startRealtimeTranscription(QStringLiteral("en-US"))), nullptr);
    EXPECT_TRUE(rig.realtime->isRealtimeTranscriptionAvailable());
    // The second burst begins at 4.0 s and its window reaches back to 3.5 s, so its passes fall at
    // 4.5 s, 5.5 s and 6.3 s. The last one needs 0.8 s of quiet after the 5.5 s of samples have
    // run out, which the 7 s cover.
    rig.advance(7s);
    const auto text = rig.run(rig.realtime->stopRealtimeTranscription());

    // An interim text replaces the one before it, while a final text stays. So "pass1" and "pass2"
    // vanish once "pass3" is final, and "pass4" to "pass6" take turns on the line after it.
    EXPECT_EQ(heard.texts, (QStringList{"\npass1", "\npass2", "\npass3", "\npass3\npass4", "\npass3\npass5",
                                        "\npass3\npass6"}));
    ASSERT_EQ(heard.chunks.size(), 6u);
    // Each pair is isFinal and the sequence number. The number counts windows, not passes: it
    // stays at 0 through the first final result and becomes 1 with the next window.
    const std::vector<std::pair<bool, int>> kinds{{false, 0}, {false, 0}, {true, 0},
                                                  {false, 1}, {false, 1}, {true, 1}};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(heard.chunks[i].isFinal, kinds[i].first) << i;
        EXPECT_EQ(heard.chunks[i].sequenceNumber, kinds[i].second) << i;
        EXPECT_EQ(heard.chunks[i].languageCode, u"en-US");
    }
    // Interims after 1 s and 2 s of speech, the final once eight quiet buffers followed; the second
    // burst keeps half a second of the quiet before it.
    EXPECT_EQ(rig.journal->transcribedCounts,
              (std::vector<std::size_t>{16000, 32000, 44800, 16000, 32000, 44800}));
    // The timestamp is the end of the window in session time: 2 s of speech and 0.8 s of quiet,
    // which matches the 44,800 samples of that pass.
    EXPECT_EQ(heard.chunks[2].timestamp, 2800ms);
    EXPECT_EQ(text.value, QStringLiteral("\npass3\npass6"));
    // The session is started with the full locale, but the engine is given just the language part.
    // The chunks above still carry "en-US".
    EXPECT_EQ(rig.journal->options.front().language, u"en");
}

TEST(RealtimeTranscription, APassWithoutResultsIsAnEmptyInterim) {
    SpeechRig rig(speechFor(5));
    // Replacing the script goes round rig.reply, which can only change the words of a segment, not
    // leave out the segment itself.
    rig.journal->script = [](std::size_t) { return std::vector<TranscriptionSegment>{}; };
    Heard heard(*rig.realtime);
    ASSERT_EQ(rig.runVoid(rig.realtime->startRealtimeTranscription(QStringLiteral("en-US"))), nullptr);
    rig.advance(1s);
    ASSERT_EQ(heard.chunks.size(), 1u);
    // With no segment to take a confidence from, the interim still reports 0.5, unlike the 0.0 of
    // a failed pass.
    EXPECT_EQ(heard.chunks[0],
              (TranscriptionChunk{QString(), false, 0.5, 1000ms, 0, QStringLiteral("en-US")}));
}

TEST(RealtimeTranscription, ASecondStartFailsAndTheSessionGoesOn) {
    SpeechRig rig(speechFor(5));
    Heard heard(*rig.realtime);
    ASSERT_EQ(rig.runVoid(rig.realtime->startRealtimeTranscription(QStringLiteral("en-US"))), nullptr);
    // The refused start asks for another language while the first session runs. It must not end
    // that session or clear its state.
    const std::exception_ptr second =
        rig.runVoid(rig.realtime->startRealtimeTranscription(QStringLiteral("de-DE")));
    EXPECT_EQ(exceptionText(second),
              u"Bad state: Real-time transcription is already active. Stop current session first.");
    rig.advance(2s);
    EXPECT_TRUE(rig.realtime->isActive());
    // The interims at 1 s and 2 s both arrive, so the refused start neither stopped the audio nor
    // restarted the count.
    EXPECT_EQ(heard.chunks.size(), 2u);
}

TEST(RealtimeTranscription, StoppingWithoutASessionLeavesTheSpeechServiceAlone) {
    SpeechRig rig(speechFor(5));
    EXPECT_EQ(rig.run(rig.realtime->stopRealtimeTranscription()).value, QString());
    EXPECT_FALSE(rig.live->recording());
    EXPECT_TRUE(rig.journal->transcribedCounts.empty());
}

TEST(RealtimeTranscription, EngineFailuresReachBothStreamsTwiceAndTheSessionGoesOn) {
    SpeechRig rig(speechFor(5));
    // The model loads as usual when the rig is built, because the failing step is added afterwards
    // and concerns transcribing only.
    rig.journal->failing.insert(FakeSpeechEngine::Step::transcribe);
    Heard heard(*rig.realtime);
    ASSERT_EQ(rig.runVoid(rig.realtime->startRealtimeTranscription(QStringLiteral("en-US"))), nullptr);
    rig.advance(1s);
    const QString failure =
        QStringLiteral("RealtimeTranscriptionException: Real-time transcription failed: the pass failed");
    // One failed pass gives two equal entries on each stream. A change that reports a failure once
    // would break this test, so the double report is part of the expected behaviour.
    EXPECT_EQ(heard.textFailures, (QStringList{failure, failure}));
    EXPECT_EQ(heard.chunkFailures, (QStringList{failure, failure}));
    // A failed pass also publishes a chunk, marked final, with no text and a confidence of 0.0.
    // Listeners that handle chunks alone therefore still see the window end.
    ASSERT_EQ(heard.chunks.size(), 1u);
    EXPECT_EQ(heard.chunks[0],
              (TranscriptionChunk{QString(), true, 0.0, 1000ms, 0, QStringLiteral("en-US")}));
    EXPECT_TRUE(rig.realtime->isActive());
}

TEST(RealtimeTranscription, AWindowIsFinalAtTwentyEightSecondsOfSpeech) {
    // The 40 s of tone have no pause, so quiet cannot close the window and only its length can.
    SpeechRig rig(speechFor(40));
    Heard heard(*rig.realtime);
    ASSERT_EQ(rig.runVoid(rig.realtime->startRealtimeTranscription(QStringLiteral("en-US"))), nullptr);
    rig.advance(29s);
    ASSERT_FALSE(heard.chunks.empty());
    const auto final = std::find_if(heard.chunks.begin(), heard.chunks.end(),
                                    [](const TranscriptionChunk& chunk) { return chunk.isFinal; });
    ASSERT_NE(final, heard.chunks.end());
    EXPECT_EQ(final->timestamp, 28s);
    // Each pass publishes one chunk here, so the index of the final chunk is also the index of its
    // pass. That pass must hold the full 28 s, or 448,000 samples.
    EXPECT_EQ(rig.journal->transcribedCounts[std::size_t(final - heard.chunks.begin())], 28u * 16000);
}

TEST(RealtimeTranscription, AStopWaitsForTheOpenWindowsFinalResult) {
    SpeechRig rig(speechFor(10));
    rig.journal->passDuration = 300ms;
    numberPasses(rig);
    Heard heard(*rig.realtime);
    ASSERT_EQ(rig.runVoid(rig.realtime->startRealtimeTranscription(QStringLiteral("en-US"))), nullptr);
    // An interim pass runs from 1.0 s to 1.3 s; the stop comes while it runs.
    rig.advance(1100ms);
    // The running interim ends at 1.3 s and the final pass runs after it, so this call has to move
    // the clock on itself. Waiting without doing so would never end.
    const auto text = rig.run(rig.realtime->stopRealtimeTranscription());
    EXPECT_EQ(text.value, QStringLiteral("\npass2"));
    // The final pass holds 17,600 samples, which is 1.1 s: the audio up to the stop, and none from
    // the time spent waiting for the interim.
    EXPECT_EQ(rig.journal->transcribedCounts, (std::vector<std::size_t>{16000, 17600}));
    ASSERT_EQ(heard.chunks.size(), 2u);
    EXPECT_TRUE(heard.chunks.back().isFinal);
    EXPECT_EQ(heard.texts.back(), QStringLiteral("\npass2"));
    EXPECT_FALSE(rig.live->recording());
    EXPECT_FALSE(rig.realtime->isActive());
}

struct LanguageCase {
    const char* code;
    const char* engine;
};

class EngineLanguages : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(EngineLanguages, MapSpeechLocales) {
    EXPECT_EQ(GoogleSpeechService::engineLanguage(QString::fromLatin1(GetParam().code)),
              QString::fromLatin1(GetParam().engine));
}

// The table covers both separators, an upper-case language part ("FR-fr" gives "fr") and a
// three-letter code that must not be cut to two ("haw-US" gives "haw").
INSTANTIATE_TEST_SUITE_P(Table, EngineLanguages,
                         ::testing::Values(LanguageCase{"en-US", "en"}, LanguageCase{"pt-BR", "pt"},
                                           LanguageCase{"de_DE", "de"}, LanguageCase{"FR-fr", "fr"},
                                           LanguageCase{"haw-US", "haw"}, LanguageCase{"xx-YY", ""},
                                           LanguageCase{"", ""}));

// These tests take their audio from WAV files in the rig's documents folder. The rig's own second
// of tone belongs to the recorders and plays no part in the passes.
class FileTranscription : public ::testing::Test {
protected:
    QString writeWav(const QString& name, const std::vector<float>& samples) {
        const QString path = m_rig.documents.filePath(name);
        WavFileWriter writer(16000, 1);
        // A helper that returns a value cannot use the ASSERT macros, which return without one. A
        // failed write thus fails the test but still hands back the path.
        EXPECT_EQ(writer.open(path), std::nullopt);
        EXPECT_EQ(writer.append(samples), std::nullopt);
        EXPECT_EQ(writer.finish(), std::nullopt);
        return path;
    }

    SpeechRig m_rig{speechFor(1)};
};

TEST_F(FileTranscription, ReadsAFileInThirtySecondWindowsInTheChosenLanguage) {
    numberPasses(m_rig);
    m_rig.speech->setLanguageCode(QStringLiteral("de-DE"));
    const QString path = writeWav(QStringLiteral("long.wav"), speechFor(95));
    const auto text = m_rig.run(m_rig.speech->transcribeAudioFile(path));
    EXPECT_EQ(text.value, QStringLiteral("pass1 pass2 pass3 pass4")) << text.errorText().toStdString();
    // 95 s split into three windows of 30 s, each 480,000 samples, and a rest of 5 s, or 80,000
    // samples. The rest is sent at its own length, without padding.
    EXPECT_EQ(m_rig.journal->transcribedCounts,
              (std::vector<std::size_t>{480'000, 480'000, 480'000, 80'000}));
    EXPECT_EQ(m_rig.journal->options.back().language, u"de");
}

TEST_F(FileTranscription, ResamplesAndMixesDownAStereoFile) {
    const QString path = m_rig.documents.filePath(QStringLiteral("stereo.wav"));
    ASSERT_TRUE(writeSpokenSentence(path, 44'100, 2)) << "espeak-ng and sox made no speech";
    const auto text = m_rig.run(m_rig.speech->transcribeAudioFile(path));
    EXPECT_EQ(text.value, QStringLiteral("words")) << text.errorText().toStdString();
    ASSERT_EQ(m_rig.journal->transcribedCounts.size(), 1u);
    // About 3 s at 16,000 samples a second. Left at 44,100 Hz the count would be near 132,000, and
    // with both channels kept it would double. The tolerance of 200 samples is 12.5 ms.
    EXPECT_NEAR(double(m_rig.journal->transcribedCounts[0]), 48'000.0, 200.0);
}

TEST_F(FileTranscription, AWindowPastItsTimeLimitFails) {
    // This is time on the fake clock: run moves it in steps of 100 ms, so the wait takes about
    // 1,200 short rounds instead of two minutes.
    m_rig.journal->passDuration = 121s;
    const auto text =
        m_rig.run(m_rig.speech->transcribeAudioFile(writeWav(QStringLiteral("a.wav"), speechFor(2))));
    EXPECT_EQ(text.errorText(), u"TranscriptionException: Operation timed out");
    // The pass that was given up on ends.
    m_rig.advance(2s);
}

TEST(FileTranscriptionWithoutAModel, FailsAsTheServiceSayingWhy) {
    SpeechRig rig(speechFor(1), false);
    rig.journal->failing.insert(FakeSpeechEngine::Step::load);
    EXPECT_NE(rig.runVoid(rig.speech->initialize()), nullptr);
    // The file is never written. The failure expected below is the one from loading the model, so
    // a missing file must not hide it.
    const auto text =
        rig.run(rig.speech->transcribeAudioFile(rig.documents.filePath(QStringLiteral("any.wav"))));
    try {
        std::rethrow_exception(text.error);
    } catch (const transcription::TranscriptionServiceException& failure) {
        EXPECT_EQ(exceptionText(failure.cause()), u"The speech model did not load: the model does not load");
    } catch (...) {
        ADD_FAILURE() << text.errorText().toStdString();
    }
}

TEST(FileTranscriptionWithoutAModel, WaitsForALoadInProgress) {
    SpeechRig rig(speechFor(1), false);
    rig.journal->holdLoad = true;
    bool loaded = false;
    // The service and the flag are passed as parameters, not captured. The lambda object is gone
    // after this statement, while the coroutine's frame keeps its parameters until the held load
    // ends.
    [](GoogleSpeechService& speech, bool& done) -> QCoro::Task<> {
        co_await speech.initialize();
        done = true;
    }(*rig.speech, loaded);
    const QString path = rig.documents.filePath(QStringLiteral("one.wav"));
    WavFileWriter writer(16000, 1);
    ASSERT_EQ(writer.open(path), std::nullopt);
    ASSERT_EQ(writer.append(speechFor(1)), std::nullopt);
    ASSERT_EQ(writer.finish(), std::nullopt);
    // Empty until the call ends, which tells a call still waiting from one that returned an empty
    // text.
    std::optional<QString> text;
    [](GoogleSpeechService& speech, QString file, std::optional<QString>& into) -> QCoro::Task<> {
        into = co_await speech.transcribeAudioFile(file);
    }(*rig.speech, path, text);
    EXPECT_FALSE(text);
    ASSERT_TRUE(rig.journal->releaseLoad);
    // Both coroutines resume inside this call. The checks after it run no event loop and move no
    // clock, so the load and the waiting transcription must finish right here.
    rig.journal->releaseLoad();
    EXPECT_TRUE(loaded);
    EXPECT_EQ(text, QStringLiteral("words"));
}

// The speech service on whisper.cpp with a model of random weights: the words mean nothing, but every
// pass does the real work.
class RealEngine : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // members without checking them.
        ASSERT_TRUE(m_documents.isValid());
        const SpeechModelStore models(m_documents.path(), QUrl());
        const QString folder = models.variantFolder(QString::fromLatin1(SpeechModelStore::kVariant));
        ASSERT_TRUE(QDir().mkpath(folder));
        // The path must be the one the model store looks under: the folder of its variant and this
        // file name. SpeechRig puts its empty model file in the same place.
        ASSERT_TRUE(
            WhisperTestModel::write(folder + QStringLiteral("/ggml-base.bin"), WhisperTestModel::tiny()));
        m_speech_samples = spokenSentence();
        ASSERT_FALSE(m_speech_samples.empty()) << "espeak-ng and sox made no speech";
        m_timeline = std::make_unique<WavTimeline>(Clock::system(), m_speech_samples);
        auto input = m_timeline->openInput();
        m_input = input.get();
        GoogleSpeechService::Parts parts;
        parts.engine = std::make_unique<WhisperEngine>();
        parts.recorder = std::move(input);
        parts.models = models;
        m_speech = std::make_shared<GoogleSpeechService>(std::move(parts));
        awaitTask(m_speech->initialize());
    }

    QTemporaryDir m_documents;
    std::vector<float> m_speech_samples;
    std::unique_ptr<WavTimeline> m_timeline;
    WavTimeline::Input* m_input = nullptr;
    // Declared last and so destroyed first: the service and the recorder it owns go before the
    // timeline that feeds them and the folder with the model.
    std::shared_ptr<GoogleSpeechService> m_speech;
};

TEST_F(RealEngine, TranscribesAFile) {
    const QString path = m_documents.filePath(QStringLiteral("speech.wav"));
    WavFileWriter writer(16000, 1);
    ASSERT_EQ(writer.open(path), std::nullopt);
    ASSERT_EQ(writer.append(m_speech_samples), std::nullopt);
    ASSERT_EQ(writer.finish(), std::nullopt);
    EXPECT_FALSE(awaitTask(m_speech->transcribeAudioFile(path)).trimmed().isEmpty());
}

TEST_F(RealEngine, RunsALiveSessionToItsEnd) {
    RealtimeTranscriptionService realtime(m_speech, Clock::system());
    Heard heard(realtime);
    awaitTask(realtime.startRealtimeTranscription(QStringLiteral("en-US")));
    // The samples play in real time, and qWaitFor keeps the event loop running meanwhile. The
    // sentence has to end within the 10 s limit.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_timeline->ended(); }, 10'000));
    awaitTask(realtime.stopRealtimeTranscription());
    EXPECT_FALSE(heard.chunks.empty());
    EXPECT_TRUE(heard.textFailures.isEmpty()) << heard.textFailures.join(u'\n').toStdString();
    EXPECT_FALSE(realtime.isActive());
}

}  // namespace
