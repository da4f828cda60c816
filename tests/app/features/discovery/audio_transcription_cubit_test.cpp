// The transcription page's state holder over the real recording, speech and history services: a
// WAV-fed microphone, FakeSpeechEngine and a box in a temporary folder, all on a fake clock.

#include "features/discovery/logic/audio_transcription_cubit.h"

#include "core/errors/detached_task.h"
#include "core/exceptions/general_exception.h"
#include "core/exceptions/state_error.h"
#include "core/exceptions/transcription_exceptions.h"
#include "core/services/transcription/recovery_results.h"

#include "transcription_world.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;
using namespace transcription;

namespace {

// Keeps the order of publishing and skips states without an error, so an empty result proves that
// no collected state carried one, not even a state that a later one replaced. A check of the final
// state alone would miss an error that was shown and then cleared.
std::vector<QString> errorsOf(const std::vector<AudioTranscriptionState>& states) {
    std::vector<QString> errors;
    for (const AudioTranscriptionState& state : states) {
        if (state.error) {
            errors.push_back(*state.error);
        }
    }
    return errors;
}

// A sparse file of `megabytes` in `folder`, named by `name`.
void sparseRecording(const QString& folder, const QString& name, qint64 megabytes) {
    // Creates missing parents and succeeds when the folder is already there, so several calls can
    // fill one folder. Opening the file below would fail without it.
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(name));
    // An ASSERT needs a function that returns void, and it leaves only this helper: the calling
    // test runs on, marked as failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Sets the length without writing the bytes, so large recordings cost little time. The count
    // is a qint64, which keeps the product in 64 bits: 150 becomes 157,286,400 bytes.
    ASSERT_TRUE(file.resize(megabytes * 1024 * 1024));
    // Files written within one tick of the file system's clock would tie on age; the name's number, in
    // milliseconds, orders them.
    const QDateTime written = QFileInfo(file).lastModified();
    // The part before the first dot is the offset: "1000.wav" moves 1,000 ms forward and
    // "2000.wav" 2,000 ms, so files made in that order lie at least a second apart. A name without
    // a leading number would parse as 0 and not move. The file has to be open for its time to be
    // set.
    ASSERT_TRUE(file.setFileTime(written.addMSecs(name.section(QLatin1Char('.'), 0, 0).toLongLong()),
                                 QFileDevice::FileModificationTime));
}

}  // namespace

// One row of the table. The name becomes the test's suffix, so it has to be unique in the table
// and made of letters, digits and underscores.
struct ErrorTextCase {
    const char* name;
    // Carries the exception with its concrete type and without a throw, so two failures can differ
    // by type as well as by wording.
    std::exception_ptr failure;
    const char* text;
};

class ErrorTexts : public testing::TestWithParam<ErrorTextCase> {};

// The function is static, so no holder or service is needed. The fallback passed here is worded
// unlike the fixed texts of the table; getting it back shows that no rule matched.
TEST_P(ErrorTexts, NameTheFailure) {
    EXPECT_EQ(AudioTranscriptionCubit::getErrorMessage(GetParam().failure, QStringLiteral("Fallback text"))
                  .toStdString(),
              GetParam().text);
}

// The rows pin the order of the rules. Storage and state exceptions give their own message; other
// failures are searched for words regardless of case, as "Storage is gone" shows. "network
// permission lost" holds two of those words and gets the permission text, so permission is tested
// before network. A failure with none of the words gets the caller's fallback.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorTexts,
    testing::Values(
        ErrorTextCase{
            "store_message_without_its_prefix",
            std::make_exception_ptr(StorageException(QStringLiteral("Failed to save transcription: disk"))),
            "Failed to save transcription: disk"},
        // A state error's message, although its lower-cased text names the storage.
        ErrorTextCase{"state_error_message",
                      std::make_exception_ptr(StateError(QStringLiteral(
                          "TranscriptionStorageService is not initialized. Call initialize() first."))),
                      "TranscriptionStorageService is not initialized. Call initialize() first."},
        ErrorTextCase{"permission_before_network",
                      std::make_exception_ptr(GeneralException(QStringLiteral("network permission lost"))),
                      "Permission denied. Please grant microphone access to record audio."},
        ErrorTextCase{"storage", std::make_exception_ptr(GeneralException(QStringLiteral("Storage is gone"))),
                      "Storage error occurred. Please check available space and try again."},
        ErrorTextCase{
            "connection", std::make_exception_ptr(GeneralException(QStringLiteral("Connection reset"))),
            "Network error occurred during transcription. Please check your connection and try again."},
        ErrorTextCase{"timeout",
                      std::make_exception_ptr(GeneralException(QStringLiteral("a timeout happened"))),
                      "Operation timed out. Please try again."},
        ErrorTextCase{"plain_error_falls_back",
                      std::make_exception_ptr(GeneralException(QStringLiteral("Retry transcription failed"))),
                      "Fallback text"}),
    [](const testing::TestParamInfo<ErrorTextCase>& info) { return std::string(info.param.name); });

