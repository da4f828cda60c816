#pragma once

#include "core/services/prompt_enhancement/service_logger.h"
#include "platform/time/clock.h"

#include <QString>

#include <map>
#include <memory>

/// Keeps the sessions of prompt enhancement in memory and clears out old ones every
/// Durations::kPromptEnhancementCleanupInterval, for as long as it lives.
class PromptEnhancementMemoryManager {
public:
    struct SessionEntry {
        Timestamp lastUsed;
    };
    using Sessions = std::map<QString, SessionEntry>;

    struct CleanupResult {
        int expiredSessions = 0;
        int cleanedSessions = 0;
    };

    /// More sessions than this after the expired ones are gone make the clean-up remove the least
    /// recently used until kAggressiveCleanupTarget remain.
    static constexpr std::size_t kMaxSessions = 40;
    static constexpr std::size_t kAggressiveCleanupTarget = 35;

    /// Starts the clean-up timer on `clock`.
    explicit PromptEnhancementMemoryManager(Clock& clock = Clock::system());
    PromptEnhancementMemoryManager(const PromptEnhancementMemoryManager&) = delete;
    PromptEnhancementMemoryManager& operator=(const PromptEnhancementMemoryManager&) = delete;

    /// Removes the expired sessions, and the oldest while there are too many; writes an info line when
    /// it removed any.
    void performCleanup();
    void removeSession(const QString& key);
    /// Stops the clean-up timer.
    void dispose();

    std::size_t sessionCount() const { return m_sessions.size(); }
    qint64 totalMemoryBytes() const { return m_totalMemoryBytes; }
    bool isCleanupScheduled() const { return m_cleanupCall != nullptr; }

    /// Removes from `sessions` those unused for Durations::kPromptEnhancementSessionLifetime at `now`,
    /// then the least recently used while more than kMaxSessions remain, down to kAggressiveCleanupTarget.
    static CleanupResult cleanUp(Sessions& sessions, Timestamp now);
    /// The context of the clean-up's log line. Sessions carry no measured size, so nothing counts as
    /// freed.
    static LogContext cleanupContext(const CleanupResult& result, std::size_t remainingSessions,
                                     qint64 totalMemoryBytes);

private:
    /// Schedules the next clean-up, dropping any that is pending.
    void startCleanupTimer();

    Clock& m_clock;
    ServiceLogger m_logger;
    Sessions m_sessions;
    // Sessions carry no measured size; the counter stays at zero.
    qint64 m_totalMemoryBytes = 0;
    std::unique_ptr<ScheduledCall> m_cleanupCall;
};
