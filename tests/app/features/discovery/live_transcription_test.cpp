/*
 * Checks how a LiveTranscription turns what a realtime service reports into published live fields,
 * with one table row per situation. A `Live` connects the unit to a service with settable
 * availability answers and to a fields struct, which the unit reads through one callback and
 * replaces through another. A row's `act` calls the unit or emits the service's signals itself,
 * and its `check` then reads the fields, the number of publications or the number of questions
 * asked. Rows about a running session call `startLive` first, because the live flag is set there
 * by the test in the holder's place.
 */
#include "features/discovery/logic/live_transcription.h"

#include "core/exceptions/transcription_exceptions.h"
#include "core/services/transcription/realtime_transcription_exception.h"

#include "app/core/transcription/speech_rig.h"
#include "support/wav_audio_input.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace std::chrono_literals;

// A live service whose availability answers the test sets, counting the questions.
class AdvisedRealtime final : public RealtimeTranscriptionService {
public:
    using RealtimeTranscriptionService::RealtimeTranscriptionService;

    // Counts the question before answering, so a case can tell whether the unit went on to ask the
    // second one.
    bool isRealtimeTranscriptionAvailable() const override {
        ++questions;
        return available;
    }
    bool shouldFallbackToPostRecording() const override {
        ++questions;
        return fallback;
    }

    bool available = true;
    bool fallback = false;
    // Mutable because the overrides that count are const.
    mutable int questions = 0;
};

// The unit over the live fields of a stand-in holder, on a rig whose speech service has its model.
struct Live {
    // The unit's callbacks capture `this`, so a `Live` has to stay where it was built. Each
    // publication replaces the fields as a whole and is counted.
    Live() {
        service = std::make_shared<AdvisedRealtime>(rig.speech, rig.clock);
        unit = std::make_unique<LiveTranscription>(
            LiveTranscription::Parts{service, [this] { return fields; },
                                     [this](const LiveTranscriptionFields& published) {
                                         fields = published;
                                         ++publications;
                                     }});
    }

    // Starts the live session as the holder's start does: the recorder runs, then the session, and the
    // holder publishes whether it is live.
    void startLive() {
        const auto started =
            rig.run(unit->startRealtimeTranscriptionWithActualAudio(QStringLiteral("en-US")));
        // A start that yields no value counts as not live. The flag is written straight into the
        // fields, so this step does not add to `publications`.
        fields.isRealtimeTranscribing = started.value.value_or(false);
    }

    // Fixes the time, index and language values, since the cases differ just in text, finality and
    // confidence.
    TranscriptionChunk chunk(const QString& text, bool final, double confidence) const {
        return {text, final, confidence, 0ms, 0, QStringLiteral("en-US")};
    }

    // Declared first because the service is built from the rig's speech and clock. `unit` comes
    // last and so is destroyed first, while the fields and the counter its callbacks write to
    // still exist.
    SpeechRig rig{WavAudioInput::tone(30, 0.5f)};
    std::shared_ptr<AdvisedRealtime> service;
    LiveTranscriptionFields fields;
    int publications = 0;
    std::unique_ptr<LiveTranscription> unit;
};

// The general message, expected when a failure matches none of the more specific kinds.
const QString kFallback = QStringLiteral(
    "Real-time transcription failed. Recording continues, will use post-recording transcription.");

// `act` may change the `Live`, while `check` gets it const and can only look. `name` becomes the
// last part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct LiveCase {
    const char* name;
    std::function<void(Live&)> act;
    std::function<void(const Live&)> check;
};

class LiveTranscriptionCases : public ::testing::TestWithParam<LiveCase> {};

// An assert that fails inside `act` leaves just that lambda, so `check` still runs and may report
// failures that follow from the first.
TEST_P(LiveTranscriptionCases, FollowTheSession) {
    Live live;
    GetParam().act(live);
    GetParam().check(live);
}