// A row for failures met while stopping. No fallback is passed to that function, so even an
// unrecognised failure needs a fixed text of its own.
struct StopTextCase {
    const char* name;
    std::exception_ptr failure;
    const char* text;
};

class StopErrorTexts : public testing::TestWithParam<StopTextCase> {};

TEST_P(StopErrorTexts, AddGuidanceByKind) {
    EXPECT_EQ(AudioTranscriptionCubit::handleTranscriptionError(GetParam().failure).toStdString(),
              GetParam().text);
}

// Service and file failures add a blank line and a list of steps to their message. The name handed
// to the service exception does not appear in the text, and a general failure's own words are
// replaced. The save failure turns into advice about space here, while getErrorMessage returns
// such an exception's message as it is.
INSTANTIATE_TEST_SUITE_P(
    Table, StopErrorTexts,
    testing::Values(
        StopTextCase{
            "service",
            std::make_exception_ptr(TranscriptionServiceException(QStringLiteral("Google Speech"))),
            "Transcription failed. Please try recording again.\n\nWhat you can do:\n• Try recording again "
            "with clearer audio\n• Speak closer to the microphone\n• Reduce background noise"},
        StopTextCase{
            "corrupt_file", std::make_exception_ptr(AudioFileCorruptionException()),
            "Audio file is corrupted and cannot be recovered.\n\nWhat you can do:\n• Try recording "
            "again\n• Ensure your device has enough storage\n• Restart the app if the problem persists"},
        StopTextCase{
            "no_result",
            std::make_exception_ptr(GeneralException(QStringLiteral("Recording and transcription failed"))),
            "An unexpected error occurred. Please try again."},
        StopTextCase{
            "save_failing",
            std::make_exception_ptr(StorageException(QStringLiteral("Failed to save transcription: full"))),
            "Storage issue detected. Please free up space or clean up old files."}),
    [](const testing::TestParamInfo<StopTextCase>& info) { return std::string(info.param.name); });

// With suggestions, the text is the exception's user message, a blank line, a heading and one
// bullet for each suggestion, in the order given.
TEST(StorageErrorText, ListsTheSuggestionsGiven) {
    const StorageFullException full(480, 500, {});
    EXPECT_EQ(AudioTranscriptionCubit::formatStorageError(
                  full, StorageRecoveryResult{false, 0, {"One", "Two"}, 10}),
              full.userMessage() + QStringLiteral("\n\nTo free up space:\n• One\n• Two"));
    // A default result has no suggestions, so the heading has to go too; otherwise the text would
    // end in an empty list.
    EXPECT_EQ(AudioTranscriptionCubit::formatStorageError(full, StorageRecoveryResult{}), full.userMessage());
}

// GoogleTest builds a new fixture for each test, so recordings, history, scripted failures and the
// fake clock do not leak from one test into the next.
class TranscriptionHolder : public testing::Test {
protected:
    // Destroyed after the locals of the test body, so a holder made there is released while the
    // services it works with still exist.
    TranscriptionWorld world;
};

