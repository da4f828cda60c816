/*
 * Checks the text of prompt enhancement log lines and the periodic removal of old sessions. The
 * logger tests compare whole lines, both built directly and captured from a service logger. The
 * scheduling tests drive a manager with a FakeClock and watch its pending calls, while the removal
 * tests skip the timer and pass their own session map and current time to the static cleanUp(),
 * which edits that map in place and returns the counts.
 */
#include "core/constants/durations.h"
#include "core/services/prompt_enhancement/prompt_enhancement_logger.h"
#include "core/services/prompt_enhancement/prompt_enhancement_memory_manager.h"

#include "support/fake_clock.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Sessions = PromptEnhancementMemoryManager::Sessions;

// An empty context drops the whole "Context" tail, not just what stands between the braces. Pairs
// keep the order in which they were given.
TEST(PromptEnhancementLogger, LineCarriesTheServiceAndTheContext) {
    EXPECT_EQ(PromptEnhancementLogger::line(QStringLiteral("MemoryManager"),
                                            QStringLiteral("Memory cleanup completed"), {}),
              QStringLiteral("[PromptEnhancement] [MemoryManager] Memory cleanup completed"));
    EXPECT_EQ(PromptEnhancementLogger::line(QStringLiteral("MemoryManager"), QStringLiteral("Done"),
                                            {{QStringLiteral("a"), QStringLiteral("1")},
                                             {QStringLiteral("b"), QStringLiteral("false")}}),
              QStringLiteral("[PromptEnhancement] [MemoryManager] Done | Context: {a=1, b=false}"));
}

TEST(PromptEnhancementLogger, ServiceLoggerWritesAnInfoLineUnderTheLoggersName) {
    LogCapture capture;

    PromptEnhancementLogger::forService(QStringLiteral("MemoryManager"))
        .info(QStringLiteral("Memory cleanup completed"),
              {{QStringLiteral("cleaned_sessions"), QStringLiteral("2")}});

    // The service name belongs to the message text; the name after the level stays that of the
    // logger class, whichever service asked for the logger.
    EXPECT_EQ(capture.lines(),
              QStringList(
                  QStringLiteral("[I] quillox: PromptEnhancementLogger | [PromptEnhancement] [MemoryManager] "
                                 "Memory cleanup completed | Context: {cleaned_sessions=2}")));
}

TEST(PromptEnhancementMemoryManager, CleansUpEveryFifteenMinutesUntilDisposed) {
    FakeClock clock;
    LogCapture capture;
    PromptEnhancementMemoryManager manager(clock);
    EXPECT_TRUE(manager.isCleanupScheduled());
    EXPECT_EQ(clock.pendingCalls(), 1u);

    // Three intervals show that the chain of runs neither breaks nor piles up: 0 pending calls
    // afterwards would mean a run failed to schedule its successor, and more than 1 that runs
    // overlap.
    clock.advance(Durations::kPromptEnhancementCleanupInterval * 3);

    // Each run schedules the next one; with no sessions a run removes and logs nothing.
    EXPECT_EQ(clock.pendingCalls(), 1u);
    EXPECT_TRUE(capture.lines().isEmpty());
    EXPECT_EQ(manager.sessionCount(), 0u);
    EXPECT_EQ(manager.totalMemoryBytes(), 0);

    manager.dispose();
    EXPECT_FALSE(manager.isCleanupScheduled());
    EXPECT_EQ(clock.pendingCalls(), 0u);
}

// The clock outlives the manager here, so a call left pending would later run against a destroyed
// object.
TEST(PromptEnhancementMemoryManager, DestroyedManagerLeavesNoTimer) {
    FakeClock clock;
    { PromptEnhancementMemoryManager manager(clock); }
    EXPECT_EQ(clock.pendingCalls(), 0u);
}

