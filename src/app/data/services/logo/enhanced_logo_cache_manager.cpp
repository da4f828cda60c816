/*
 * Keeps logo search results in a box under prefixed keys and bounds them by age and total size.
 * The constructor adds up the stored sizes into m_totalSize, which from then on is only adjusted,
 * not recounted, and starts a timer that rearms itself. Reads write the entry back with a new
 * access time, and evictTo sorts by that time when a store or a sweep finds the total too high.
 * After dispose() reads miss, and stores and sweeps do nothing.
 */
#include "data/services/logo/enhanced_logo_cache_manager.h"

#include "data/services/logo/logo_log.h"

#include "core/helpers/exception_text.h"

#include "platform/boxstore/box.h"

#include <algorithm>
#include <vector>

EnhancedLogoCacheManager::EnhancedLogoCacheManager(std::shared_ptr<Box> box, PerformanceMonitor& monitor,
                                                   Clock& clock)
    : m_box(std::move(box)), m_monitor(monitor), m_clock(clock) {
    // Entries from earlier runs are counted first, so that the size checks start from what the box
    // already holds.
    countEntries();
    scheduleCleanup();
    LogoLog::debug(QStringLiteral("Started periodic cache cleanup (every 5 minutes)"));
    m_monitor.recordMetric(QStringLiteral("logo_cache_cleanup_timer_started"), {},
                           {{QStringLiteral("cleanup_interval_minutes"), 5}});
}

EnhancedLogoCacheManager::~EnhancedLogoCacheManager() {
    // The scheduled callback captures this, so it must not outlive the manager.
    m_cleanupTimer.reset();
}

// The box holds other data too, so only prefixed keys count as cache entries. The result is a
// separate list, which lets callers remove entries from the box while looping over it.
QStringList EnhancedLogoCacheManager::cacheKeys() const {
    QStringList keys;
    for (const QString& key : m_box->keys()) {
        if (key.startsWith(QLatin1String(kKeyPrefix))) {
            keys.append(key);
        }
    }
    return keys;
}

void EnhancedLogoCacheManager::subtract(qint64 bytes) {
    // The total is kept from going negative: subtracting 500 from 300 gives 0.
    m_totalSize = std::max<qint64>(0, m_totalSize - bytes);
}

void EnhancedLogoCacheManager::countEntries() {
    try {
        for (const QString& key : cacheKeys()) {
            // The inner try skips one unreadable entry and goes on with the others; the entry
            // stays in the box until a later pass removes it. The outer try covers a failure to
            // list the keys, so the constructor still completes.
            try {
                const BoxValue value = m_box->get(key);
                if (value.isNull()) {
                    continue;
                }
                m_totalSize += CacheEntry::fromBoxValue(value).sizeBytes;
            } catch (...) {
                LogoLog::debug(QStringLiteral("Error reading cache entry during initialization: ") + key);
            }
        }
    } catch (...) {
        LogoLog::debug(QStringLiteral("Error reading the cache keys during initialization: ") +
                       exceptionText(std::current_exception()));
    }
    LogoLog::debug(QStringLiteral("Cache initialized with size: %1 bytes").arg(m_totalSize));
}

void EnhancedLogoCacheManager::scheduleCleanup() {
    m_cleanupTimer = m_clock.schedule(kCleanupInterval, [this] {
        // Each tick arms the next one before it sweeps, so a failed sweep does not end the series.
        scheduleCleanup();
        periodicCleanup();
    });
}

void EnhancedLogoCacheManager::periodicCleanup() {
    if (m_disposed) {
        return;
    }
    // A timer tick has no caller to report to, so errors end here as a log line and a metric
    // marked unsuccessful.
    try {
        m_monitor.recordTimedSync(QStringLiteral("logo_cache_periodic_cleanup"), [this] { cleanupCache(); },
                                  {{QStringLiteral("cleanup_interval_minutes"), 5},
                                   {QStringLiteral("cache_size_before"), m_totalSize}});
    } catch (...) {
        const QString error = exceptionText(std::current_exception());
        LogoLog::debug(QStringLiteral("Error during periodic cache cleanup: ") + error);
        m_monitor.recordMetric(QStringLiteral("logo_cache_cleanup_error"), {},
                               {{QStringLiteral("error"), error}}, false);
    }
}

std::optional<LogoFinderSearchResponseModel> EnhancedLogoCacheManager::getCachedLogo(const QString& query) {
    if (m_disposed) {
        return std::nullopt;
    }
    return m_monitor.recordTimedSync(
        QStringLiteral("logo_cache_get"),
        [&]() -> std::optional<LogoFinderSearchResponseModel> {
            const QString key = QLatin1String(kKeyPrefix) + query;
            try {
                const BoxValue value = m_box->get(key);
                if (value.isNull()) {
                    LogoLog::debug(QStringLiteral("Cache miss for query: ") + query);
                    return std::nullopt;
                }
                // A hit counts as an access: an entry just stored has count 1, so its first hit
                // writes back and logs 2. sizeBytes stays the same, so m_totalSize needs no
                // change. Age is not checked here; removing old entries is left to cleanupCache.
                const CacheEntry entry = CacheEntry::fromBoxValue(value).copyWithAccess(m_clock.now());
                m_box->put(key, entry.toBoxValue());
                LogoLog::debug(QStringLiteral("Cache hit for query: %1 (accessed %2 times)")
                                   .arg(query)
                                   .arg(entry.accessCount));
                return entry.data;
            } catch (...) {
                LogoLog::debug(QStringLiteral("Error reading cache entry for query %1: %2")
                                   .arg(query, exceptionText(std::current_exception())));
                // Removal is best effort: a second failure is swallowed, so the caller still sees
                // a plain miss.
                try {
                    m_box->remove(key);
                } catch (...) {
                }
                return std::nullopt;
            }
        },
        {{QStringLiteral("query"), query}});
}

