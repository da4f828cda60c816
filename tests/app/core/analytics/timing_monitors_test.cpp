/*
 * Drives two performance services with a hand-moved clock and checks them through captured log
 * lines and stored metrics. Each test builds a service on the fixture's clock, starts or records
 * operations, advances the clock, then counts the log lines that contain a given text.
 * PerformanceMonitoringService measures from a start call to a complete call joined by an id,
 * while PerformanceMonitorService is handed a duration or times a callable itself. Tests of the
 * latter call initialize() before recording and dispose() at the end.
 */
#include "core/services/performance/performance_monitor_service.h"
#include "core/services/performance/performance_monitoring_service.h"

#include "support/fake_clock.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using std::chrono::milliseconds;

class TimingMonitorsTest : public ::testing::Test {
protected:
    // The filter matches substrings, so a short text also counts longer lines that contain it.
    QStringList linesWith(const QString& text) const { return m_log.lines().filter(text); }

    FakeClock m_clock;
    LogCapture m_log;
};

struct ThresholdCase {
    // Becomes the test's name suffix, where GoogleTest takes only letters, digits and underscores,
    // hence 10_5_s for 10.5 s.
    const char* name;
    QString operation;
    milliseconds duration;
    bool warns;
};

// The fixture is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class FileThresholdTest : public TimingMonitorsTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(FileThresholdTest, WarnsOnlyAboveTheThreshold) {
    PerformanceMonitoringService service(m_clock);
    const QString id = service.startFileOperation(GetParam().operation, QStringLiteral("a.png"), 2048,
                                                  QStringLiteral("image/png"), QStringLiteral("u1"));
    // Time moves only between start and complete, so the measured duration is exactly the case's.
    m_clock.advance(GetParam().duration);
    service.completeFileOperation(id, true, 2048);
    EXPECT_EQ(linesWith(QStringLiteral("Performance threshold exceeded")).size(), GetParam().warns ? 1 : 0);
    EXPECT_EQ(linesWith(QStringLiteral("File operation completed: file_") + GetParam().operation).size(), 1);
}

