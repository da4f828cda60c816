/*
 * Checks that a coroutine operation is retried, delayed and reported as its RetryConfig and
 * callbacks demand, with the waits made on a FakeClock instead of in real time. A test passes an
 * operation, often built by failingWith(), to a RetryPolicy function; finish() then moves the
 * clock until the task ends and returns its value or rethrows its error. Callbacks record what the
 * policy tells them, and the tests compare these records with the result. Operations and callbacks
 * refer to locals of the test, which must outlive the run.
 */
#include "core/services/retry_policy/retry_policy.h"

#include "support/fake_clock.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace {

using std::chrono::milliseconds;

// Awaits `task` inside a coroutine so that ordinary code can learn its outcome: once the collector
// is ready, either `value` or `error` is filled. The task is taken by value and so lives in the
// coroutine frame, but the two outputs are references and must stay valid until then.
template <typename T>
QCoro::Task<> collect(QCoro::Task<T> task, std::optional<T>& value, std::exception_ptr& error) {
    try {
        value.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
}

// Runs `task` to its end, moving the fake clock over every wait it makes; rethrows what the task throws.
template <typename T>
T finish(FakeClock& clock, QCoro::Task<T> task) {
    // Both are declared ahead of the collector, which refers to them and may fill them during any
    // step of the clock.
    std::optional<T> value;
    std::exception_ptr error;
    const QCoro::Task<> collector = collect(std::move(task), value, error);
    // A QCoro task starts running at once, so one that never waits is ready before the loop
    // begins. Otherwise each pass adds a second, up to 1000 seconds of fake time, and the waits of
    // a run must fit into that. The bound turns a task that never completes into an exception
    // instead of an endless loop.
    for (int step = 0; step < 1000 && !collector.isReady(); ++step) {
        clock.advance(std::chrono::seconds(1));
    }
    if (!collector.isReady()) {
        throw std::logic_error("the run never finished");
    }
    // The error has to be checked before the value is used: after a throw `value` is empty, and
    // dereferencing an empty optional is undefined.
    if (error) {
        std::rethrow_exception(error);
    }
    return std::move(*value);
}

// Builds an operation that throws on each call and puts the call number into the text, so a test
// can tell which attempt an error came from: the third call with "timeout" throws "timeout #3".
// `calls` is held by reference and must outlive the operation. The message must hold no marker
// such as %1, because the second arg() would fill that one first.
RetryPolicy::Operation<int> failingWith(QString message, int& calls) {
    return [message, &calls]() -> QCoro::Task<int> {
        ++calls;
        throw std::runtime_error(QStringLiteral("%1 #%2").arg(message).arg(calls).toStdString());
        // Never reached, but a co_return in the body is what makes this lambda a coroutine.
        // Without it the throw would leave the call itself and not the awaited task.
        co_return 0;
    };
}

// Leaves the attempt limit as the one thing that ends a run of failures.
bool alwaysRetry(const std::exception_ptr&, int) {
    return true;
}

TEST(RetryPolicy, FirstAttemptSuccessNeedsNoRetry) {
    FakeClock clock;
    int retries = 0;
    const RetryResult<int> result =
        finish(clock, RetryPolicy::execute<int>(
                          RetryPolicy::networkConfig(), []() -> QCoro::Task<int> { co_return 42; },
                          alwaysRetry, [&retries](const RetryAttempt&) { ++retries; }, clock));

    ASSERT_TRUE(result.isSuccess());
    EXPECT_EQ(result.success().data, 42);
    EXPECT_EQ(result.success().attemptCount, 1);
    // A duration of exactly zero, with nothing pending on the clock, shows that a success starts
    // no wait.
    EXPECT_EQ(result.success().totalDuration, std::chrono::microseconds(0));
    EXPECT_EQ(retries, 0);
    EXPECT_EQ(clock.pendingCalls(), 0u);
}

TEST(RetryPolicy, AlwaysFailingOperationIsTriedMaxAttemptsTimes) {
    FakeClock clock;
    int calls = 0;
    QList<RetryAttempt> attempts;
    QList<std::exception_ptr> errorsSeen;
    const RetryResult<int> result =
        finish(clock, RetryPolicy::execute<int>(
                          RetryPolicy::networkConfig(), failingWith(QStringLiteral("Request timeout"), calls),
                          [&errorsSeen](const std::exception_ptr& error, int) {
                              errorsSeen.append(error);
                              return true;
                          },
                          [&attempts](const RetryAttempt& attempt) { attempts.append(attempt); }, clock));

    // Three attempts have two gaps between them, hence three calls but two RetryAttempt records.
    // attemptNumber counts from 1 and names the attempt that has just failed, so the record
    // numbered 1 carries the error ending in #1.
    EXPECT_EQ(calls, 3);
    ASSERT_EQ(attempts.size(), 2);
    for (int i = 0; i < attempts.size(); ++i) {
        EXPECT_EQ(attempts[i].attemptNumber, i + 1);
        EXPECT_EQ(attempts[i].maxAttempts, 3);
        EXPECT_EQ(attempts[i].previousError, errorsSeen[i]);
    }
    ASSERT_FALSE(result.isSuccess());
    const auto& failure = result.failure();
    EXPECT_EQ(failure.attemptCount, 3);
    EXPECT_EQ(failure.allErrors, errorsSeen);
    // The retry test is asked about the final failure too, although no attempt can follow:
    // errorsSeen ends with error #3, which also comes back as lastError. Exception pointers are
    // equal when they refer to the same exception object, so these checks need the policy to hand
    // on one pointer and not rebuild the error.
    EXPECT_EQ(failure.lastError, errorsSeen.last());
    EXPECT_EQ(exceptionText(failure.lastError), QStringLiteral("Request timeout #3"));
    // The preset adds jitter, so the expected total has to come from the recorded delays. An exact
    // match needs each wait to end at its own due time and not at the end of the one-second step
    // in finish().
    EXPECT_EQ(failure.totalDuration, attempts[0].delay + attempts[1].delay)
        << "the run took exactly its two waits of fake time";
}

TEST(RetryPolicy, TotalDurationCoversTheAttemptsAndTheWaits) {
    FakeClock clock;
    int calls = 0;
    milliseconds waited{0};
    const RetryResult<int> result = finish(
        clock, RetryPolicy::execute<int>(
                   RetryPolicy::networkConfig(),
                   [&]() -> QCoro::Task<int> {
                       // The sleep comes before the count, so an attempt costs 250 ms whether it
                       // fails or succeeds. Two failures and one success make 750 ms of work, to
                       // which the recorded waits are added.
                       co_await clock.sleep(milliseconds(250));
                       if (++calls < 3) {
                           throw std::runtime_error("socket closed");
                       }
                       co_return calls;
                   },
                   alwaysRetry, [&waited](const RetryAttempt& attempt) { waited += attempt.delay; }, clock));

    ASSERT_TRUE(result.isSuccess());
    EXPECT_EQ(result.success().data, 3);
    EXPECT_EQ(result.success().attemptCount, 3);
    EXPECT_EQ(result.success().totalDuration, 3 * milliseconds(250) + waited);
}

TEST(RetryPolicy, ExecuteNetworkRethrowsTheLastError) {
    FakeClock clock;
    int calls = 0;
    int retries = 0;
    try {
        finish(clock, RetryPolicy::executeNetwork<int>(
                          failingWith(QStringLiteral("connection timeout"), calls),
                          [&retries](const RetryAttempt&) { ++retries; }, clock));
        FAIL() << "executeNetwork returned after three failures";
    } catch (const std::runtime_error& error) {
        // Catching std::runtime_error keeps a stalled run apart from the policy's own error, since
        // finish() reports a stall as std::logic_error.
        EXPECT_STREQ(error.what(), "connection timeout #3");
    }
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(retries, 2);
}

TEST(RetryPolicy, ExecuteOrThrowReturnsTheDataOfTheSuccess) {
    FakeClock clock;
    int calls = 0;
    const QString data = finish(clock, RetryPolicy::executeOrThrow<QString>(
                                           RetryPolicy::storageConfig(),
                                           [&calls]() -> QCoro::Task<QString> {
                                               // Fails once and then succeeds, so the caller must
                                               // get the bare data of the second attempt, with no
                                               // result wrapper and no sign of the first error.
                                               if (++calls == 1) {
                                                   throw std::runtime_error("download failed");
                                               }
                                               co_return QStringLiteral("payload");
                                           },
                                           alwaysRetry, [](const RetryAttempt&) {}, clock));
    EXPECT_EQ(data, QStringLiteral("payload"));
    EXPECT_EQ(calls, 2);
}

// An exception from onRetry ends the run and reaches the caller with its own type. It does not
// count as a failed attempt, so the operation, which has run once by then, is not called again.
TEST(RetryPolicy, FailuresOfTheCallbacksAreNotCaught) {
    FakeClock clock;
    int calls = 0;
    EXPECT_THROW(finish(clock, RetryPolicy::execute<int>(
                                   RetryPolicy::networkConfig(),
                                   failingWith(QStringLiteral("timeout"), calls), alwaysRetry,
                                   [](const RetryAttempt&) { throw std::logic_error("callback"); }, clock)),
                 std::logic_error);
    EXPECT_EQ(calls, 1);
}

// The retry words of the network and storage tests, including the order in which they are checked.
struct DecisionCase {
    // Becomes part of the test name, so it must be unique within the suite and hold only letters,
    // digits and underscores.
    const char* name;
    bool storage;
    const char* message;
    // 3 when the text is retried up to the attempt limit, 1 when the first failure already stops
    // the run.
    int expectedAttempts;
};

class RetryDecision : public ::testing::TestWithParam<DecisionCase> {};

// The number at the end of the rethrown text ties the error to the last attempt. For "forbidden"
// the operation runs once, onRetry is not called and "forbidden #1" comes out; for "Request
// timeout" there are three calls, two retries and "Request timeout #3".
TEST_P(RetryDecision, StopsWhenTheRetryTestSays) {
    const DecisionCase& row = GetParam();
    FakeClock clock;
    int calls = 0;
    QList<int> retried;
    const auto operation = failingWith(QString::fromUtf8(row.message), calls);
    const auto onRetry = [&retried](const RetryAttempt& attempt) { retried.append(attempt.attemptNumber); };
    QString thrown;
    try {
        if (row.storage) {
            finish(clock, RetryPolicy::executeStorage<int>(operation, onRetry, clock));
        } else {
            finish(clock, RetryPolicy::executeNetwork<int>(operation, onRetry, clock));
        }
    } catch (const std::exception& error) {
        thrown = QString::fromUtf8(error.what());
    }

    EXPECT_EQ(calls, row.expectedAttempts);
    EXPECT_EQ(retried.size(), row.expectedAttempts - 1);
    EXPECT_EQ(thrown, QStringLiteral("%1 #%2").arg(QString::fromUtf8(row.message)).arg(row.expectedAttempts));
}

// Rows that contain words of both kinds fix the order of the checks: "connection lost: not found"
// is retried, so the retry words win over the stop words. Likewise "upload failed: file too large"
// gets 3 attempts, while "file too large" alone gets 1. Matching ignores case, and a text with
// none of the words is retried until the limit.
INSTANTIATE_TEST_SUITE_P(
    RetryPolicy, RetryDecision,
    ::testing::Values(
        DecisionCase{"network_timeout", false, "Request timeout", 3},
        DecisionCase{"network_upper_case_is_matched", false, "CONNECTION REFUSED", 3},
        DecisionCase{"network_unauthorized_stops", false, "401 Unauthorized", 1},
        DecisionCase{"network_forbidden_stops", false, "forbidden", 1},
        DecisionCase{"network_retry_words_before_stop_words", false, "connection lost: not found", 3},
        DecisionCase{"network_rate_limit", false, "rate limit reached", 3},
        DecisionCase{"network_neutral_text_until_third", false, "something odd", 3},
        DecisionCase{"storage_upload_failed_before_file_too_large", true, "upload failed: file too large", 3},
        DecisionCase{"storage_file_too_large_stops", true, "file too large", 1},
        DecisionCase{"storage_permission_denied_stops", true, "Permission denied", 1},
        DecisionCase{"storage_falls_back_to_default_words", true, "bad gateway", 3},
        DecisionCase{"storage_default_stop_words", true, "bad request", 1},
        DecisionCase{"storage_neutral_text_until_third", true, "something odd", 3}),
    [](const ::testing::TestParamInfo<DecisionCase>& info) { return std::string(info.param.name); });

// What reaches shouldRetry and allErrors when an operation throws something that is no std::exception.
struct ThrownCase {
    const char* name;
    // Runs inside the operation's coroutine, so what it throws passes through the awaited task as
    // a real failure would.
    std::function<void()> thrower;
    const char* expectedText;
};

class NonStandardThrow : public ::testing::TestWithParam<ThrownCase> {};

// The retry test answers false, so there is one attempt and one error. Since allErrors must hold
// the same pointer that the retry test received, the conversion to std::runtime_error has to
// happen before the retry test is asked.
TEST_P(NonStandardThrow, BecomesARuntimeErrorWithItsText) {
    const ThrownCase& row = GetParam();
    FakeClock clock;
    QList<std::exception_ptr> seen;
    const RetryResult<int> result = finish(clock, RetryPolicy::execute<int>(
                                                      RetryPolicy::networkConfig(),
                                                      [&row]() -> QCoro::Task<int> {
                                                          row.thrower();
                                                          co_return 0;
                                                      },
                                                      [&seen](const std::exception_ptr& error, int) {
                                                          seen.append(error);
                                                          return false;
                                                      },
                                                      [](const RetryAttempt&) {}, clock));

    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(result.failure().allErrors, seen);
    // An exception_ptr does not reveal its type, so it is rethrown to see what it holds. The
    // catch-all makes an unconverted value, such as a bare int, a reported failure instead of an
    // exception that escapes the test.
    try {
        std::rethrow_exception(seen.first());
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), row.expectedText);
    } catch (...) {
        ADD_FAILURE() << "not a std::runtime_error";
    }
}

