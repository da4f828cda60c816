/*
 * Checks how the error recovery service retries failing operations and what advice it gives for
 * storage, permission and hardware errors. The fixture hands the service an operation that fails a
 * chosen number of times, and finishOnClock() moves a fake clock until the task ends, so waits of
 * seconds pass at once. Waits are observed in two ways: through the numbers in the logged warnings
 * and through clock readings taken at each attempt. Suites derived from the fixture share its run
 * counter, log and service, while the guidance texts come from a static function and need none of
 * them.
 */
#include "core/services/transcription/error_recovery_service.h"

#include "core/exceptions/general_exception.h"
#include "core/exceptions/state_error.h"
#include "core/exceptions/transcription_exceptions.h"
#include "core/helpers/exception_text.h"

#include "platform/boxstore/box_store.h"

#include "support/log_capture.h"

#include "clock_run.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace transcription;

class ErrorRecovery : public ::testing::Test {
protected:
    // Fails with what `fail` makes for the first `failures` runs, then yields 42.
    std::function<QCoro::Task<int>()> operation(int failures, std::function<std::exception_ptr()> fail) {
        // The lambda is itself a coroutine, so its captures live in the closure and not in the
        // coroutine's frame. The function object must outlive each task it starts.
        return [this, failures, fail]() -> QCoro::Task<int> {
            // Counted before the comparison: with `failures` at 1 the first run throws and the
            // second yields 42. The counter is not reset, so it covers the whole test.
            ++m_runs;
            if (m_runs <= failures) {
                std::rethrow_exception(fail());
            }
            co_return 42;
        };
    }

    // Runs the operation through the default retry settings and returns either its value or the
    // final exception. With 100 failures the attempts run out long before the operation could
    // succeed.
    TaskOutcome<int> run(int failures, std::function<std::exception_ptr()> fail) {
        return finishOnClock(m_clock, m_service.executeWithRetry<int>(QStringLiteral("Test.op"),
                                                                      operation(failures, std::move(fail))));
    }

    // The waits the warnings name, in order.
    QList<int> waits() const {
        // Ties the tests to the wording of the warning: if that text changes, the list comes back
        // empty and the checks on it fail.
        static const QRegularExpression retrying(QStringLiteral("retrying in (\\d+)ms"));
        QList<int> found;
        for (const QString& line : m_log.lines()) {
            const QRegularExpressionMatch match = retrying.match(line);
            if (match.hasMatch()) {
                found.append(match.captured(1).toInt());
            }
        }
        return found;
    }

    // Selects by the level tag inside the line, such as "[W]" for warnings and "[E]" for errors.
    QStringList lines(const char* level) const { return m_log.lines().filter(QLatin1String(level)); }

    LogCapture m_log;
    FakeClock m_clock;
    BoxStore m_store;
    // Built from the store and the clock, so it has to stay declared after them.
    ErrorRecoveryService m_service{m_store, m_clock};
    int m_runs = 0;
};

std::exception_ptr networkFailure() {
    return std::make_exception_ptr(TranscriptionNetworkException());
}

// The first run and three retries make four runs with three waits in between. After the last
// attempt the original exception type comes through.
TEST_F(ErrorRecovery, AnAlwaysRetryableFailureRunsFourTimesWithGrowingWaits) {
    const TaskOutcome<int> outcome = run(100, &networkFailure);
    EXPECT_EQ(m_runs, 4);
    ASSERT_TRUE(outcome.error);
    EXPECT_THROW(std::rethrow_exception(outcome.error), TranscriptionNetworkException);
    const QList<int> found = waits();
    ASSERT_EQ(found.size(), 3);
    // The waits double from 1000 to 2000 to 4000 ms and vary by an eighth: 2000 gives 1750 to
    // 2250, and 4000 gives 3500 to 4500. The first may grow to 1125 but does not drop to 875,
    // because the initial delay is also the floor.
    EXPECT_GE(found[0], 1000);
    EXPECT_LE(found[0], 1125);
    EXPECT_GE(found[1], 1750);
    EXPECT_LE(found[1], 2250);
    EXPECT_GE(found[2], 3500);
    EXPECT_LE(found[2], 4500);
    // One warning for each wait and one error at the end: the last failure is not followed by a
    // wait and so brings no fourth warning.
    EXPECT_EQ(lines("[W]").size(), 3);
    ASSERT_EQ(lines("[E]").size(), 1);
    EXPECT_TRUE(
        lines("[E]").first().contains(QStringLiteral("ErrorRecoveryService: Test.op failed after 4 attempts: "
                                                     "TranscriptionException: Network error")));
}

