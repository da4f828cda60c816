/*
 * Follows dictation sessions from start to stop with a scripted speech engine, a played tone and a
 * recorded paster. Moving time with advance() lets passes run over the audio gathered so far; a
 * stop after heard speech leads to a closing pass and, in whisperFlow mode, to a paste that comes
 * before the stopped status. The results are read from the status and text lists, the pasted
 * strings and the engine's record of its passes. Script, pass duration and permission are set
 * before the start they should affect.
 */
#include "host/dictation/voice_manager.h"

#include "host/dictation/voice_world.h"
#include "host/host_log_capture.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using VoiceMode = VoiceManager::VoiceMode;

QVariantMap whisperFlow() {
    return {{QStringLiteral("mode"), QStringLiteral("whisperFlow")}};
}

// Where the session stands when the stop comes.
enum class Before { listening, queued, idle, secondStop };

// The name becomes part of the generated test name, so it may hold only letters, digits and
// underscores. The recognised text is UTF-8 and keeps its outer blanks, since trimming is part of
// what is tested.
struct SessionCase {
    const char* name;
    const char* recognised;
};

// The tuple holds whisperFlow or not, the text, and the moment of the stop. Its order must match
// both Combine() and the std::get indexes in the name generator; 2 modes, 3 texts and 4 moments
// give 24 cases.
class VoiceSessionStop : public ::testing::TestWithParam<std::tuple<bool, SessionCase, Before>> {};

TEST_P(VoiceSessionStop, PastesOnlyTheTextOfARecordedWhisperFlowSession) {
    const auto& [flow, text, before] = GetParam();
    VoiceWorld::Options options;
    // With the load held back, the start still replies true but nothing gets recorded, which is
    // how the queued case differs from the listening one.
    options.holdLoad = before == Before::queued;
    VoiceWorld world(options);
    const QString recognised = QString::fromUtf8(text.recognised);
    world.engine->script = [recognised](std::size_t count) {
        return FakeSpeechEngine::says(recognised, count);
    };
    world.audio->play(WavAudioInput::tone(3, 0.5f));
    HostLogCapture log;

    if (before != Before::idle) {
        EXPECT_EQ(world.call(QStringLiteral("startListening"), flow ? QVariant(whisperFlow()) : QVariant()),
                  QStringLiteral("true"));
    }
    // Long enough for a live pass, which needs at least a second of audio, and well within the
    // three seconds of tone.
    world.advance(1500ms);
    world.manager->stopListening();
    world.advance(300ms);
    if (before == Before::secondStop) {
        world.manager->stopListening();
        world.advance(300ms);
    }

    const bool recorded = before == Before::listening || before == Before::secondStop;
    const QString trimmed = recognised.trimmed();
    // Worked case: "  Dictated words here \n" in whisperFlow is pasted as "Dictated words here",
    // while "   \n" trims to nothing, so no paste happens and the log carries a warning instead.
    const bool pastes = flow && recorded && !trimmed.isEmpty();
    EXPECT_EQ(world.paster->pasted, pastes ? QStringList{trimmed} : QStringList{});
    // Every stop is answered with a stopped status, even when no session was running, so the count
    // equals the number of stopListening() calls.
    EXPECT_EQ(world.statuses().count(QStringLiteral("stopped")), before == Before::secondStop ? 2 : 1);
    if (recorded && !trimmed.isEmpty()) {
        EXPECT_FALSE(world.texts().isEmpty());
        EXPECT_TRUE(world.texts().contains(trimmed));
    } else {
        EXPECT_TRUE(world.texts().isEmpty());
    }
    if (flow && recorded && trimmed.isEmpty()) {
        EXPECT_EQ(log.count(QStringLiteral("[VoiceManager] ⚠️ No text to paste")), 1);
    }
    // Only whisperFlow has to leave the current text empty; in standard mode it may stay, and this
    // check accepts either.
    EXPECT_TRUE(world.manager->currentText().isEmpty() || !flow) << "a pasted text is not pasted again";
    EXPECT_FALSE(world.audio->recording());
}