// A run without a value counts as true, so the cases that expect false cannot pass on a run that
// gave nothing.
bool decision(Live& live) {
    return live.rig.run(live.unit->shouldUseRealtimeTranscription()).value.value_or(true);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LiveTranscriptionCases,
    ::testing::Values(
        LiveCase{"available_and_not_advised_against", [](Live& live) { EXPECT_TRUE(decision(live)); },
                 [](const Live& live) { EXPECT_EQ(live.service->questions, 2); }},
        LiveCase{"available_but_fallback_advised",
                 [](Live& live) {
                     live.service->fallback = true;
                     EXPECT_FALSE(decision(live));
                 },
                 [](const Live& live) { EXPECT_EQ(live.service->questions, 2); }},
        LiveCase{"unavailable_asks_no_more",
                 [](Live& live) {
                     // `fallback` stays false, so the refusal can only come from the availability
                     // answer. The count of 1 shows that this question is asked first and that a
                     // no ends the matter.
                     live.service->available = false;
                     EXPECT_FALSE(decision(live));
                 },
                 [](const Live& live) { EXPECT_EQ(live.service->questions, 1); }},
        LiveCase{"start_while_a_session_runs",
                 [](Live& live) {
                     // Opens a session on the service directly, behind the unit's back, so that
                     // the unit's own start below meets one already running. A null result means
                     // this first start threw nothing.
                     ASSERT_EQ(
                         live.rig.runVoid(live.service->startRealtimeTranscription(QStringLiteral("en-US"))),
                         nullptr);
                     live.startLive();
                 },
                 [](const Live& live) {
                     EXPECT_EQ(live.fields.realtimeError, kFallback);
                     EXPECT_TRUE(live.fields.hasRealtimeError);
                     EXPECT_TRUE(live.fields.willFallbackToPostRecording);
                     EXPECT_FALSE(live.fields.isRealtimeTranscribing);
                 }},
        LiveCase{"capital_network_is_no_network_failure",
                 [](Live& live) {
                     // The match is case-sensitive: "Network unreachable" has a capital N and gets
                     // the general message, while "the network is down" in the next case gets the
                     // one about network issues.
                     live.rig.runVoid(live.unit->handleRealtimeTranscriptionError(
                         std::make_exception_ptr(std::runtime_error("Network unreachable"))));
                 },
                 [](const Live& live) { EXPECT_EQ(live.fields.realtimeError, kFallback); }},
        LiveCase{"network_failure",
                 [](Live& live) {
                     live.rig.runVoid(live.unit->handleRealtimeTranscriptionError(
                         std::make_exception_ptr(std::runtime_error("the network is down"))));
                 },
                 [](const Live& live) {
                     EXPECT_EQ(
                         live.fields.realtimeError,
                         u"Real-time transcription failed due to network issues. Recording continues, will "
                         u"use post-recording transcription.");
                 }},
        LiveCase{
            "time_out_and_wrapped_failures",
            [](Live& live) {
                live.rig.runVoid(live.unit->handleRealtimeTranscriptionError(std::make_exception_ptr(
                    transcription::TimeoutException(10s, QStringLiteral("start recording")))));
                // Checked here rather than in `check`, because the second failure overwrites the
                // message.
                EXPECT_EQ(live.fields.realtimeError,
                          u"Real-time transcription timed out. Recording continues, "
                          u"will use post-recording transcription.");
                // A failure that is already a RealtimeTranscriptionException keeps its own text
                // instead of getting the general sentence.
                live.rig.runVoid(live.unit->handleRealtimeTranscriptionError(std::make_exception_ptr(
                    RealtimeTranscriptionException(QStringLiteral("Real-time transcription failed: x")))));
            },
            [](const Live& live) {
                EXPECT_EQ(live.fields.realtimeError, u"Real-time transcription failed: x");
            }},
        LiveCase{"texts_replace_each_other",
                 [](Live& live) {
                     live.startLive();
                     // The last text is shorter than the one before it, so keeping the longest
                     // would leave "\nabc" and appending would leave all four in a row; only
                     // replacing gives "\nab".
                     for (const char* text : {"\na", "\nab", "\nabc", "\nab"}) {
                         Q_EMIT live.service->textChanged(QString::fromLatin1(text));
                     }
                 },
                 [](const Live& live) { EXPECT_EQ(live.fields.realtimeTranscriptionText, u"\nab"); }},
        LiveCase{"chunks_collect_in_arrival_order",
                 [](Live& live) {
                     live.startLive();
                     // Interim and final chunks alternate, and all four must be kept: a final
                     // chunk does not displace the interim one before it.
                     Q_EMIT live.service->chunkReceived(live.chunk(QStringLiteral("a"), false, 0.1));
                     Q_EMIT live.service->chunkReceived(live.chunk(QStringLiteral("b"), true, 0.2));
                     Q_EMIT live.service->chunkReceived(live.chunk(QStringLiteral("c"), false, 0.3));
                     Q_EMIT live.service->chunkReceived(live.chunk(QStringLiteral("d"), true, 0.4));
                 },
                 [](const Live& live) {
                     ASSERT_EQ(live.fields.transcriptionChunks.size(), 4);
                     EXPECT_EQ(live.fields.transcriptionChunks[0].text, u"a");
                     EXPECT_EQ(live.fields.transcriptionChunks[3].text, u"d");
                     // The confidence is that of the latest chunk, 0.4, and not the mean of the
                     // four, which would be 0.25.
                     EXPECT_EQ(live.fields.currentConfidence, 0.4);
                 }},
        LiveCase{"events_after_the_session_change_nothing",
                 [](Live& live) {
                     live.startLive();
                     live.rig.run(live.unit->stopRealtimeTranscriptionAndGetText());
                     live.fields.isRealtimeTranscribing = false;
                     // Reset after the stop, so that only publications caused by the late signals
                     // are counted.
                     live.publications = 0;
                     Q_EMIT live.service->textChanged(QStringLiteral("late"));
                     Q_EMIT live.service->chunkReceived(live.chunk(QStringLiteral("late"), true, 0.9));
                 },
                 [](const Live& live) {
                     EXPECT_EQ(live.publications, 0);
                     EXPECT_TRUE(live.fields.transcriptionChunks.isEmpty());
                 }},
        LiveCase{"stream_error_keeps_the_session",
                 [](Live& live) {
                     live.startLive();
                     Q_EMIT live.service->textChanged(QStringLiteral("\none"));
                     // The error arrives between two texts: it must set the error fields yet leave
                     // the unit listening, which the text sent after it proves.
                     Q_EMIT live.service->textFailed(std::make_exception_ptr(std::runtime_error("glitch")));
                     Q_EMIT live.service->textChanged(QStringLiteral("\none two"));
                 },
                 [](const Live& live) {
                     EXPECT_TRUE(live.fields.isRealtimeTranscribing);
                     EXPECT_TRUE(live.fields.hasRealtimeError);
                     EXPECT_EQ(live.fields.realtimeError,
                               u"Real-time transcription stream error. Recording continues.");
                     EXPECT_EQ(live.fields.realtimeTranscriptionText, u"\none two");
                 }},
        LiveCase{"stop_while_not_live_calls_nothing",
                 [](Live& live) {
                     // The live flag is still false, so the stop hands back the text already held,
                     // without publishing anything.
                     live.fields.realtimeTranscriptionText = QStringLiteral("kept");
                     EXPECT_EQ(live.rig.run(live.unit->stopRealtimeTranscriptionAndGetText()).value, u"kept");
                 },
                 [](const Live& live) {
                     EXPECT_EQ(live.publications, 0);
                     EXPECT_FALSE(live.service->isActive());
                 }},
        // The live session on the rig's speech: its final transcript ends the live fields.
        LiveCase{"stop_yields_the_final_transcript",
                 [](Live& live) {
                     live.startLive();
                     // Moves the rig's clock on so that speech is recognised before the stop; the
                     // two chunks expected below come from the service itself, not from signals
                     // the test emits.
                     live.rig.advance(1500ms);
                     EXPECT_EQ(live.rig.run(live.unit->stopRealtimeTranscriptionAndGetText()).value,
                               u"\nwords");
                 },
                 [](const Live& live) {
                     EXPECT_EQ(live.fields.realtimeTranscriptionText, u"\nwords");
                     EXPECT_FALSE(live.fields.isRealtimeTranscribing);
                     EXPECT_FALSE(live.fields.hasRealtimeError);
                     EXPECT_EQ(live.fields.transcriptionChunks.size(), 2);
                     EXPECT_FALSE(live.service->isActive());
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