// The three text types keep their words, while an int has no text to take over and gets the fixed
// one.
INSTANTIATE_TEST_SUITE_P(
    RetryPolicy, NonStandardThrow,
    ::testing::Values(ThrownCase{"qstring", [] { throw QStringLiteral("plain words"); }, "plain words"},
                      ThrownCase{"std_string", [] { throw std::string("from std"); }, "from std"},
                      ThrownCase{"c_string", [] { throw "literal"; }, "literal"},
                      ThrownCase{"unreadable", [] { throw 7; }, "Unknown error"}),
    [](const ::testing::TestParamInfo<ThrownCase>& info) { return std::string(info.param.name); });

// Returns the waits announced to onRetry, in order and one fewer than maxAttempts. The result of
// finish() can be dropped because execute() reports lasting failure as a value and does not throw
// it. One clock can serve many calls, as each run ends before the next begins.
QList<milliseconds> delaysOf(FakeClock& clock, const RetryConfig& config) {
    QList<milliseconds> delays;
    int calls = 0;
    finish(clock, RetryPolicy::execute<int>(
                      config, failingWith(QStringLiteral("timeout"), calls), alwaysRetry,
                      [&delays](const RetryAttempt& attempt) { delays.append(attempt.delay); }, clock));
    return delays;
}