TEST_F(TranscriptionHolder, RecordsTranscribesSavesAndLists) {
    // The reply ignores its argument, so whatever is sent to the engine comes back as the same 16
    // characters.
    world.rig.reply = [](std::size_t) { return QStringLiteral("the spoken words"); };
    const auto holder = world.holder();
    // Collects from here on. Whatever the holder published while it was being set up is not in the
    // list.
    PublishedStates published(*holder);
    world.rig.runVoid(holder->startRecording());
    ASSERT_TRUE(holder->state().isRecording);
    EXPECT_TRUE(holder->state().currentAudioPath.has_value());
    // Two and a half seconds pass but the state reads 2 s: the duration shown moves in whole
    // seconds and is not rounded up.
    world.rig.advance(2500ms);
    EXPECT_EQ(holder->state().recordingDuration, 2s);

    world.rig.runVoid(holder->stopRecording());
    const AudioTranscriptionState& done = holder->state();
    EXPECT_FALSE(done.isRecording);
    EXPECT_FALSE(done.isTranscribing);
    EXPECT_EQ(done.transcriptionResult, QStringLiteral("the spoken words"));
    ASSERT_EQ(done.transcriptionHistory.size(), 1);
    EXPECT_EQ(done.transcriptionHistory[0].text, QStringLiteral("the spoken words"));
    // "the", "spoken" and "words" are 3, 6 and 5 characters; with the two spaces between them that
    // makes 16.
    EXPECT_EQ(done.transcriptionHistory[0].textLength, 16);
    // The history entry refers to the recording by path, so the file has to outlive the stop.
    // Deleting it after transcription would leave an entry that cannot be played.
    EXPECT_EQ(done.transcriptionHistory[0].audioFilePath, done.currentAudioPath);
    EXPECT_TRUE(QFile::exists(*done.currentAudioPath));
    EXPECT_EQ(done.recordingDuration, 0s);

    // The stop keeps recording until the transcript is saved.
    bool sawStopping = false;
    // The state with both flags set exists only between the stop and the save. The final state has
    // both off, so the check has to search the states collected on the way.
    for (const AudioTranscriptionState& state : published.states) {
        sawStopping = sawStopping || (state.isRecording && state.isTranscribing);
    }
    EXPECT_TRUE(sawStopping);
    EXPECT_TRUE(errorsOf(published.states).empty());

    // A new holder on the reopened box lists it still.
    world.restartHistory();
    // No load is asked for here: the saved entry has to be in the state by the time world.holder()
    // returns, which shows that it came from the stored box and not from the first holder's
    // memory.
    const auto later = world.holder();
    ASSERT_EQ(later->state().transcriptionHistory.size(), 1);
    EXPECT_EQ(later->state().transcriptionHistory[0].text, QStringLiteral("the spoken words"));
}

// Stopping and cancelling while idle, and starting while already recording, must leave listeners
// undisturbed. Published states are counted because repeating an equal state would not show in the
// flags.
TEST_F(TranscriptionHolder, GuardsPublishNothing) {
    const auto holder = world.holder();
    PublishedStates published(*holder);
    world.rig.runVoid(holder->stopRecording());
    world.rig.runVoid(holder->cancelRecording());
    EXPECT_TRUE(published.states.empty());
    world.rig.runVoid(holder->startRecording());
    // The first start publishes states of its own, so their number is the baseline for the second.
    const std::size_t afterStart = published.states.size();
    world.rig.runVoid(holder->startRecording());
    EXPECT_EQ(published.states.size(), afterStart);
}

// The status is not granted and the request is refused, so the start ends before recording. The
// error adds steps to follow, unlike the one-sentence texts of the permission table further down.
TEST_F(TranscriptionHolder, RefusedPermissionExplainsHowToGrantIt) {
    world.rig.permissions->status = PermissionStatus::denied;
    world.rig.permissions->answer = false;
    const auto holder = world.holder();
    world.rig.runVoid(holder->startRecording());
    EXPECT_FALSE(holder->state().isRecording);
    EXPECT_EQ(holder->state().error,
              QStringLiteral(
                  "Microphone access is required. Please grant permission to continue.\n\nTo fix this:\n• "
                  "Grant Microphone permission when prompted\n• If no prompt appears, check app "
                  "settings\n• Ensure Microphone is enabled for this app"));
}