struct JitterCase {
    const char* name;
    double draw;
    QList<int> waits;
};

// GoogleTest finds this function by argument-dependent lookup and prints the row's name instead of
// the raw bytes of the struct.
void PrintTo(const JitterCase& jitter, std::ostream* out) {
    *out << jitter.name;
}

class RetryJitter : public ::testing::TestWithParam<JitterCase> {};

// Measures the real gaps on the clock instead of trusting the log. It builds its own service
// because the draw is passed to the constructor.
TEST_P(RetryJitter, StaysWithinAnEighthAndNeverBelowTheFirstDelay) {
    LogCapture log;
    FakeClock clock;
    BoxStore store;
    ErrorRecoveryService service(store, clock, std::nullopt, [draw = GetParam().draw] { return draw; });
    const auto timestamps = std::make_shared<QList<qint64>>();
    finishOnClock(
        clock,
        service.executeWithRetry<int>(QStringLiteral("Test.op"), [&clock, timestamps]() -> QCoro::Task<int> {
            // Noted at the start of each attempt and divided down to milliseconds, the unit of the
            // table.
            timestamps->append(clock.monotonic().count() / 1000);
            throw TimeoutException(std::chrono::seconds(10), QStringLiteral("start recording"));
            // Not reached, but it makes the lambda a coroutine. Without it the exception would
            // leave the call itself and not be stored in the task.
            co_return 0;
        }));
    // Four attempts are needed for the three gaps compared with the table below.
    ASSERT_EQ(timestamps->size(), 4);
    QList<int> gaps;
    for (qsizetype i = 1; i < timestamps->size(); ++i) {
        gaps.append(int(timestamps->at(i) - timestamps->at(i - 1)));
    }
    // The clock moves in 50-ms steps, so a wait ends on the first step at or after its time.
    for (qsizetype i = 0; i < gaps.size(); ++i) {
        // With an expected wait of 1125 ms the attempt starts on the step at 1150, inside the
        // range from 1125 up to but not including 1175.
        EXPECT_GE(gaps[i], GetParam().waits[i]);
        EXPECT_LT(gaps[i], GetParam().waits[i] + 50);
    }
}

INSTANTIATE_TEST_SUITE_P(Draws, RetryJitter,
                         ::testing::Values(JitterCase{"lowest", 0.0, {1000, 1750, 3500}},
                                           JitterCase{"middle", 0.5, {1000, 2000, 4000}},
                                           JitterCase{"highest", 0.9999999, {1125, 2250, 4500}}),
                         [](const ::testing::TestParamInfo<JitterCase>& info) {
                             return std::string(info.param.name);
                         });

// The result of a retried operation comes back as if nothing had failed, and the log notes the
// attempts once.
TEST_F(ErrorRecovery, SuccessAtTheSecondAttemptYieldsTheResult) {
    const TaskOutcome<int> outcome = run(1, &networkFailure);
    EXPECT_EQ(outcome.value, 42);
    EXPECT_EQ(m_runs, 2);
    EXPECT_EQ(m_log.lines()
                  .filter(QStringLiteral("ErrorRecoveryService: Test.op succeeded after 2 attempts"))
                  .size(),
              1);
}

// A row makes one failure and says whether the service should try again. The failure is a factory,
// so the exception is created inside the running test.
struct RetryableCase {
    const char* name;
    std::function<std::exception_ptr()> failure;
    bool retried;
};

void PrintTo(const RetryableCase& retryable, std::ostream* out) {
    *out << retryable.name;
}

// Takes the clock, log and run counter from the fixture and adds the parameter through the
// interface class, since the fixture itself has no parameters.
class RetryableFailures : public ErrorRecovery, public ::testing::WithParamInterface<RetryableCase> {};

