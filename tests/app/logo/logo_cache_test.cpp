/*
 * Checks the logo cache against a real box with a clock that the tests move by hand: how it counts
 * reads and bytes, which entries it drops by age or for lack of room, and what it does with values
 * it cannot read. The cache writes through to the box under "logo_cache_" plus the query, so a
 * test can look at or plant entries behind its back. Moving the clock also sets off the periodic
 * sweep, which reports to the recording monitor. Entries outlive the cache object, so a second
 * cache built after restart() finds them again.
 */
#include "app/data/local_store_fixture.h"
#include "data/services/logo/enhanced_logo_cache_manager.h"
#include "support/recording_performance_monitor.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Builds a result with a single logo from a name. The same name gives an equal model, so tests
// call it again for the expected value and byte size, and names of equal length give equal sizes.
LogoFinderSearchResponseModel hits(const QString& name) {
    return {{{name, name + QStringLiteral(".com"), QStringLiteral("https://img.example/") + name + ".png"}}};
}

class LogoCacheTest : public LocalStoreFixture {
protected:
    // Asks the locator for the box at each call, so a cache made after restart() works on the box
    // that is current then.
    std::unique_ptr<EnhancedLogoCacheManager> makeCache() {
        return std::make_unique<EnhancedLogoCacheManager>(m_locator.get<Box>(), m_monitor, m_clock);
    }
    // Reads the entry straight from the box. Going through getCachedLogo would raise the access
    // count that the test wants to see.
    CacheEntry entry(const QString& query) {
        return CacheEntry::fromBoxValue(box().get(QStringLiteral("logo_cache_") + query));
    }

    RecordingPerformanceMonitor m_monitor;
};

TEST_F(LogoCacheTest, CountsReadsAndSizes) {
    auto cache = makeCache();
    const Timestamp stored = m_clock.now();
    cache->cacheLogo(QStringLiteral("OpenAI"), hits(QStringLiteral("openai")));
    const qint64 size = hits(QStringLiteral("openai")).toCompactJson().size();
    EXPECT_EQ(cache->totalSize(), size);
    for (int i = 0; i < 3; ++i) {
        // The clock moves before each read so that the last access can be told from the time of
        // storing, which must stay as it was.
        m_clock.advance(1min);
        EXPECT_EQ(cache->getCachedLogo(QStringLiteral("OpenAI")), hits(QStringLiteral("openai")));
    }
    const CacheEntry read = entry(QStringLiteral("OpenAI"));
    // Storing counts as the first access: 1 + 3 reads = 4.
    EXPECT_EQ(read.accessCount, 4);
    EXPECT_EQ(read.lastAccessed, m_clock.now());
    EXPECT_EQ(read.timestamp, stored);
    EXPECT_EQ(read.sizeBytes, size);
    EXPECT_FALSE(cache->getCachedLogo(QStringLiteral("openai"))) << "the key keeps the case";
    // Three hits and the miss just above make four, so a miss is measured as well.
    EXPECT_EQ(m_monitor.named(QStringLiteral("logo_cache_get")).size(), 4);
}

TEST_F(LogoCacheTest, PeriodicSweepRemovesEntriesOlderThanSevenDaysHoweverOftenRead) {
    auto cache = makeCache();
    cache->cacheLogo(QStringLiteral("old"), hits(QStringLiteral("old")));
    m_clock.advance(24h);
    cache->cacheLogo(QStringLiteral("young"), hits(QStringLiteral("young")));
    // Lies in the same box under another prefix. The sweep must leave it alone, although its value
    // is no cache entry.
    box().put(QStringLiteral("logofinder_search_old"), BoxValue::fromText(QStringLiteral("other store")));

    m_clock.advance(6 * 24h);  // "old" is now exactly seven days old and stays
    // This read renews the last access but not the timestamp. The entry still goes in the next
    // sweep, which shows that age counts from storing.
    cache->getCachedLogo(QStringLiteral("old"));
    EXPECT_TRUE(box().containsKey(QStringLiteral("logo_cache_old")));

    // "old" is now seven days and five minutes old and "young" six days and five minutes, so one
    // sweep separates them.
    m_clock.advance(5min);  // one more sweep, now past seven days
    EXPECT_FALSE(box().containsKey(QStringLiteral("logo_cache_old")));
    EXPECT_TRUE(box().containsKey(QStringLiteral("logo_cache_young")));
    EXPECT_TRUE(box().containsKey(QStringLiteral("logofinder_search_old")));
    EXPECT_EQ(cache->totalSize(), hits(QStringLiteral("young")).toCompactJson().size());
    EXPECT_FALSE(m_monitor.named(QStringLiteral("logo_cache_periodic_cleanup")).isEmpty());

    cache->dispose();
    // The number of sweeps is taken after dispose(), and an hour later it must be the same: the
    // timer has stopped. "young" is still well under seven days old, so the miss that follows
    // comes from disposing and not from age.
    const auto sweeps = m_monitor.named(QStringLiteral("logo_cache_periodic_cleanup")).size();
    m_clock.advance(1h);
    EXPECT_EQ(m_monitor.named(QStringLiteral("logo_cache_periodic_cleanup")).size(), sweeps);
    EXPECT_FALSE(cache->getCachedLogo(QStringLiteral("young")));
}