TEST_F(TranscriptionHolder, MissingMicrophoneGivesTroubleshootingSteps) {
    // Makes the microphone itself fail to start, with permissions left as the world sets them. The
    // raw reason is not part of the text shown to the user.
    world.rig.wav->startError = QStringLiteral("No audio input device");
    const auto holder = world.holder();
    world.rig.runVoid(holder->startRecording());
    EXPECT_FALSE(holder->state().isRecording);
    EXPECT_EQ(holder->state().error,
              QStringLiteral(
                  "Unable to access Microphone. Please check your device and try again.\n\nTroubleshooting "
                  "steps:\n• Check if another app is using the microphone\n• Close other apps that might "
                  "be using audio\n• Restart the app"));
}

// A failed transcription must not cost the user the recording: the path stays in the state and the
// file on disk, and the retries work from that file.
TEST_F(TranscriptionHolder, FailedStopKeepsTheRecordingForARetry) {
    const auto holder = world.holder();
    world.rig.runVoid(holder->startRecording());
    world.rig.advance(1s);
    // Set once recording is under way, so the start succeeds. No live text stands in for the
    // failed file here, so the stop ends in an error; the live-text test records longer and gets a
    // transcript out of the same failure.
    world.rig.journal->failing.insert(FakeSpeechEngine::Step::transcribe);
    world.rig.runVoid(holder->stopRecording());
    // A copy, because the retries below change the holder's state and the kept path is compared at
    // the end.
    const AudioTranscriptionState failed = holder->state();
    EXPECT_FALSE(failed.isRecording);
    ASSERT_TRUE(failed.error);
    EXPECT_TRUE(failed.transcriptionHistory.isEmpty());
    ASSERT_TRUE(failed.currentAudioPath) << "the kept recording";
    EXPECT_TRUE(QFile::exists(*failed.currentAudioPath));

    // Three failed retries count up; a good one saves the kept recording and counts back to zero.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        // The failing step stays set, so each round fails alike with the same text and raises the
        // count by one: 1, 2, 3.
        world.rig.runVoid(holder->retryTranscription());
        EXPECT_EQ(holder->state().retryCount, attempt);
        EXPECT_EQ(holder->state().error, QStringLiteral("Failed to retry transcription")) << attempt;
    }
    // The fourth retry is still accepted, so three failures do not lock the recording. It returns
    // "words", the engine's reply when a test sets none.
    world.rig.journal->failing.clear();
    world.rig.runVoid(holder->retryTranscription());
    EXPECT_EQ(holder->state().retryCount, 0);
    EXPECT_EQ(holder->state().error, std::nullopt);
    EXPECT_EQ(holder->state().transcriptionResult, QStringLiteral("words"));
    ASSERT_EQ(holder->state().transcriptionHistory.size(), 1);
    EXPECT_EQ(holder->state().transcriptionHistory[0].audioFilePath, failed.currentAudioPath);
}

// The text is the same as for a failed retry, but the count stays at 0: it rises only when there
// was a recording to transcribe.
TEST_F(TranscriptionHolder, RetryWithoutARecordingNamesNoCause) {
    const auto holder = world.holder();
    world.rig.runVoid(holder->retryTranscription());
    EXPECT_EQ(holder->state().error, QStringLiteral("Failed to retry transcription"));
    EXPECT_EQ(holder->state().retryCount, 0);
}

// An engine that answers with nothing counts as a failure: the state gets an error and no result,
// and no blank entry reaches the history.
TEST_F(TranscriptionHolder, EmptyTranscriptIsNeverSaved) {
    world.rig.reply = [](std::size_t) { return QString(); };
    const auto holder = world.holder();
    world.rig.runVoid(holder->startRecording());
    world.rig.advance(1s);
    world.rig.runVoid(holder->stopRecording());
    EXPECT_TRUE(holder->state().error);
    EXPECT_EQ(holder->state().transcriptionResult, std::nullopt);
    // Asks the store itself, since an empty list in the holder's state would not prove that
    // nothing was written.
    EXPECT_TRUE(world.rig.run(world.storage->getTranscriptionHistory()).value->isEmpty());
}