TEST_P(RetryableFailures, AreRetriedOrPassOnUnchangedAtOnce) {
    // Made once and kept, because the comparison below asks for the very same exception object.
    const std::exception_ptr thrown = GetParam().failure();
    const TaskOutcome<int> outcome = run(1, [thrown] { return thrown; });
    if (GetParam().retried) {
        EXPECT_EQ(outcome.value, 42);
        EXPECT_EQ(waits().size(), 1);
    } else {
        // Two exception pointers are equal when they refer to the same object, so this fails if
        // the service wraps or copies the failure.
        EXPECT_EQ(outcome.error, thrown);
        EXPECT_EQ(m_runs, 1);
        EXPECT_TRUE(waits().isEmpty());
        // The clock moves while the task is unfinished, so zero means that it ended without a
        // single wait.
        EXPECT_EQ(m_clock.monotonic().count(), 0);
        EXPECT_EQ(lines("[E]").filter(QStringLiteral("failed with non-retryable exception")).size(), 1);
    }
}

// What decides differs by type. A transcription exception goes by its own flag, even with
// "timeout" in its text; a file system exception is retried as such; other failures are judged by
// words in their text, without regard to case.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RetryableFailures,
    ::testing::Values(
        RetryableCase{"flag_wins_over_timeout_text",
                      [] {
                          return std::make_exception_ptr(
                              PermissionDeniedException(QStringLiteral("timeout"), true));
                      },
                      false},
        RetryableCase{"storage_full",
                      [] { return std::make_exception_ptr(StorageFullException(96, 100, {})); }, false},
        RetryableCase{"corruption_with_recovery",
                      [] { return std::make_exception_ptr(DatabaseCorruptionException(true)); }, true},
        RetryableCase{
            "file_system_by_kind",
            [] { return std::make_exception_ptr(FileSystemException(QStringLiteral("copy file"))); }, true},
        RetryableCase{"locked_in_capitals",
                      [] { return std::make_exception_ptr(std::runtime_error("database is LOCKED")); }, true},
        RetryableCase{"plain_failure",
                      [] { return std::make_exception_ptr(std::runtime_error("no such table")); }, false},
        RetryableCase{"programming_error",
                      [] { return std::make_exception_ptr(StateError(QStringLiteral("closed"))); }, false}),
    [](const ::testing::TestParamInfo<RetryableCase>& info) { return std::string(info.param.name); });

// The word "connection" makes this StateError retryable, unlike the one saying "closed" in the
// table above. Once the attempts run out it is replaced by a general exception that carries its
// text, so callers do not see the StateError type.
TEST_F(ErrorRecovery, ARetryableProgrammingErrorEndsAsAPlainExceptionWithItsText) {
    const TaskOutcome<int> outcome =
        run(100, [] { return std::make_exception_ptr(StateError(QStringLiteral("connection lost"))); });
    EXPECT_EQ(m_runs, 4);
    EXPECT_THROW(std::rethrow_exception(outcome.error), GeneralException);
    EXPECT_EQ(outcome.errorText(), QStringLiteral("Exception: Bad state: connection lost"));
}

TEST_F(ErrorRecovery, ACustomConfigurationBoundsTheAttempts) {
    ErrorRecoveryService::RetryConfig config;
    config.maxRetries = 2;
    config.initialDelay = std::chrono::milliseconds(500);
    int runs = 0;
    // The outcome is dropped on purpose: the operation fails each time, and the test is about the
    // number of runs and the first wait.
    finishOnClock(m_clock, m_service.executeWithRetry<void>(
                               QStringLiteral("moveFile"),
                               [&runs]() -> QCoro::Task<> {
                                   ++runs;
                                   throw FileSystemException(QStringLiteral("copy file"));
                                   co_return;
                               },
                               config));
    // Two retries come on top of the first run, which makes three.
    EXPECT_EQ(runs, 3);
    // The first wait starts at the configured 500 ms and may grow by an eighth to 562.5, rounded
    // up to 563 here. value(0) yields 0 for an empty list, so a missing warning fails the check
    // without an out-of-range access.
    EXPECT_GE(waits().value(0), 500);
    EXPECT_LE(waits().value(0), 563);
}