// Builds `count` sessions in which a higher number means a later use, as long as `step` is
// positive. The two-digit padding makes text order agree with number order up to 99, so the tests
// can expect sessions.begin() to be the oldest survivor.
Sessions sessionsUsedAt(Timestamp start, int count, std::chrono::minutes step) {
    Sessions sessions;
    for (int i = 0; i < count; ++i) {
        sessions.emplace(QStringLiteral("session-%1").arg(i, 2, 10, QLatin1Char('0')),
                         PromptEnhancementMemoryManager::SessionEntry{start + step * i});
    }
    return sessions;
}

TEST(PromptEnhancementMemoryManager, CleanUpRemovesExpiredSessions) {
    const Timestamp now = Timestamp::fromMicrosecondsSinceEpoch(1'700'000'000'000'000);
    Sessions sessions = sessionsUsedAt(now + std::chrono::minutes(-40), 5, std::chrono::minutes(5));

    // Used 40, 35, 30, 25 and 20 minutes ago: the first three are 30 minutes old or older.
    const auto result = PromptEnhancementMemoryManager::cleanUp(sessions, now);

    // Expired sessions are included in the cleaned count, not added to it: 3 removals in all, and
    // 5 - 3 leaves 2.
    EXPECT_EQ(result.expiredSessions, 3);
    EXPECT_EQ(result.cleanedSessions, 3);
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions.begin()->first, QStringLiteral("session-03"));
}

TEST(PromptEnhancementMemoryManager, CleanUpOfTooManySessionsKeepsTheMostRecent) {
    const Timestamp now = Timestamp::fromMicrosecondsSinceEpoch(1'700'000'000'000'000);
    // 45 fresh sessions, used a second apart; session-44 most recently.
    Sessions sessions;
    // i - 45 runs from -45 to -1, so no session lies in the future and no two share a time, which
    // leaves no tie over which ones go.
    for (int i = 0; i < 45; ++i) {
        sessions.emplace(QStringLiteral("session-%1").arg(i, 2, 10, QLatin1Char('0')),
                         PromptEnhancementMemoryManager::SessionEntry{now + std::chrono::seconds(i - 45)});
    }

    const auto result = PromptEnhancementMemoryManager::cleanUp(sessions, now);

    EXPECT_EQ(result.expiredSessions, 0);
    // Nothing has expired, so all ten removals come from the limit on numbers: session-00 to
    // session-09 go, and 45 - 10 = 35 remain.
    EXPECT_EQ(result.cleanedSessions, 10);
    ASSERT_EQ(sessions.size(), PromptEnhancementMemoryManager::kAggressiveCleanupTarget);
    EXPECT_EQ(sessions.begin()->first, QStringLiteral("session-10"));
}

TEST(PromptEnhancementMemoryManager, CleanUpOfFortySessionsKeepsThemAll) {
    const Timestamp now = Timestamp::fromMicrosecondsSinceEpoch(1'700'000'000'000'000);
    // A step of 0 gives all forty the same age of one minute. Forty is more than the 35 that a
    // trim leaves behind, so exceeding that target is not enough to start one.
    Sessions sessions = sessionsUsedAt(now + std::chrono::minutes(-1), 40, std::chrono::minutes(0));

    EXPECT_EQ(PromptEnhancementMemoryManager::cleanUp(sessions, now).cleanedSessions, 0);
    EXPECT_EQ(sessions.size(), 40u);
}

TEST(PromptEnhancementMemoryManager, CleanupContextNamesEveryCount) {
    // The counts 2, 7 and 35 all differ, so a swapped pair would show up in the line. The fields
    // come out in a fixed order, with the cleaned count ahead of the expired one.
    const LogContext context =
        PromptEnhancementMemoryManager::cleanupContext({.expiredSessions = 2, .cleanedSessions = 7}, 35, 0);

    EXPECT_EQ(PromptEnhancementLogger::line(QStringLiteral("MemoryManager"),
                                            QStringLiteral("Memory cleanup completed"), context),
              QStringLiteral(
                  "[PromptEnhancement] [MemoryManager] Memory cleanup completed | Context: "
                  "{cleaned_sessions=7, expired_sessions=2, freed_memory_bytes=0, remaining_sessions=35, "
                  "total_memory_bytes=0, force_cleanup=false}"));
}

}  // namespace