// The four UTF-8 bytes form one character outside the 16-bit range. QString keeps such a character
// as a surrogate pair, so the saved length is 2, not 1 and not 4.
TEST_F(TranscriptionHolder, CountsUtf16CodeUnits) {
    world.rig.reply = [](std::size_t) { return QString::fromUtf8("\xF0\x9F\x8E\xA4"); };
    const auto holder = world.holder();
    world.rig.runVoid(holder->startRecording());
    world.rig.advance(1s);
    world.rig.runVoid(holder->stopRecording());
    ASSERT_EQ(holder->state().transcriptionHistory.size(), 1);
    EXPECT_EQ(holder->state().transcriptionHistory[0].textLength, 2);
}

TEST_F(TranscriptionHolder, LateTickChangesNothing) {
    const auto holder = world.holder();
    world.rig.runVoid(holder->startRecording());
    world.rig.advance(1s);
    world.rig.runVoid(holder->stopRecording());
    // A copy of the whole state, so the comparison below also catches a change in a field that the
    // test does not name.
    const AudioTranscriptionState stopped = holder->state();
    // Raises the service's signal by hand, as a tick still in the queue at the stop would arrive.
    // The 7 s become 7,000,000 microseconds without loss; a holder that took the tick would show 7
    // s again after its reset to zero.
    Q_EMIT world.rig.recording->recordingDurationChanged(std::chrono::microseconds(7s));
    EXPECT_EQ(holder->state(), stopped);
}

TEST_F(TranscriptionHolder, CancelThrowsTheRecordingAway) {
    const auto holder = world.holder();
    world.rig.runVoid(holder->startRecording());
    // Taken before the cancel, which clears the path from the state; the test still needs it to
    // look for the file.
    const QString path = *holder->state().currentAudioPath;
    world.rig.advance(1s);
    world.rig.runVoid(holder->cancelRecording());
    EXPECT_FALSE(holder->state().isRecording);
    EXPECT_EQ(holder->state().currentAudioPath, std::nullopt);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(holder->state().transcriptionHistory.isEmpty());
}

TEST_F(TranscriptionHolder, ClosingCancelsARunningRecording) {
    const auto holder = world.holder();
    world.rig.runVoid(holder->startRecording());
    world.rig.advance(1s);
    holder->close();
    // close() is not awaited, so the cancel it sets off gets time on the fake clock. The checks
    // ask the recording service and the microphone, because a closed holder publishes nothing
    // more.
    world.rig.advance(500ms);
    EXPECT_FALSE(world.rig.recording->isRecording());
    EXPECT_FALSE(world.rig.wav->recording());
}

TEST_F(TranscriptionHolder, StopUnderWayWhenClosedStillSaves) {
    const auto holder = world.holder();
    world.rig.runVoid(holder->startRecording());
    world.rig.advance(1s);
    // Stays empty while the stop runs and is filled when it ends. The task writes into it, so it
    // has to live until finish() has returned.
    std::optional<TaskFailure> stopped;
    // Starts the stop without waiting for its end, which leaves the holder in the middle of
    // transcribing; runVoid would return only after the save.
    TranscriptionWorld::start(holder->stopRecording(), stopped);
    const AudioTranscriptionState closing = holder->state();
    EXPECT_TRUE(closing.isTranscribing);
    holder->close();
    world.finish(stopped);
    EXPECT_EQ(holder->state(), closing) << "nothing is published after close";
    // The closed holder's state can no longer show the result, so the store is read. Closing drops
    // the publishing, not the transcript.
    EXPECT_EQ(world.rig.run(world.storage->getTranscriptionHistory()).value->size(), 1);
}

// While the first stop transcribes, the state still says isRecording. A guard on that flag alone
// would let the second stop or the cancel through, to save twice or throw away the file being
// transcribed.
TEST_F(TranscriptionHolder, SecondStopAndCancelWhileTranscribingDoNothing) {
    const auto holder = world.holder();
    world.rig.runVoid(holder->startRecording());
    world.rig.advance(1s);
    std::optional<TaskFailure> first;
    TranscriptionWorld::start(holder->stopRecording(), first);
    ASSERT_TRUE(holder->state().isTranscribing);
    world.rig.runVoid(holder->stopRecording());
    world.rig.runVoid(holder->cancelRecording());
    world.finish(first);
    EXPECT_EQ(holder->state().error, std::nullopt);
    EXPECT_EQ(holder->state().transcriptionHistory.size(), 1);
}