// Waits without jitter, where every value is fixed.
struct DelayCase {
    const char* name;
    RetryConfig config;
    QList<milliseconds> expected;
};

class BackOff : public ::testing::TestWithParam<DelayCase> {};

TEST_P(BackOff, WaitsAsConfigured) {
    FakeClock clock;
    EXPECT_EQ(delaysOf(clock, GetParam().config), GetParam().expected);
}

// A wait grows by the multiplier and is held between the base and the maximum: 1000, 2000, 4000,
// then 8000 cut to 5000. Rounding is not fed back into the growth: 3, 4.5 and 6.75 become 3, 5 and
// 7, whereas growing from the rounded 5 would give 7.5 and so 8. A base above the maximum wins
// over it, and a multiplier of 0.5 cannot go below the base. Rows without jitterFactor rely on its
// default leaving the waits unchanged.
INSTANTIATE_TEST_SUITE_P(RetryPolicy, BackOff,
                         ::testing::Values(DelayCase{"exponential_up_to_the_maximum",
                                                     {.maxAttempts = 5,
                                                      .baseDelay = milliseconds(1000),
                                                      .backoffMultiplier = 2.0,
                                                      .maxDelay = milliseconds(5000)},
                                                     {milliseconds(1000), milliseconds(2000),
                                                      milliseconds(4000), milliseconds(5000)}},
                                           DelayCase{"halves_round_away_from_zero",
                                                     {.maxAttempts = 4,
                                                      .baseDelay = milliseconds(3),
                                                      .backoffMultiplier = 1.5,
                                                      .maxDelay = milliseconds(100)},
                                                     {milliseconds(3), milliseconds(5), milliseconds(7)}},
                                           DelayCase{"base_above_maximum_keeps_the_base",
                                                     {.maxAttempts = 3,
                                                      .baseDelay = milliseconds(500),
                                                      .backoffMultiplier = 2.0,
                                                      .maxDelay = milliseconds(100)},
                                                     {milliseconds(500), milliseconds(500)}},
                                           DelayCase{"shrinking_multiplier_stays_at_the_base",
                                                     {.maxAttempts = 3,
                                                      .baseDelay = milliseconds(1000),
                                                      .backoffMultiplier = 0.5,
                                                      .maxDelay = milliseconds(5000)},
                                                     {milliseconds(1000), milliseconds(1000)}},
                                           DelayCase{"jitter_switched_off",
                                                     {.maxAttempts = 3,
                                                      .baseDelay = milliseconds(1000),
                                                      .backoffMultiplier = 2.0,
                                                      .maxDelay = milliseconds(5000),
                                                      .jitterFactor = 0.5,
                                                      .enableJitter = false},
                                                     {milliseconds(1000), milliseconds(2000)}}),
                         [](const ::testing::TestParamInfo<DelayCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(RetryPolicy, PresetWaitsStayWithinTheirJitterBands) {
    // The bounds are the plain wait less and plus its share of jitter. Network waits of 1000 and
    // 2000 ms with 10% give 900 to 1100 and 1800 to 2200; the storage bounds lie 20% either side
    // of 2000 and 3000 ms.
    struct Band {
        RetryConfig config;
        milliseconds firstLow, firstHigh, secondLow, secondHigh;
    };
    const Band bands[] = {
        {RetryPolicy::networkConfig(), milliseconds(900), milliseconds(1100), milliseconds(1800),
         milliseconds(2200)},
        {RetryPolicy::storageConfig(), milliseconds(1600), milliseconds(2400), milliseconds(2400),
         milliseconds(3600)},
    };
    FakeClock clock;
    for (const Band& band : bands) {
        SCOPED_TRACE(band.config.toString().toStdString());
        // Each starts at the opposite end of the band, so draws inside the band can only move them
        // outwards.
        milliseconds lowest = band.firstHigh;
        milliseconds highest = band.firstLow;
        for (int run = 0; run < 200; ++run) {
            const QList<milliseconds> delays = delaysOf(clock, band.config);
            ASSERT_EQ(delays.size(), 2);
            EXPECT_GE(delays[0], band.firstLow);
            EXPECT_LE(delays[0], band.firstHigh);
            EXPECT_GE(delays[1], band.secondLow);
            EXPECT_LE(delays[1], band.secondHigh);
            lowest = std::min(lowest, delays[0]);
            highest = std::max(highest, delays[0]);
        }
        // The jitter must use its whole width: 200 draws all missing the outer tenth of a side has a
        // chance of about 1e-9.
        const milliseconds tenth = (band.firstHigh - band.firstLow) / 10;
        // For the network band a tenth is 20 ms, so some first wait must fall below 920 and some
        // above 1080. For the storage band it is 80 ms, giving 1680 and 2320.
        EXPECT_LT(lowest, band.firstLow + tenth);
        EXPECT_GT(highest, band.firstHigh - tenth);
    }
}

// With a factor of 5 the first wait of 100 ms is spread over 100 - 500 to 100 + 500, that is -400
// to 600, so four tenths of the range lies below zero. The second wait, 200 ms before jitter, has
// the same share. Counting the zeros shows that the lower limit was really put to use.
TEST(RetryPolicy, LargeJitterNeverGivesANegativeWait) {
    const RetryConfig config{.maxAttempts = 3,
                             .baseDelay = milliseconds(100),
                             .backoffMultiplier = 2.0,
                             .maxDelay = milliseconds(1000),
                             .jitterFactor = 5.0};
    FakeClock clock;
    int zeros = 0;
    for (int run = 0; run < 200; ++run) {
        for (const milliseconds delay : delaysOf(clock, config)) {
            EXPECT_GE(delay.count(), 0);
            zeros += delay.count() == 0 ? 1 : 0;
        }
    }
    // Draws below 0.4 push the wait under zero; those must come out as no wait at all.
    EXPECT_GT(zeros, 0);
}

// Can be compared but offers no conversion to text, so a result that holds one has to print a
// placeholder for its data.
struct Opaque {
    int value = 0;
    bool operator==(const Opaque&) const = default;
};

TEST(RetryRecords, CompareByValueAndPrintTheirFields) {
    // The same two pointers are reused throughout because exception pointers compare by identity:
    // a second exception made with the text "timeout" would not be equal to this one.
    const auto timeout = std::make_exception_ptr(std::runtime_error("timeout"));
    const auto refused = std::make_exception_ptr(std::runtime_error("refused"));
    using Result = RetryResult<int>;
    const Result failure = Result::Failure{refused, 2, std::chrono::microseconds(1500), {timeout, refused}};

    EXPECT_EQ(Result(Result::Success{7, 1, std::chrono::microseconds(10)}),
              Result(Result::Success{7, 1, std::chrono::microseconds(10)}));
    EXPECT_NE(Result(Result::Success{7, 1, std::chrono::microseconds(10)}),
              Result(Result::Success{8, 1, std::chrono::microseconds(10)}));
    EXPECT_EQ(failure,
              Result(Result::Failure{refused, 2, std::chrono::microseconds(1500), {timeout, refused}}));
    // Differs from `failure` in the first entry of allErrors alone, so equality has to look into
    // the list and not just at lastError and the counts.
    EXPECT_NE(failure,
              Result(Result::Failure{refused, 2, std::chrono::microseconds(1500), {refused, refused}}));
    // The attempt count and duration match those of `failure`, so being a success and not a
    // failure is what sets them apart.
    EXPECT_NE(failure, Result(Result::Success{7, 2, std::chrono::microseconds(1500)}));

    // when() calls the handler that fits the kind of result and passes it the fields one by one,
    // here giving "refused", 2 attempts and 2 errors.
    EXPECT_EQ(failure.when(
                  [](int, int, std::chrono::microseconds) { return QStringLiteral("success"); },
                  [](const std::exception_ptr& last, int count, std::chrono::microseconds,
                     const QList<std::exception_ptr>& all) {
                      return QStringLiteral("%1 %2 %3").arg(exceptionText(last)).arg(count).arg(all.size());
                  }),
              QStringLiteral("refused 2 2"));

    EXPECT_EQ(failure.toString(), QStringLiteral("RetryResult.failure(lastError: refused, attemptCount: 2, "
                                                 "totalDuration: 1500us, allErrors: [timeout, refused])"));
    // The data itself contains a %1, which must survive unchanged: filling in the later fields
    // with chained arg() calls could replace it.
    EXPECT_EQ(RetryResult<QString>(
                  RetryResult<QString>::Success{QStringLiteral("50%1"), 1, std::chrono::microseconds(3)})
                  .toString(),
              QStringLiteral("RetryResult.success(data: 50%1, attemptCount: 1, totalDuration: 3us)"));
    EXPECT_EQ(
        RetryResult<Opaque>(RetryResult<Opaque>::Success{{1}, 1, std::chrono::microseconds(0)}).toString(),
        QStringLiteral("RetryResult.success(data: <value>, attemptCount: 1, totalDuration: 0us)"));
    EXPECT_EQ(RetryPolicy::networkConfig().toString(),
              QStringLiteral(
                  "RetryConfig(maxAttempts: 3, baseDelay: 1000ms, backoffMultiplier: 2, maxDelay: 10000ms, "
                  "jitterFactor: 0.1, enableJitter: true)"));
    // Errors are printed by their message, and the wait carries its unit, ms, whereas total
    // durations are printed in us.
    EXPECT_EQ((RetryAttempt{1, 3, milliseconds(950), timeout}).toString(),
              QStringLiteral(
                  "RetryAttempt(attemptNumber: 1, maxAttempts: 3, delay: 950ms, previousError: timeout)"));
    EXPECT_EQ((RetryAttempt{1, 3, milliseconds(950), timeout}),
              (RetryAttempt{1, 3, milliseconds(950), timeout}));
}

}  // namespace