// A row gives the usage in MB against a limit of 500, the names of the oldest files and the
// cleanup flag. The expected result is compared as a whole, so a change in any suggestion or its
// order shows up.
struct StorageAdviceCase {
    const char* name;
    int usage;
    QStringList oldest;
    bool autoCleanup;
    StorageRecoveryResult expected;
};

void PrintTo(const StorageAdviceCase& advice, std::ostream* out) {
    *out << advice.name;
}

// The four suggestions that follow the line about deleting the oldest files, in the same order for
// both rows above the target.
QStringList laterSuggestions() {
    return {QStringLiteral("Use automatic cleanup to remove files older than 30 days"),
            QStringLiteral("Manually review and delete unnecessary recordings"),
            QStringLiteral("Export important recordings to external storage"),
            QStringLiteral("Increase storage limit if possible")};
}

class StorageAdvice : public ErrorRecovery, public ::testing::WithParamInterface<StorageAdviceCase> {};

TEST_P(StorageAdvice, SuggestsWhatToFreeAndDeletesNothing) {
    const StorageAdviceCase& advice = GetParam();
    const TaskOutcome<StorageRecoveryResult> result = finishOnClock(
        m_clock, m_service.recoverFromStorageFull(advice.usage, 500, advice.oldest, advice.autoCleanup));
    EXPECT_EQ(result.value, advice.expected);
}

// The target is 350 MB, 70% of the limit of 500. The last number of a result is what must be freed
// to get there: 351 gives 1 and 400 gives 50, while at 350 it is absent. Three of the four names
// are suggested, and an empty list leaves a gap in the sentence.
INSTANTIATE_TEST_SUITE_P(
    Usage, StorageAdvice,
    ::testing::Values(
        StorageAdviceCase{
            "at_the_target",
            350,
            {QStringLiteral("a.wav")},
            false,
            {true, 0, {QStringLiteral("Storage is already within acceptable limits")}, std::nullopt}},
        StorageAdviceCase{"one_above",
                          351,
                          {QStringLiteral("a.wav"), QStringLiteral("b.wav"), QStringLiteral("c.wav"),
                           QStringLiteral("d.wav")},
                          false,
                          {true, 0,
                           QStringList{QStringLiteral("Delete a.wav, b.wav, c.wav (oldest recordings)")} +
                               laterSuggestions(),
                           1}},
        StorageAdviceCase{
            "no_names_auto_cleanup",
            400,
            {},
            true,
            {false, 0, QStringList{QStringLiteral("Delete  (oldest recordings)")} + laterSuggestions(), 50}}),
    [](const ::testing::TestParamInfo<StorageAdviceCase>& info) { return std::string(info.param.name); });

// The two results share all flags but the second, which follows the permanent denial. The steps
// change with it: a system prompt can still help in the first case, whereas the second leads
// through the app settings.
TEST_F(ErrorRecovery, PermissionStepsDependOnAPermanentDenial) {
    const TaskOutcome<PermissionRecoveryResult> asked =
        finishOnClock(m_clock, m_service.recoverFromPermissionError(QStringLiteral("Microphone"), false));
    EXPECT_EQ(asked.value,
              (PermissionRecoveryResult{true,
                                        false,
                                        true,
                                        {QStringLiteral("Grant Microphone permission when prompted"),
                                         QStringLiteral("If no prompt appears, check app settings"),
                                         QStringLiteral("Ensure Microphone is enabled for this app")}}));
    const TaskOutcome<PermissionRecoveryResult> denied =
        finishOnClock(m_clock, m_service.recoverFromPermissionError(QStringLiteral("Microphone"), true));
    EXPECT_EQ(denied.value,
              (PermissionRecoveryResult{true,
                                        true,
                                        true,
                                        {QStringLiteral("Open app settings"),
                                         QStringLiteral("Find \"Permissions\" or \"App Permissions\""),
                                         QStringLiteral("Enable Microphone permission"),
                                         QStringLiteral("Return to the app and try again")}}));
}