INSTANTIATE_TEST_SUITE_P(
    ModesTextsStates, VoiceSessionStop,
    ::testing::Combine(::testing::Bool(),
                       ::testing::Values(SessionCase{"empty", ""}, SessionCase{"blanks", "   \n"},
                                         SessionCase{"words", "  Dictated words here \n"}),
                       ::testing::Values(Before::listening, Before::queued, Before::idle,
                                         Before::secondStop)),
    [](const auto& info) {
        // Test names within a suite must be unique, so all three parameters go in, as in
        // whisperFlow_words_queued.
        const Before before = std::get<2>(info.param);
        return std::string(std::get<0>(info.param) ? "whisperFlow_" : "standard_") +
               std::get<1>(info.param).name +
               (before == Before::listening ? "_listening"
                : before == Before::queued  ? "_queued"
                : before == Before::idle    ? "_idle"
                                            : "_secondStop");
    });

TEST(VoiceSession, WhisperFlowSendsStoppedOnlyAfterTheKeystroke) {
    VoiceWorld world;
    world.engine->script = [](std::size_t count) {
        return FakeSpeechEngine::says(QStringLiteral("note"), count);
    };
    world.audio->play(WavAudioInput::tone(3, 0.5f));
    world.call(QStringLiteral("startListening"), whisperFlow());
    world.advance(1500ms);
    world.manager->stopListening();
    // Pending events are handled here without advancing the clock, so the status list shows the
    // moment between the stop and the delayed paste.
    settleEvents();
    EXPECT_EQ(world.statuses(), QStringList{QStringLiteral("listening")}) << "stopped waits for Ctrl+V";
    world.advance(100ms);
    EXPECT_EQ(world.paster->pasted, QStringList{QStringLiteral("note")});
    EXPECT_EQ(world.statuses(), (QStringList{QStringLiteral("listening"), QStringLiteral("stopped")}));
}

TEST(VoiceSession, ShortDictationIsTranscribedAtTheStop) {
    VoiceWorld world;
    world.engine->script = [](std::size_t count) {
        return FakeSpeechEngine::says(QStringLiteral("hi"), count);
    };
    world.audio->play(WavAudioInput::tone(0.8, 0.5f));
    world.call(QStringLiteral("startListening"));
    world.advance(800ms);
    EXPECT_TRUE(world.texts().isEmpty()) << "less than a second: no pass while listening";
    world.manager->stopListening();
    world.advance(100ms);
    EXPECT_EQ(world.texts(), QStringList{QStringLiteral("hi")});
    // One engine call in total shows that the 0.8 seconds were not tried while listening either;
    // an empty text list alone would not rule out a pass without a result.
    EXPECT_EQ(world.engine->transcribedCounts.size(), 1u);
}

TEST(VoiceSession, SilenceIsNeverTranscribed) {
    VoiceWorld world;
    world.engine->script = [](std::size_t count) {
        return FakeSpeechEngine::says(QStringLiteral("x"), count);
    };
    // No tone is played before this start. The script would answer "x" to any pass, so a single
    // call to the engine during these three seconds would show up below.
    world.call(QStringLiteral("startListening"));
    world.advance(3000ms);
    world.manager->stopListening();
    world.advance(100ms);
    EXPECT_TRUE(world.engine->transcribedCounts.empty());
    EXPECT_TRUE(world.texts().isEmpty());
    EXPECT_EQ(world.statuses(), (QStringList{QStringLiteral("listening"), QStringLiteral("stopped")}));
}

TEST(VoiceSession, PassesRepeatOverTheWholeRecordingAndSendEqualTexts) {
    VoiceWorld world;
    world.engine->script = [](std::size_t count) {
        return FakeSpeechEngine::says(QStringLiteral("same"), count);
    };
    world.audio->play(WavAudioInput::tone(5, 0.5f));
    world.call(QStringLiteral("startListening"));
    world.advance(2500ms);
    ASSERT_GE(world.engine->transcribedCounts.size(), 2u);
    // The second pass gets more samples than the first because it starts again from the beginning
    // of the recording, not from where the first one ended.
    EXPECT_GT(world.engine->transcribedCounts[1], world.engine->transcribedCounts[0]);
    // Equal results are not merged: a listener receives the same text once per pass.
    EXPECT_EQ(world.texts().mid(0, 2), (QStringList{QStringLiteral("same"), QStringLiteral("same")}));
    const DecodingOptions& options = world.engine->options.front();
    EXPECT_TRUE(options.language.isEmpty());
    EXPECT_EQ(options.temperatureFallbackCount, 5);
}

