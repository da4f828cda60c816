// The search front, its worker thread and the logo cache together, against a local double of the logo
// search service. Time-outs and the worker's idle stop run on a fake clock.
#include "app/data/local_store_fixture.h"
#include "core/exceptions/state_error.h"
#include "data/services/logo/enhanced_logo_cache_manager.h"
#include "data/services/logo/isolate_logo_service.h"
#include "data/services/logo/logo_isolate_manager.h"
#include "support/local_http_server.h"
#include "support/recording_performance_monitor.h"
#include "support/task_outcome.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// One hit is enough to make an answer worth caching; an empty list is not stored.
const QByteArray kGroqHits =
    R"([{"name":"Groq","domain":"groq.com","logo_url":"https://img.example/g.png"}])";

class LogoSearchFrontTest : public LocalStoreFixture {
protected:
    void SetUp() override {
        LocalStoreFixture::SetUp();
        make(LogoSearchSettings{m_server.baseUrl().toString(), QStringLiteral("key-1"),
                                QStringLiteral("p-1")});
    }
    void TearDown() override {
        m_front.reset();
        m_manager.reset();
        m_cache.reset();
    }

    // Builds the three objects anew, so a test can call it again to replace the settings given in
    // SetUp. The old front is dropped first because it holds the old manager and cache. Manager
    // and cache share m_clock, so a single advance() moves both.
    void make(LogoSearchSettings settings) {
        m_front.reset();
        m_manager = std::make_shared<LogoIsolateManager>(m_monitor, std::move(settings), m_clock);
        m_cache = std::make_shared<EnhancedLogoCacheManager>(m_locator.get<Box>(), m_monitor, m_clock);
        m_front = std::make_shared<IsolateLogoService>(m_cache, m_manager, m_monitor);
    }

    // Runs the event loop until `count` requests reached the double.
    bool awaitRequests(int count) {
        return QTest::qWaitFor([&] { return m_server.requests().size() >= count; }, 5000);
    }

    // Runs the search to its end and returns either its value or its error, so a failure can be
    // checked without a try block.
    TaskOutcome<LogoFinderSearchResponseModel> search(const QString& query) {
        return outcomeOf(m_front->searchLogos(query));
    }

    // Counts how often the monitor recorded this metric, which makes steps inside the front and
    // the worker visible to the tests.
    qsizetype count(const char* metric) const { return m_monitor.named(QString::fromLatin1(metric)).size(); }

    LocalHttpServer m_server;
    RecordingPerformanceMonitor m_monitor;
    std::shared_ptr<LogoIsolateManager> m_manager;
    std::shared_ptr<EnhancedLogoCacheManager> m_cache;
    std::shared_ptr<IsolateLogoService> m_front;
};

TEST_F(LogoSearchFrontTest, FetchesThroughTheWorkerAndAnswersFromTheCacheNextTime) {
    m_server.on("GET", "/search", ScriptedReply::raw(200, kGroqHits));
    const auto first = search(QStringLiteral("groq"));
    ASSERT_TRUE(first.value) << first.errorText().toStdString();
    ASSERT_EQ(first.value->logos.size(), 1);
    // The colon after "Bearer" is part of the expected header text.
    EXPECT_EQ(m_server.lastRequest().headers.value(QStringLiteral("authorization")),
              QStringLiteral("Bearer: key-1"));
    EXPECT_EQ(count("logo_cache_miss"), 1);

    const auto second = search(QStringLiteral("groq"));
    // The second answer equals the first, but the server and the worker still count one request,
    // so it can only have come from the cache.
    EXPECT_EQ(second.value, first.value);
    EXPECT_EQ(m_server.requests().size(), 1);
    EXPECT_EQ(count("logo_cache_hit_fresh"), 1);
    EXPECT_EQ(m_manager->requestsProcessed(), 1);
}