// The limit is exclusive: an upload of 10000 ms stays quiet and one of 10500 ms warns. The profile
// photo runs for 60 s without a warning, so the upload limit must not be applied by name prefix.
INSTANTIATE_TEST_SUITE_P(
    Uploads, FileThresholdTest,
    ::testing::Values(ThresholdCase{"upload_10_5_s", QStringLiteral("upload"), milliseconds(10500), true},
                      ThresholdCase{"upload_10_s", QStringLiteral("upload"), milliseconds(10000), false},
                      ThresholdCase{"profile_photo_has_none", QStringLiteral("upload_profile_photo"),
                                    milliseconds(60000), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimingMonitorsTest, OperationsStartedTogetherGetDistinctIdsAndCompleteOnce) {
    PerformanceMonitoringService service(m_clock);
    const QString first =
        service.startFileOperation(QStringLiteral("upload"), QStringLiteral("a"), 1, {}, {});
    service.completeFileOperation(first, true);
    // The clock has not moved and the first operation is already finished, so neither the time nor
    // the number of active operations is enough to make an id unique.
    const QString second =
        service.startFileOperation(QStringLiteral("upload"), QStringLiteral("b"), 1, {}, {});
    EXPECT_NE(first, second);

    service.completeFileOperation(second, false, std::nullopt, std::nullopt, QStringLiteral("refused"));
    // The first completion used up the id, so this one must only log the unknown-operation line.
    // It writes no rate either, which keeps the count below at 2.
    service.completeFileOperation(second, true);
    EXPECT_EQ(linesWith(QStringLiteral("Attempted to complete unknown file operation: ") + second).size(), 1);
    EXPECT_EQ(linesWith(QStringLiteral("Rate: unknown B/s")).size(), 2)
        << "no bytes, or no whole millisecond";
}

TEST_F(TimingMonitorsTest, TransferRateIsBytesPerSecond) {
    PerformanceMonitoringService service(m_clock);
    const QString id =
        service.startFileOperation(QStringLiteral("upload"), QStringLiteral("a"), 4000, {}, {});
    m_clock.advance(milliseconds(2000));
    service.completeFileOperation(id, true, 4000);
    // 4000 bytes in 2000 ms gives 2000 B/s.
    EXPECT_EQ(linesWith(QStringLiteral("Size: 4000 bytes, Rate: 2000 B/s")).size(), 1);
}

TEST_F(TimingMonitorsTest, OperationsNeverCompletedExpire) {
    PerformanceMonitoringService service(m_clock);
    const QString forgotten =
        service.startRealtimeOperation(QStringLiteral("chat"), {QStringLiteral("chat_sessions")}, {});
    m_clock.advance(
        std::chrono::duration_cast<milliseconds>(PerformanceMonitoringService::kActiveOperationLifetime) +
        milliseconds(1));
    service.startRealtimeOperation(QStringLiteral("chat"), {QStringLiteral("chat_messages")}, {});
    // Checked after another start, so the test does not settle whether that start or the passing
    // time removes the expired entry. The one left is the new operation.
    EXPECT_EQ(service.activeOperations().size(), 1);
    EXPECT_FALSE(service.activeOperations().contains(forgotten));
    service.completeRealtimeOperation(forgotten, true);
    EXPECT_EQ(linesWith(QStringLiteral("Attempted to complete unknown realtime operation: ")).size(), 1);
}

TEST_F(TimingMonitorsTest, EachNameKeepsAtMostAThousandMetrics) {
    PerformanceMonitoringService service(m_clock);
    QString firstId;
    // One round more than the limit. The index doubles as the file name, so dropping the oldest
    // entry, "0", leaves "1" in front.
    for (int i = 0; i < PerformanceMonitoringService::kMaxMetricsPerName + 1; ++i) {
        m_clock.advance(milliseconds(1));
        const QString id =
            service.startFileOperation(QStringLiteral("upload"), QString::number(i), 1, {}, {});
        service.completeFileOperation(id, true);
    }
    const auto& metrics = service.metrics().value(QStringLiteral("file_upload"));
    // Asserted, not expected, because first() must not be called on an empty list.
    ASSERT_EQ(metrics.size(), PerformanceMonitoringService::kMaxMetricsPerName);
    EXPECT_EQ(metrics.first().metadata.value(QStringLiteral("file_name")).toString(), QStringLiteral("1"));
}

TEST_F(TimingMonitorsTest, TargetsDecideBetweenWarningAndInfo) {
    PerformanceMonitorService service(m_clock);
    service.initialize();
    service.recordMetric(QStringLiteral("cache_access"), milliseconds(6));
    service.recordMetric(QStringLiteral("cache_access"), milliseconds(5));
    // A failed operation logs neither a warning nor an info line, though 50 ms is far above the 5
    // ms target.
    service.recordMetric(QStringLiteral("cache_access"), milliseconds(50), {}, false);
    service.recordMetric(QStringLiteral("logo_search"), milliseconds(500));
    EXPECT_EQ(
        linesWith(QStringLiteral("Operation \"cache_access\" took 6ms, exceeding target of 5ms")).size(), 1);
    EXPECT_EQ(linesWith(QStringLiteral("Operation \"cache_access\" completed in 5ms (target: 5ms)")).size(),
              1);
    EXPECT_EQ(linesWith(QStringLiteral("logo_search")).size(), 0);
    EXPECT_EQ(linesWith(QStringLiteral("50ms")).size(), 0);
    service.dispose();
}

TEST_F(TimingMonitorsTest, EachNameKeepsAtMostAHundredMetricsAndTheSweepDropsOldOnes) {
    PerformanceMonitorService service(m_clock);
    service.initialize();
    // Durations run from 0 to 100 ms, which is 101 entries for 100 places, so the 0 ms one falls
    // out and 1 ms comes first.
    for (int i = 0; i < PerformanceMonitorService::kMaxMetricsPerName + 1; ++i) {
        service.recordMetric(QStringLiteral("logo_fetch"), milliseconds(i));
    }
    ASSERT_EQ(service.metrics().value(QStringLiteral("logo_fetch")).size(), 100);
    EXPECT_EQ(service.metrics().value(QStringLiteral("logo_fetch")).first().durationMs(), 1);

    m_clock.advance(std::chrono::hours(23));
    // Recorded at 23 h, this entry is only 2 h old at the 25 h sweep and survives it.
    service.recordMetric(QStringLiteral("logo_fetch"), milliseconds(1));
    m_clock.advance(
        std::chrono::hours(2));  // the sweep at 24 h keeps all, the one at 25 h drops the old ones
    EXPECT_EQ(service.metrics().value(QStringLiteral("logo_fetch")).size(), 1);
    // The new one pushed a hundred-and-first out of the full queue, so 99 old ones were left to sweep.
    EXPECT_EQ(linesWith(QStringLiteral("Cleaned up 99 old performance metrics")).size(), 1);
    service.dispose();
    // The repeating sweep must be cancelled by dispose(), or the clock would still hold a call
    // into the service.
    EXPECT_EQ(m_clock.pendingCalls(), 0u);
}

TEST_F(TimingMonitorsTest, AFailedTimedOperationIsRecordedAndRethrownUnchanged) {
    PerformanceMonitorService service(m_clock);
    service.initialize();
    EXPECT_THROW(service.recordTimedSync(QStringLiteral("cache_access"),
                                         []() -> int { throw std::invalid_argument("bad key"); }),
                 std::invalid_argument);
    const auto& metrics = service.metrics().value(QStringLiteral("cache_access"));
    ASSERT_EQ(metrics.size(), 1);
    EXPECT_FALSE(metrics.first().success);
    EXPECT_EQ(linesWith(QStringLiteral("cache_access")).size(), 0);

    // Waiting inside the same expression keeps the lambda, which holds the captured this, alive
    // until the coroutine has finished.
    const int value = QCoro::waitFor(
        service.recordTimedOperation<int>(QStringLiteral("transcription_load"), [this]() -> QCoro::Task<int> {
            // Advancing inside the coroutine puts the 80 ms between the service's two clock
            // readings, 5 ms over the target.
            m_clock.advance(milliseconds(80));
            co_return 7;
        }));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(linesWith(QStringLiteral("took 80ms, exceeding target of 75ms")).size(), 1);
    service.dispose();
}

}  // namespace