// One row: how the double answers, then what the holder has to return, show and ask for.
struct PermissionCase {
    const char* name;
    /// The status the double reads before and after a request.
    PermissionStatus before;
    // What the double answers if it is asked; unused in rows that expect no request.
    bool answer;
    bool granted;
    // The error the state has to hold afterwards, or nullopt for none.
    std::optional<QString> error;
    // How often the system prompt may be asked for: 0 proves that the holder decided from the
    // status alone.
    int requests;
};

class PermissionRequests : public testing::TestWithParam<PermissionCase> {};

// The double is prepared before the holder exists, so the holder cannot have seen another status
// first.
TEST_P(PermissionRequests, PublishStatusAndText) {
    TranscriptionWorld world;
    const PermissionCase& row = GetParam();
    world.rig.permissions->status = row.before;
    world.rig.permissions->answer = row.answer;
    const auto holder = world.holder();
    const auto outcome = world.rig.run(holder->requestMicrophonePermission());
    // The value is an optional, and an empty one does not equal false. A task that ended without a
    // value therefore fails the refused rows too, instead of passing for a refusal.
    EXPECT_EQ(outcome.value, row.granted);
    EXPECT_EQ(holder->state().error, row.error);
    EXPECT_EQ(world.rig.permissions->requests, row.requests);
}

// Only granted and permanentlyDenied skip the request: one needs none and the other could not be
// changed by it. The remaining statuses ask once, and the refusal's text follows the status read
// afterwards.
INSTANTIATE_TEST_SUITE_P(
    Table, PermissionRequests,
    testing::Values(
        PermissionCase{"granted", PermissionStatus::granted, true, true, std::nullopt, 0},
        PermissionCase{
            "permanently_denied_not_asked", PermissionStatus::permanentlyDenied, false, false,
            QStringLiteral("Microphone access has been permanently denied. Please enable it in app "
                           "settings to record audio."),
            0},
        PermissionCase{
            "refused_restricted", PermissionStatus::restricted, false, false,
            QStringLiteral("Microphone access is restricted on this device and cannot be granted."), 1},
        PermissionCase{
            "refused_denied", PermissionStatus::denied, false, false,
            QStringLiteral("Microphone access is required to record audio. Please grant permission to "
                           "continue."),
            1},
        PermissionCase{"refused_limited", PermissionStatus::limited, false, false,
                       QStringLiteral("Limited microphone access granted. Recording may not work properly."),
                       1},
        PermissionCase{
            "refused_provisional", PermissionStatus::provisional, false, false,
            QStringLiteral("Provisional microphone access granted. Please confirm full access when "
                           "prompted."),
            1}),
    [](const testing::TestParamInfo<PermissionCase>& info) { return std::string(info.param.name); });

TEST_F(TranscriptionHolder, HistoryOperations) {
    const auto holder = world.holder();
    for (const char* text : {"first", "second"}) {
        // The lambda copies the pointer, not the text. That holds because a string literal lives
        // as long as the program.
        world.rig.reply = [text](std::size_t) { return QString::fromLatin1(text); };
        world.rig.runVoid(holder->startRecording());
        world.rig.advance(1s);
        world.rig.runVoid(holder->stopRecording());
    }
    ASSERT_EQ(holder->state().transcriptionHistory.size(), 2);
    // The newest entry comes first, so index 1 below is "first".
    EXPECT_EQ(holder->state().transcriptionHistory[0].text, QStringLiteral("second"));

    PublishedStates published(*holder);
    // An unknown id is an ordinary false, not an error, and publishes nothing.
    EXPECT_EQ(world.rig.run(holder->deleteTranscription(QStringLiteral("no-such-id"))).value, false);
    EXPECT_TRUE(published.states.empty());
    // Copied before the deletion changes the list. The same id is deleted again below and then
    // counts as unknown.
    const QString id = holder->state().transcriptionHistory[1].id;
    EXPECT_EQ(world.rig.run(holder->deleteTranscription(id)).value, true);
    ASSERT_EQ(holder->state().transcriptionHistory.size(), 1);
    EXPECT_EQ(world.rig.run(holder->deleteTranscription(id)).value, false);

    world.rig.runVoid(holder->clearTranscriptionHistory());
    EXPECT_TRUE(holder->state().transcriptionHistory.isEmpty());
    EXPECT_TRUE(errorsOf(published.states).empty());

    // A closed store fails with its StorageException, whose own message is shown.
    world.boxes->closeAll();
    world.rig.runVoid(holder->loadTranscriptionHistory());
    // Two layers make up the text: the load's own prefix, then the state error that caused it
    // after "Bad state: ".
    EXPECT_EQ(
        holder->state().error,
        QStringLiteral("Failed to load transcription history: Bad state: TranscriptionStorageService is not "
                       "initialized. Call initialize() first."));
    EXPECT_TRUE(holder->state().transcriptionHistory.isEmpty());
}