TEST_F(LogoSearchFrontTest, MergesSearchesInFlightAndSharesOneWorkerStart) {
    // The 300 ms delay keeps the first search open while the other two start. With an instant
    // answer the second "groq" could be served from the cache, and merging would go untested.
    m_server.on("GET", "/search", ScriptedReply::raw(200, kGroqHits, 300ms));
    // All three tasks are started before the first wait. Waiting for each in turn would run them
    // one after another.
    auto a = settleTask(m_front->searchLogos(QStringLiteral("groq")));
    auto b = settleTask(m_front->searchLogos(QStringLiteral("groq")));
    auto c = settleTask(m_front->searchLogos(QStringLiteral("nous")));
    const auto first = QCoro::waitFor(a);
    const auto second = QCoro::waitFor(b);
    const auto third = QCoro::waitFor(c);
    ASSERT_TRUE(first.value && second.value && third.value);
    EXPECT_EQ(*first.value, *second.value);
    EXPECT_EQ(third.value->logos.size(), 1);
    QStringList asked;
    for (const RecordedRequest& request : m_server.requests()) {
        asked.append(request.query.value(QStringLiteral("q")));
    }
    // The two different queries may arrive in either order, so the list is sorted before
    // comparing. Two entries for three searches show that both "groq" calls shared one request.
    asked.sort();
    EXPECT_EQ(asked, (QStringList{QStringLiteral("groq"), QStringLiteral("nous")}));
    EXPECT_EQ(count("logo_isolate_initialize"), 1) << "concurrent first searches share one worker";
}

TEST_F(LogoSearchFrontTest, DoesNotCacheAnswersWithoutHits) {
    m_server.on("GET", "/search", ScriptedReply::raw(200, "[]"));
    EXPECT_TRUE(search(QStringLiteral("acme")).value->logos.isEmpty());
    EXPECT_TRUE(search(QStringLiteral("acme")).value->logos.isEmpty());
    // The second search asks the server again, because the empty answer was not kept.
    EXPECT_EQ(m_server.requests().size(), 2);
    // The storage key is the prefix "logo_cache_" followed by the query.
    EXPECT_FALSE(box().containsKey(QStringLiteral("logo_cache_acme")));
}

TEST_F(LogoSearchFrontTest, TimeOutEndsInTheEmptyResultOrTheCachedOne) {
    // The reply takes 1.5 s of real time while the time-out runs on the fake clock, so advancing
    // by 10 s ends the search long before the answer arrives.
    m_server.on("GET", "/search", ScriptedReply::raw(200, kGroqHits, 1500ms));
    auto pending = settleTask(m_front->searchLogos(QStringLiteral("groq")));
    // The clock may move only once the request is out; an earlier jump could pass before the
    // time-out had been set.
    ASSERT_TRUE(awaitRequests(1));
    m_clock.advance(10s);
    const auto outcome = QCoro::waitFor(pending);
    ASSERT_TRUE(outcome.value);
    // The caller sees a normal, empty result. The failure itself is visible only in the metric
    // checked below.
    EXPECT_TRUE(outcome.value->logos.isEmpty());
    const auto failures = m_monitor.named(QStringLiteral("logo_search_total_failure"));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_FALSE(failures.first().success);
    EXPECT_EQ(failures.first().metadata.value(QStringLiteral("error")).toString(),
              QStringLiteral("Exception: Logo search timed out for query: groq"));

    // The worker's error answer reaches the manager's caller as a failure.
    m_server.on("GET", "/search", ScriptedReply::raw(500, "down"));
    const std::shared_ptr<LogoIsolateManager> manager = m_manager;
    // Calls the manager directly, because the front would turn the failure into an empty result.
    // Only the first 27 characters are compared, which is the exact length of the expected text;
    // the rest of the message is left open.
    EXPECT_EQ(outcomeOf(manager->executeLogoSearch(QStringLiteral("x"))).errorText().left(27),
              QStringLiteral("Exception: Logo search fail"));
}