TEST_F(LogoCacheTest, EvictsLeastRecentlyReadThenFewestReads) {
    auto cache = makeCache();
    cache->cacheLogo(QStringLiteral("a"), hits(QStringLiteral("a")));
    cache->cacheLogo(QStringLiteral("b"), hits(QStringLiteral("b")));
    cache->cacheLogo(QStringLiteral("c"), hits(QStringLiteral("c")));
    // Reads c without moving the clock. Now a and c have the same last access, with one access for
    // a and two for c, while b is read a minute later. The order of eviction is therefore a, c, b.
    cache->getCachedLogo(QStringLiteral("c"));  // a and c share their last read; a has fewer reads
    m_clock.advance(1min);
    cache->getCachedLogo(QStringLiteral("b"));

    // Exactly big enough that only one entry has to go.
    const qint64 one = hits(QStringLiteral("a")).toCompactJson().size();
    LogoFinderSearchResponseModel big{{{QString(), QStringLiteral("d"), QStringLiteral("https://x")}}};
    const qint64 base = big.toCompactJson().size();
    // Each 'x' adds one byte to the JSON, so the entry comes to the limit minus two small ones.
    // With three small entries the total would be one entry over; dropping a brings it exactly to
    // the limit, and b and c stay.
    big.logos[0].name = QString(EnhancedLogoCacheManager::kMaxCacheBytes - 2 * one - base, u'x');
    // The test proves nothing if the size is off by a few bytes, so it stops here in that case.
    ASSERT_EQ(big.toCompactJson().size(), EnhancedLogoCacheManager::kMaxCacheBytes - 2 * one);
    cache->cacheLogo(QStringLiteral("big"), big);
    EXPECT_FALSE(box().containsKey(QStringLiteral("logo_cache_a")));
    EXPECT_TRUE(box().containsKey(QStringLiteral("logo_cache_b")));
    EXPECT_TRUE(box().containsKey(QStringLiteral("logo_cache_c")));
    EXPECT_LE(cache->totalSize(), EnhancedLogoCacheManager::kMaxCacheBytes);
}

// The name alone fills the limit, so the entry cannot fit even in an empty cache. It is stored all
// the same after the others have gone, and the total then equals its size, above the limit.
TEST_F(LogoCacheTest, OversizedEntryEvictsEverythingElse) {
    auto cache = makeCache();
    cache->cacheLogo(QStringLiteral("a"), hits(QStringLiteral("a")));
    LogoFinderSearchResponseModel huge;
    huge.logos.append({QString(EnhancedLogoCacheManager::kMaxCacheBytes, u'y'), QStringLiteral("d"),
                       QStringLiteral("https://x")});
    cache->cacheLogo(QStringLiteral("huge"), huge);
    EXPECT_FALSE(box().containsKey(QStringLiteral("logo_cache_a")));
    EXPECT_EQ(cache->totalSize(), huge.toCompactJson().size());
}

// Plants one value that is no map and one map without most of its fields. Neither adds to the
// total size, and they leave the box at different moments: "bad" when it is read, "partial" in the
// cleanup.
TEST_F(LogoCacheTest, UnreadableEntriesAreMissesAndRestartRecountsReadableOnes) {
    box().put(QStringLiteral("logo_cache_bad"), BoxValue::fromText(QStringLiteral("junk")));
    box().put(QStringLiteral("logo_cache_partial"),
              BoxValue::fromMap({{QStringLiteral("data"), BoxValue::fromMap({})}}));
    {
        // The inner scope ends the first cache before restart() replaces the store under it.
        auto cache = makeCache();
        EXPECT_EQ(cache->totalSize(), 0);
        cache->cacheLogo(QStringLiteral("good"), hits(QStringLiteral("good")));
        EXPECT_FALSE(cache->getCachedLogo(QStringLiteral("bad")));
        EXPECT_FALSE(box().containsKey(QStringLiteral("logo_cache_bad")));
    }
    restart();
    auto cache = makeCache();
    EXPECT_EQ(cache->totalSize(), hits(QStringLiteral("good")).toCompactJson().size());
    // Recounting at the start skips the unreadable entry without removing it; that is left to
    // cleanupCache().
    EXPECT_TRUE(box().containsKey(QStringLiteral("logo_cache_partial")));
    cache->cleanupCache();
    EXPECT_FALSE(box().containsKey(QStringLiteral("logo_cache_partial")));
    EXPECT_TRUE(box().containsKey(QStringLiteral("logo_cache_good")));
}

}  // namespace