void EnhancedLogoCacheManager::cacheLogo(const QString& query, const LogoFinderSearchResponseModel& result) {
    if (m_disposed) {
        return;
    }
    const qint64 size = CacheEntry::sizeOf(result);
    m_monitor.recordTimedSync(
        QStringLiteral("logo_cache_put"),
        [&] {
            const Timestamp now = m_clock.now();
            const CacheEntry entry{result, now, now, 1, size};
            // Room is made before the new entry is written, so it cannot be evicted by its own
            // store. With the limit at 52,428,800 bytes, a total of 52,000,000 and a new size of
            // 1,000,000, the target is 51,428,800, so at least 571,200 bytes must go.
            if (size + m_totalSize > kMaxCacheBytes) {
                LogoLog::debug(QStringLiteral("Cache size limit exceeded, performing LRU eviction"));
                evictTo(kMaxCacheBytes - size);
            }
            m_box->put(QLatin1String(kKeyPrefix) + query, entry.toBoxValue());
            m_totalSize += size;
            LogoLog::debug(QStringLiteral("Cached logo for query: %1 (size: %2 bytes, total cache: %3 bytes)")
                               .arg(query)
                               .arg(size)
                               .arg(m_totalSize));
        },
        {{QStringLiteral("query"), query}, {QStringLiteral("data_size_bytes"), size}});
}

void EnhancedLogoCacheManager::evictTo(qint64 target) {
    // Returning early avoids loading and parsing every cached entry when nothing has to go.
    if (m_totalSize <= target) {
        return;
    }
    struct Candidate {
        QString key;
        CacheEntry entry;
    };
    std::vector<Candidate> candidates;
    for (const QString& key : cacheKeys()) {
        try {
            const BoxValue value = m_box->get(key);
            if (!value.isNull()) {
                candidates.push_back({key, CacheEntry::fromBoxValue(value)});
            }
        } catch (...) {
            m_box->remove(key);
        }
    }
    // The entry read longest ago comes first; for equal access times, the one with fewer reads
    // goes first.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.entry.lastAccessed != b.entry.lastAccessed) {
            return a.entry.lastAccessed < b.entry.lastAccessed;
        }
        return a.entry.accessCount < b.entry.accessCount;
    });
    // Removal stops as soon as the target is met. With a total of 100, a target of 60 and three
    // entries of 30, the first two go (100, then 70, are above 60) and the third stays at 40.
    // m_totalSize is lowered once after the loop, so the check has to deduct removed itself.
    qint64 removed = 0;
    int count = 0;
    for (const Candidate& candidate : candidates) {
        if (m_totalSize - removed <= target) {
            break;
        }
        m_box->remove(candidate.key);
        removed += candidate.entry.sizeBytes;
        ++count;
    }
    subtract(removed);
    LogoLog::debug(
        QStringLiteral("LRU eviction: removed %1 entries, reclaimed %2 bytes, cache size now: %3 bytes")
            .arg(count)
            .arg(removed)
            .arg(m_totalSize));
}

void EnhancedLogoCacheManager::cleanupCache() {
    if (m_disposed) {
        return;
    }
    m_monitor.recordTimedSync(QStringLiteral("logo_cache_cleanup"), [this] {
        const Timestamp now = m_clock.now();
        QStringList marked;
        qint64 reclaimed = 0;
        for (const QString& key : cacheKeys()) {
            try {
                const BoxValue value = m_box->get(key);
                if (value.isNull()) {
                    continue;
                }
                const CacheEntry entry = CacheEntry::fromBoxValue(value);
                // Age runs from the store time, not the last read, and the comparison is strict:
                // an entry exactly 168 hours old stays.
                if (now - entry.timestamp > kMaxAge) {
                    marked.append(key);
                    reclaimed += entry.sizeBytes;
                }
            } catch (...) {
                // An unreadable entry is removed as well but adds nothing to reclaimed, because
                // its size cannot be read; countEntries leaves such entries out too.
                marked.append(key);
                LogoLog::debug(QStringLiteral("Removing corrupted cache entry: ") + key);
            }
        }
        for (const QString& key : marked) {
            m_box->remove(key);
        }
        subtract(reclaimed);
        if (!marked.isEmpty()) {
            LogoLog::debug(QStringLiteral("Cache cleanup: removed %1 expired entries, reclaimed %2 bytes")
                               .arg(marked.size())
                               .arg(reclaimed));
        }
        // The size limit is applied after the expired entries are gone, so entries still young
        // enough are evicted only if the total is still too high.
        evictTo(kMaxCacheBytes);
    });
}

void EnhancedLogoCacheManager::dispose() {
    if (m_disposed) {
        return;
    }
    LogoLog::debug(QStringLiteral("Disposing EnhancedLogoCacheManager"));
    // The flag turns later reads, stores and sweeps into no-ops. Stored entries stay in the box
    // for the next manager to count.
    m_disposed = true;
    m_cleanupTimer.reset();
}