// The type is matched without regard to case, so "MICROPHONE" gets the microphone steps. Another
// type gets general steps with its name filled in, and the device text is returned as given or
// left empty.
TEST_F(ErrorRecovery, HardwareStepsDependOnTheTypeAndKeepTheDevice) {
    const TaskOutcome<HardwareRecoveryResult> microphone = finishOnClock(
        m_clock, m_service.recoverFromHardwareError(QStringLiteral("MICROPHONE"), QStringLiteral("USB mic")));
    ASSERT_TRUE(microphone.value);
    EXPECT_EQ(microphone.value->troubleshootingSteps.size(), 6);
    EXPECT_EQ(microphone.value->troubleshootingSteps.first(),
              QStringLiteral("Check if another app is using the microphone"));
    EXPECT_EQ(microphone.value->deviceInfo, QStringLiteral("USB mic"));
    const TaskOutcome<HardwareRecoveryResult> camera =
        finishOnClock(m_clock, m_service.recoverFromHardwareError(QStringLiteral("Camera")));
    EXPECT_EQ(camera.value,
              (HardwareRecoveryResult{
                  true,
                  {QStringLiteral("Close other apps that might be using Camera"),
                   QStringLiteral("Restart the app"), QStringLiteral("Check device settings for Camera"),
                   QStringLiteral("Restart your device if the problem persists")},
                  std::nullopt}));
}

// A row pairs a failure with the exact text shown to the user, kept as UTF-8 and converted for the
// comparison.
struct GuidanceCase {
    const char* name;
    std::function<std::exception_ptr()> failure;
    const char* text;
};

void PrintTo(const GuidanceCase& guidance, std::ostream* out) {
    *out << guidance.name;
}

class Guidance : public ::testing::TestWithParam<GuidanceCase> {};

// The rows are tried in order and the first match wins, so rearranging them changes the text for
// failures that fit more than one.
TEST_P(Guidance, PicksTheFirstMatchingRow) {
    EXPECT_EQ(ErrorRecoveryService::getErrorMessageWithGuidance(GetParam().failure()),
              QString::fromUtf8(GetParam().text));
}

// Makes a factory for a failure that has nothing but its text to go by. The pointer is kept and
// not the characters, so pass a string literal.
std::function<std::exception_ptr()> plain(const char* text) {
    return [text] { return std::make_exception_ptr(std::runtime_error(text)); };
}

// Most rows hold one key word. "network permission refused" holds two and must give the permission
// text, "No SPACE left" shows that case does not matter, and "odd" matches nothing and gets the
// general text.
INSTANTIATE_TEST_SUITE_P(
    Rows, Guidance,
    ::testing::Values(
        GuidanceCase{
            "transcription_exception_ignores_words",
            [] {
                // The word "network" is the permission's name here. A transcription exception
                // supplies its own message and advice, so the search for words is skipped and the
                // network text does not appear.
                return std::make_exception_ptr(PermissionDeniedException(QStringLiteral("network"), true));
            },
            "network access has been permanently denied. Please enable it in app settings.\n\nWhat you can "
            "do: Open app settings to enable permission"},
        GuidanceCase{"permission_before_network", plain("network permission refused"),
                     "Permission required. Please grant the necessary permissions in your device settings."},
        GuidanceCase{"space", plain("No SPACE left"),
                     "Storage issue detected. Please free up space or clean up old files."},
        GuidanceCase{"connection", plain("connection reset"),
                     "Network error. Please check your internet connection and try again."},
        GuidanceCase{"timeout", plain("timeout"),
                     "Operation timed out. Please try again with a shorter recording."},
        GuidanceCase{"microphone", plain("microphone busy"),
                     "Hardware issue detected. Please check your device and try again."},
        GuidanceCase{"realtime", plain("realtime stream ended"),
                     "Real-time transcription failed. Recording continues, will transcribe after recording."},
        GuidanceCase{"other", plain("odd"), "An unexpected error occurred. Please try again."}),
    [](const ::testing::TestParamInfo<GuidanceCase>& info) { return std::string(info.param.name); });

}  // namespace
