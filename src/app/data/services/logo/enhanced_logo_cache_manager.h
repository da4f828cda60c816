#pragma once

#include "data/services/logo/cache_entry.h"
#include "data/services/logo/logo_cache_manager.h"

#include "core/services/performance/performance_monitor.h"
#include "platform/time/clock.h"

#include <chrono>
#include <memory>

class Box;

/// The logo cache in the common box under "logo_cache_" + the search text: at most kMaxCacheBytes by
/// evicting the least recently read entries, and a sweep every 5 minutes of entries stored more than
/// 7 days ago. UI thread only.
class EnhancedLogoCacheManager final : public LogoCacheManager {
public:
    static constexpr qint64 kMaxCacheBytes = 50LL * 1024 * 1024;
    static constexpr std::chrono::hours kMaxAge{7 * 24};
    static constexpr std::chrono::seconds kCleanupInterval{300};
    static constexpr char kKeyPrefix[] = "logo_cache_";

    EnhancedLogoCacheManager(std::shared_ptr<Box> box, PerformanceMonitor& monitor,
                             Clock& clock = Clock::system());
    ~EnhancedLogoCacheManager() override;

    std::optional<LogoFinderSearchResponseModel> getCachedLogo(const QString& query) override;
    void cacheLogo(const QString& query, const LogoFinderSearchResponseModel& result) override;
    void cleanupCache() override;
    qint64 totalSize() const override { return m_totalSize; }
    void dispose() override;

private:
    void countEntries();
    void scheduleCleanup();
    void periodicCleanup();
    void evictTo(qint64 target);
    QStringList cacheKeys() const;
    void subtract(qint64 bytes);

    std::shared_ptr<Box> m_box;
    PerformanceMonitor& m_monitor;
    Clock& m_clock;
    std::unique_ptr<ScheduledCall> m_cleanupTimer;
    qint64 m_totalSize = 0;
    bool m_disposed = false;
};