// The two files of 350 MB together still end in a completed cleanup. One more megabyte in a third
// file, 351 MB in all, turns the same call into the failure with suggestions.
TEST_F(TranscriptionHolder, StorageFullCleansUpAndReportsWhatItFreed) {
    const auto holder = world.holder();
    const QString recordings = world.rig.recordingsFolder();
    sparseRecording(recordings, QStringLiteral("1000.wav"), 150);
    sparseRecording(recordings, QStringLiteral("2000.wav"), 200);
    // Two optionals are nested here: the outer one says that the task gave a value, the inner one
    // whether there is a message. The expected text is wrapped so that both levels are compared.
    EXPECT_EQ(world.rig.run(holder->handleStorageFull()).value,
              std::optional<QString>(QStringLiteral("Storage cleanup completed. Freed 0MB of space.")));
    EXPECT_EQ(holder->state().error, std::nullopt);
    EXPECT_FALSE(holder->state().isLoading);

    sparseRecording(recordings, QStringLiteral("3000.wav"), 1);
    const auto stillFull = world.rig.run(holder->handleStorageFull());
    ASSERT_TRUE(stillFull.value);
    // The outer optional is filled, so the task ended normally; the empty inner one says that the
    // cleanup did not help and that the error text carries the advice.
    EXPECT_EQ(*stillFull.value, std::nullopt);
    // The names stand from oldest to newest, the order set by the time offsets of sparseRecording.
    // That the first two are listed again shows that the earlier cleanup removed neither.
    EXPECT_EQ(
        holder->state().error,
        QStringLiteral("Storage is full. Please try:\n• Delete 1000.wav, 2000.wav, 3000.wav (oldest "
                       "recordings)\n• Use automatic cleanup to remove files older than 30 days\n• Manually "
                       "review and delete unnecessary recordings"));
}

TEST_F(TranscriptionHolder, StorageReportComesOffTheUiThreadAndJoins) {
    const auto holder = world.holder();
    sparseRecording(world.rig.recordingsFolder(), QStringLiteral("1000.wav"), 12);
    std::vector<StorageInfo> reports;
    // A lambda's captures live in the lambda object, not in the coroutine's frame. Keeping it in a
    // named variable lets both tasks use the references after they have been suspended; a
    // temporary would be gone by then.
    const auto ask = [&]() -> QCoro::Task<> { reports.push_back(co_await holder->getStorageInfo()); };
    detach(ask());
    // Asked before the event loop has run, so the second request arrives while the first is still
    // waiting.
    detach(ask());
    // The report comes from a real thread, so the fake clock cannot bring it. Events are processed
    // to deliver the results here, and the 1,000 rounds of half a millisecond end the wait if none
    // arrives.
    for (int round = 0; round < 1000 && reports.size() < 2; ++round) {
        QCoreApplication::processEvents();
        QThread::usleep(500);
    }
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], reports[1]);
    EXPECT_EQ(reports[0].totalFiles, 1);
    EXPECT_EQ(reports[0].totalSizeMB, 12);
}