// whisper.cpp starts every segment's text with a space.
TEST(VoiceSession, SegmentsAreJoinedWithOneSpace) {
    VoiceWorld world;
    world.engine->script = [](std::size_t count) {
        const double seconds = double(count) / SpeechEngine::kSampleRate;
        // Plain concatenation would give two spaces between the words and one at each end. The
        // blank middle segment must add nothing, not even a separator.
        return std::vector<TranscriptionSegment>{{QStringLiteral(" w12998"), 0, seconds / 3},
                                                 {QStringLiteral(" "), seconds / 3, seconds / 2},
                                                 {QStringLiteral(" w30508 "), seconds / 2, seconds}};
    };
    world.audio->play(WavAudioInput::tone(3, 0.5f));
    world.call(QStringLiteral("startListening"));
    world.advance(1500ms);
    world.manager->stopListening();
    world.advance(300ms);
    ASSERT_FALSE(world.texts().isEmpty());
    for (const QString& text : world.texts()) {
        EXPECT_EQ(text, QStringLiteral("w12998 w30508"));
    }
}

// Passes slower than speech, as on a busy machine: each starts only when the last one ended, and the
// stop ends the pass under way at once, so what follows it is one closing pass over all the audio.
TEST(VoiceSession, PassesNeverQueueAndTheWorkEndsWithTheDictation) {
    VoiceWorld world;
    constexpr auto kPass = 3000ms;
    world.engine->passDuration = kPass;
    world.engine->script = [](std::size_t count) {
        return FakeSpeechEngine::says(QStringLiteral("slow words"), count);
    };
    world.audio->play(WavAudioInput::tone(30, 0.5f));
    world.call(QStringLiteral("startListening"));
    world.advance(11500ms);
    // The engine lists a pass when it begins, so this count includes the one still running. If
    // four have begun, index 3 is the pass the stop cancels, and the final size must be 5.
    const std::size_t liveDone = world.engine->passes.size();
    ASSERT_GE(liveDone, 3u);
    ASSERT_FALSE(world.engine->passes.back().ended) << "the stop comes in the middle of a pass";
    const qint64 stoppedAt = world.clock.now().microsecondsSinceEpoch();
    world.manager->stopListening();
    // Much longer than the three seconds a closing pass takes, so that a further pass, if one were
    // started, would appear in the list.
    world.advance(10s);

    const auto& passes = world.engine->passes;
    for (std::size_t i = 0; i < passes.size(); ++i) {
        // The end time is optional and is dereferenced in the next round of the loop and further
        // down, so a pass without one has to stop the test here.
        ASSERT_TRUE(passes[i].ended) << "pass " << i << " never ended";
        if (i > 0) {
            EXPECT_GE(passes[i].began.microsecondsSinceEpoch(), passes[i - 1].ended->microsecondsSinceEpoch())
                << "pass " << i << " began before the one before it ended";
        }
    }
    const auto msAfterStop = [&](const Timestamp& at) {
        return (at.microsecondsSinceEpoch() - stoppedAt) / 1000;
    };
    EXPECT_TRUE(passes[liveDone - 1].cancelled);
    EXPECT_LE(msAfterStop(*passes[liveDone - 1].ended), 100) << "the live pass goes on after the stop";
    ASSERT_EQ(passes.size(), liveDone + 1) << "one closing pass, then nothing";
    // The closing pass runs its full three seconds, and the extra 100 ms cover the cancelled pass
    // winding down first: 3100 ms at most.
    EXPECT_LE(msAfterStop(*passes.back().ended), qint64(kPass.count()) + 100);
    EXPECT_EQ(world.engine->transcribedCounts.back(), world.audio->samples().size())
        << "the closing pass covers all the audio";
    EXPECT_EQ(world.texts().constLast(), QStringLiteral("slow words"));
}

TEST(VoiceSession, SecondStartWhileListeningStartsNothingNew) {
    VoiceWorld world;
    EXPECT_EQ(world.call(QStringLiteral("startListening")), QStringLiteral("true"));
    // The second start asks for another mode and still gets true, yet the running session keeps
    // standard mode and the audio input is not started again.
    EXPECT_EQ(world.call(QStringLiteral("startListening"), whisperFlow()), QStringLiteral("true"));
    EXPECT_EQ(world.statuses(), QStringList{QStringLiteral("listening")});
    EXPECT_EQ(world.audio->starts, 1);
    EXPECT_EQ(world.manager->currentMode(), VoiceMode::standard);
}