TEST_F(LogoSearchFrontTest, FailedSearchFallsBackToAnEntryCachedMeanwhile) {
    m_server.on("GET", "/search", ScriptedReply::raw(503, "down", 200ms));
    auto pending = settleTask(m_front->searchLogos(QStringLiteral("groq")));
    ASSERT_TRUE(awaitRequests(1));
    // The entry is stored after the search has missed the cache and while the server still holds
    // its reply. Stored earlier, it would be a plain cache hit and no request would go out. When
    // the 503 arrives, the front looks in the cache again and finds it.
    m_cache->cacheLogo(QStringLiteral("groq"), LogoFinderSearchResponseModel::fromBody(kGroqHits));
    const auto outcome = QCoro::waitFor(pending);
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(outcome.value->logos.size(), 1);
    EXPECT_EQ(count("logo_fallback_to_cache"), 1);
}

TEST_F(LogoSearchFrontTest, IdleWorkerStopsAndTheNextSearchStartsANewOne) {
    m_server.on("GET", "/search", ScriptedReply::raw(200, "[]"));
    search(QStringLiteral("a"));
    EXPECT_TRUE(m_manager->isActive());
    // Thirty idle seconds stop the worker within advance() itself, since isActive() is already
    // false on the next line.
    m_clock.advance(30s);
    EXPECT_FALSE(m_manager->isActive());
    EXPECT_EQ(count("logo_isolate_inactivity_disposal"), 1);
    search(QStringLiteral("b"));
    EXPECT_TRUE(m_manager->isActive());
    EXPECT_EQ(count("logo_isolate_initialize"), 2);
    // The count belongs to the manager, not to one worker, so it goes on across the restart.
    EXPECT_EQ(m_manager->requestsProcessed(), 2);
}

TEST_F(LogoSearchFrontTest, WithoutAKeyOnlyTheEmptyResultAndNoWorker) {
    // The settings reach the manager when it is built, so the objects from SetUp have to be
    // replaced.
    make(LogoSearchSettings{m_server.baseUrl().toString(), QString(), QString()});
    const auto outcome = search(QStringLiteral("groq"));
    ASSERT_TRUE(outcome.value);
    EXPECT_TRUE(outcome.value->logos.isEmpty());
    EXPECT_TRUE(m_server.requests().isEmpty());
    // The search ends before a worker is started, not merely before a request is sent.
    EXPECT_EQ(count("logo_isolate_initialize"), 0);
}

TEST_F(LogoSearchFrontTest, EmptyTextAndDisposal) {
    EXPECT_TRUE(search(QString()).value->logos.isEmpty());
    // Empty text returns before the search metric is recorded, so it leaves no trace in the
    // monitor.
    EXPECT_EQ(count("isolate_logo_service_search"), 0);

    // The long delay makes sure the search is still open when dispose() is called.
    m_server.on("GET", "/search", ScriptedReply::raw(200, kGroqHits, 1500ms));
    auto pending = settleTask(m_front->searchLogos(QStringLiteral("groq")));
    ASSERT_TRUE(awaitRequests(1));
    m_front->dispose();
    const auto ended = QCoro::waitFor(pending);
    ASSERT_TRUE(ended.value) << "a search in flight ends with the empty result";
    EXPECT_TRUE(ended.value->logos.isEmpty());
    // A search that was open at disposal ends quietly, but one started afterwards fails with a
    // state error.
    EXPECT_EQ(search(QStringLiteral("groq")).errorText(),
              QStringLiteral("Bad state: IsolateLogoService has been disposed"));
    // Disposing of the front also disposes of its manager, which then refuses direct calls as
    // well.
    const std::shared_ptr<LogoIsolateManager> manager = m_manager;
    EXPECT_EQ(outcomeOf(manager->executeLogoSearch(QStringLiteral("x"))).errorText(),
              QStringLiteral("Bad state: LogoIsolateManager has been disposed"));
}

}  // namespace
