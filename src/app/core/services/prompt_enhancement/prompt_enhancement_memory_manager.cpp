#include "core/services/prompt_enhancement/prompt_enhancement_memory_manager.h"

#include "core/constants/durations.h"
#include "core/services/prompt_enhancement/prompt_enhancement_logger.h"

#include <algorithm>
#include <vector>

PromptEnhancementMemoryManager::PromptEnhancementMemoryManager(Clock& clock)
    : m_clock(clock), m_logger(PromptEnhancementLogger::forService(QStringLiteral("MemoryManager"))) {
    startCleanupTimer();
}

void PromptEnhancementMemoryManager::startCleanupTimer() {
    m_cleanupCall = m_clock.schedule(Durations::kPromptEnhancementCleanupInterval, [this] {
        performCleanup();
        startCleanupTimer();
    });
}

void PromptEnhancementMemoryManager::dispose() {
    m_cleanupCall.reset();
}

void PromptEnhancementMemoryManager::removeSession(const QString& key) {
    m_sessions.erase(key);
}

void PromptEnhancementMemoryManager::performCleanup() {
    const CleanupResult result = cleanUp(m_sessions, m_clock.now());
    if (result.cleanedSessions > 0) {
        m_logger.info(QStringLiteral("Memory cleanup completed"),
                      cleanupContext(result, m_sessions.size(), m_totalMemoryBytes));
    }
}

PromptEnhancementMemoryManager::CleanupResult PromptEnhancementMemoryManager::cleanUp(Sessions& sessions,
                                                                                      Timestamp now) {
    CleanupResult result;
    for (auto it = sessions.begin(); it != sessions.end();) {
        if (now - it->second.lastUsed >= Durations::kPromptEnhancementSessionLifetime) {
            it = sessions.erase(it);
            ++result.expiredSessions;
        } else {
            ++it;
        }
    }
    result.cleanedSessions = result.expiredSessions;
    if (sessions.size() > kMaxSessions) {
        std::vector<Sessions::iterator> byAge;
        for (auto it = sessions.begin(); it != sessions.end(); ++it) {
            byAge.push_back(it);
        }
        std::sort(byAge.begin(), byAge.end(), [](const auto& left, const auto& right) {
            return left->second.lastUsed < right->second.lastUsed;
        });
        const std::size_t excess = sessions.size() - kAggressiveCleanupTarget;
        for (std::size_t i = 0; i < excess; ++i) {
            sessions.erase(byAge[i]);
            ++result.cleanedSessions;
        }
    }
    return result;
}

LogContext PromptEnhancementMemoryManager::cleanupContext(const CleanupResult& result,
                                                          std::size_t remainingSessions,
                                                          qint64 totalMemoryBytes) {
    return {
        {QStringLiteral("cleaned_sessions"), QString::number(result.cleanedSessions)},
        {QStringLiteral("expired_sessions"), QString::number(result.expiredSessions)},
        {QStringLiteral("freed_memory_bytes"), QStringLiteral("0")},
        {QStringLiteral("remaining_sessions"), QString::number(remainingSessions)},
        {QStringLiteral("total_memory_bytes"), QString::number(totalMemoryBytes)},
        {QStringLiteral("force_cleanup"), QStringLiteral("false")},
    };
}