TEST(VoiceSession, StartDuringTheLastPassWaitsForIt) {
    VoiceWorld world;
    world.engine->passDuration = 300ms;
    world.engine->script = [](std::size_t count) {
        return FakeSpeechEngine::says(QStringLiteral("end"), count);
    };
    world.audio->play(WavAudioInput::tone(3, 0.5f));
    world.call(QStringLiteral("startListening"), whisperFlow());
    world.advance(1500ms);
    world.manager->stopListening();
    // The task is kept rather than waited for, since it cannot finish until the closing pass of
    // the first session is over, and that needs the clock to advance.
    QCoro::Task<QVariant> restart = world.manager->startListening(std::nullopt);
    settleEvents();
    EXPECT_FALSE(world.manager->isRecording());
    world.advance(1000ms);
    EXPECT_TRUE(restart.isReady());
    EXPECT_EQ(world.paster->pasted, QStringList{QStringLiteral("end")});
    // The order matters: the old session pastes and reports stopped before the new one reports
    // listening.
    EXPECT_EQ(world.statuses(), (QStringList{QStringLiteral("listening"), QStringLiteral("stopped"),
                                             QStringLiteral("listening")}));
}

TEST(VoiceSession, RefusedStartsReplyTheirErrorAndSendNoStatus) {
    VoiceWorld world;
    world.audio->permitted = false;
    EXPECT_EQ(world.call(QStringLiteral("startListening"), whisperFlow()),
              QStringLiteral("ERROR:PERMISSION_DENIED:Microphone permission denied"));
    // The requested mode is taken over before the permission check, so it stays set although the
    // start was refused.
    EXPECT_EQ(world.manager->currentMode(), VoiceMode::whisperFlow);
    // Permission has to be back before the second attempt, otherwise that start would end at the
    // same refusal and not reach the recorder's error.
    world.audio->permitted = true;
    world.audio->startError = QStringLiteral("No audio input device");
    EXPECT_EQ(world.call(QStringLiteral("startListening")),
              QStringLiteral("ERROR:RECORDING_ERROR:Failed to start recording: No audio input device"));
    EXPECT_TRUE(world.statuses().isEmpty());
    EXPECT_FALSE(world.manager->isRecording());
}

// Every pass recognises one segment per two seconds of what it was given.
std::vector<TranscriptionSegment> twoSecondSegments(std::size_t count) {
    std::vector<TranscriptionSegment> segments;
    const double seconds = double(count) / SpeechEngine::kSampleRate;
    // Only whole two-second segments are produced: 5 seconds of audio give 0-2 and 2-4, and the
    // last second stays without a segment.
    for (double start = 0; start + 2 <= seconds; start += 2) {
        segments.push_back({QStringLiteral("w"), start, start + 2});
    }
    return segments;
}

TEST(VoiceSession, LongDictationHoldsAtMostAMinuteOfAudio) {
    VoiceWorld world;
    world.engine->script = twoSecondSegments;
    world.audio->play(WavAudioInput::tone(180, 0.5f));
    world.call(QStringLiteral("startListening"));
    std::size_t most = 0;
    for (int second = 0; second < 180; ++second) {
        world.advance(1000ms);
        // The buffer is looked at once per simulated second, so the peak is a sampled one; the
        // limit of 61 seconds leaves one second above the minute for that.
        most = std::max(most, world.audio->samples().size());
    }
    EXPECT_LE(most, std::size_t(61 * SpeechEngine::kSampleRate));
    EXPECT_FALSE(world.manager->confirmedText().isEmpty());
    ASSERT_FALSE(world.texts().isEmpty());
    // Confirmed text must be the start of the latest text, which shows that words whose audio has
    // been dropped are still sent.
    EXPECT_TRUE(world.texts().constLast().startsWith(world.manager->confirmedText()));
    // Confirmed words stay: the text only grows.
    EXPECT_GT(world.texts().constLast().size(), world.texts().constFirst().size() * 20);
}

}  // namespace