TEST_F(TranscriptionHolder, SettingsLanguageAndClearing) {
    const auto holder = world.holder();
    world.rig.permissions->status = PermissionStatus::permanentlyDenied;
    EXPECT_EQ(world.rig.run(holder->requestMicrophonePermission()).value, false);
    ASSERT_TRUE(holder->state().error);
    EXPECT_EQ(world.rig.run(holder->openAppSettings()).value, true);
    EXPECT_EQ(holder->state().error, std::nullopt);
    // Opening the settings clears the message but not the status: the user has granted nothing
    // yet.
    EXPECT_EQ(holder->state().permissionStatus, PermissionStatus::permanentlyDenied);

    // The code is taken as given, without a check against known languages, and has to reach the
    // speech service as well as the state.
    holder->setSelectedLanguage(QStringLiteral("xx-Nowhere"));
    EXPECT_EQ(holder->state().selectedLanguageCode, QStringLiteral("xx-Nowhere"));
    EXPECT_EQ(world.rig.speech->languageCode(), QStringLiteral("xx-Nowhere"));
}

// The transcript heard live, the one made from the file, and the one of the two that has to be
// kept.
struct ChoiceOfTranscript {
    const char* name;
    const char* live;
    const char* file;
    const char* saved;
};

class TranscriptChoice : public testing::TestWithParam<ChoiceOfTranscript> {};

TEST_P(TranscriptChoice, TheLongerWinsAndATieGoesToTheFile) {
    EXPECT_EQ(AudioTranscriptionCubit::chooseTranscript(QString::fromUtf8(GetParam().live),
                                                        QString::fromUtf8(GetParam().file))
                  .toStdString(),
              GetParam().saved);
}

// "hello world" has 11 characters against 5 for "hello", so the longer text wins from either side.
// The equal-length row differs only in letter case, which shows that the file's version was
// returned. An empty live text loses to the file.
INSTANTIATE_TEST_SUITE_P(
    Table, TranscriptChoice,
    testing::Values(ChoiceOfTranscript{"live_longer", "hello world", "hello", "hello world"},
                    ChoiceOfTranscript{"equal_length", "hello world", "HELLO WORLD", "HELLO WORLD"},
                    ChoiceOfTranscript{"file_longer", "hello", "hello world", "hello world"},
                    ChoiceOfTranscript{"live_empty", "", "hello", "hello"}),
    [](const testing::TestParamInfo<ChoiceOfTranscript>& info) { return std::string(info.param.name); });

TEST_F(TranscriptionHolder, LiveTextFollowsTheRecordingAndStandsInForAFailedFile) {
    world.rig.reply = [](std::size_t) { return QStringLiteral("live words"); };
    const auto holder = world.holder();
    world.rig.runVoid(holder->startRecording());
    ASSERT_TRUE(holder->state().isRealtimeTranscribing);
    // Three seconds of tone and then quiet, which ends the live window with a final result.
    world.rig.advance(5s);
    // Looks for the words inside the text, since more than one live window may have added to it by
    // now.
    EXPECT_TRUE(holder->state().realtimeTranscriptionText.contains(QStringLiteral("live words")))
        << holder->state().realtimeTranscriptionText.toStdString();
    EXPECT_FALSE(holder->state().transcriptionChunks.isEmpty());

    // Fails the engine only after the live text is in, so the stop has nothing from the file and
    // has to fall back on what was heard live.
    world.rig.journal->failing.insert(FakeSpeechEngine::Step::transcribe);
    world.rig.runVoid(holder->stopRecording());
    const AudioTranscriptionState done = holder->state();
    EXPECT_EQ(done.error, std::nullopt);
    EXPECT_FALSE(done.isRealtimeTranscribing);
    EXPECT_TRUE(done.transcriptionResult &&
                done.transcriptionResult->startsWith(QStringLiteral("live words")));
    ASSERT_EQ(done.transcriptionHistory.size(), 1);
    // The service must have kept a file at all before the entry's path is compared with it. A
    // transcript taken from live text still belongs to its recording.
    ASSERT_TRUE(world.rig.recording->lastKeptRecordingPath());
    EXPECT_EQ(done.transcriptionHistory[0].audioFilePath, world.rig.recording->lastKeptRecordingPath());
}
