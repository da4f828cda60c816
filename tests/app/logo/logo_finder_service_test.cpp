/*
 * Checks the logo search against a local HTTP server and a real box: which request goes out, which
 * answers are stored, and when a stored one is used again. A search looks in the box first under
 * "logofinder_search_" plus the query, and asks the server if the entry is absent, unreadable or
 * at least 24 hours old. The tests tell the two sources apart by scripting a server answer that
 * differs from the stored one, or by counting requests. The last test ends the service and its
 * clock in the middle of a search.
 */
#include "data/services/logo/logo_finder_service.h"
#include "app/data/local_store_fixture.h"
#include "support/await_task.h"
#include "support/local_http_server.h"

#include <memory>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The prefix plus the query exactly as typed; the tests that plant an entry search for "openai" to
// meet this key.
const QString kKey = QStringLiteral("logofinder_search_openai");
const QByteArray kHits =
    R"([{"name":"OpenAI","domain":"openai.com","logo_url":"https://img.example/o.png"}])";

class LogoFinderServiceTest : public LocalStoreFixture {
protected:
    // Builds a new service for each search, so whatever one search leaves for the next must have
    // gone through the box.
    LogoFinderService service() {
        return LogoFinderService(m_locator.get<Box>(),
                                 LogoFinderSettings{m_server.baseUrl().toString(), QStringLiteral("k-123")},
                                 m_clock);
    }
    // The temporary service lives until the end of the full expression and so until the answer is
    // in. Keeping the task in a variable and awaiting it in a second statement would end the
    // service first, the case of the last test, where nothing is stored.
    LogoFinderSearchResponseModel search(const QString& query) {
        return awaitTask(service().searchLogos(query));
    }
    // The clock counts in microseconds and the stored timestamp in milliseconds, hence the
    // division by 1000.
    qint64 nowMs() const { return m_clock.now().microsecondsSinceEpoch() / 1000; }
    // Writes an entry in the service's own form, so a test can give it any age without a search
    // before it.
    void store(const QString& key, BoxValue timestamp, BoxValue data) {
        box().put(key, BoxValue::fromMap(
                           {{QStringLiteral("timestamp"), timestamp}, {QStringLiteral("data"), data}}));
    }

    LocalHttpServer m_server;
};

TEST_F(LogoFinderServiceTest, AsksTheServiceInItsFormAndStoresTheAnswer) {
    m_server.on("GET", "/search", ScriptedReply::raw(200, kHits));
    const LogoFinderSearchResponseModel result = search(QStringLiteral("openai"));
    ASSERT_EQ(result.logos.size(), 1);
    EXPECT_EQ(result.logos.first().logoUrl, QStringLiteral("https://img.example/o.png"));

    const RecordedRequest request = m_server.lastRequest();
    EXPECT_EQ(request.query.value(QStringLiteral("q")), QStringLiteral("openai"));
    EXPECT_EQ(request.query.value(QStringLiteral("format")), QStringLiteral("png"));
    EXPECT_EQ(request.query.value(QStringLiteral("size")), QStringLiteral("24"));
    EXPECT_EQ(request.headers.value(QStringLiteral("authorization")), QStringLiteral("Bearer: k-123"));

    // The box holds the body as the server sent it, not the parsed model written out again, so the
    // text is compared byte for byte. The fake clock stands still during the request, which makes
    // the exact timestamp predictable.
    const BoxValue::Map stored = box().get(kKey).toMap();
    EXPECT_EQ(stored.value(QStringLiteral("data")).toText(), QString::fromUtf8(kHits));
    EXPECT_EQ(stored.value(QStringLiteral("timestamp")).toInt(), nowMs());
}

// The age of the planted entry and whether the service must be asked because of it.
struct AgeCase {
    const char* name;
    std::chrono::milliseconds age;
    bool asksService;
};

class LogoFinderAgeTest : public LogoFinderServiceTest, public ::testing::WithParamInterface<AgeCase> {};

TEST_P(LogoFinderAgeTest, ServesFreshAnswersAndRenewsStaleOnes) {
    // The server answers with no logos while the planted entry holds one, so the size of the
    // result tells where it came from: 1 from the box, 0 from the server.
    m_server.on("GET", "/search", ScriptedReply::raw(200, "[]"));
    // The entry is dated back instead of moving the clock forward, so the current time is the same
    // before and after the search.
    store(kKey, BoxValue::fromInt(nowMs() - GetParam().age.count()),
          BoxValue::fromText(QString::fromUtf8(kHits)));
    const LogoFinderSearchResponseModel result = search(QStringLiteral("openai"));
    EXPECT_EQ(m_server.requests().size(), GetParam().asksService ? 1 : 0);
    EXPECT_EQ(result.logos.size(), GetParam().asksService ? 0 : 1);
    // A renewed entry carries the current time, while one served from the box keeps its old
    // timestamp, so reading does not extend its life.
    EXPECT_EQ(box().get(kKey).toMap().value(QStringLiteral("timestamp")).toInt() == nowMs(),
              GetParam().asksService);
}

// The limit itself belongs to the stale side: 23 h 59 min is still served, 24 h is asked again.
INSTANTIATE_TEST_SUITE_P(Rows, LogoFinderAgeTest,
                         ::testing::Values(AgeCase{"fresh_23h59", 23h + 59min, false},
                                           AgeCase{"exactly_24h_is_stale", 24h, true},
                                           AgeCase{"older", 48h, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A value planted under the key in a form that the service cannot use.
struct MalformedCase {
    const char* name;
    BoxValue stored;
};

class LogoFinderMalformedTest : public LogoFinderServiceTest,
                                public ::testing::WithParamInterface<MalformedCase> {};

// A value this code cannot read is a miss: the answer is fetched again and replaces it, instead of the
// query answering nothing for ever.
TEST_P(LogoFinderMalformedTest, FetchesAgainAndOverwrites) {
    m_server.on("GET", "/search", ScriptedReply::raw(200, kHits));
    box().put(kKey, GetParam().stored);
    EXPECT_EQ(search(QStringLiteral("openai")).logos.size(), 1);
    // One request means that the planted value was neither served nor allowed to stop the search.
    EXPECT_EQ(m_server.requests().size(), 1);
    EXPECT_EQ(box().get(kKey).toMap().value(QStringLiteral("data")).toText(), QString::fromUtf8(kHits));
}

// The rows go from a wrong type inside the map to a value that is no map. In "data_not_hits" the
// text is valid JSON, but an object where the hits form an array.
INSTANTIATE_TEST_SUITE_P(
    Rows, LogoFinderMalformedTest,
    ::testing::Values(
        MalformedCase{
            "timestamp_not_integer",
            BoxValue::fromMap({{QStringLiteral("timestamp"), BoxValue::fromText(QStringLiteral("x"))},
                               {QStringLiteral("data"), BoxValue::fromText(QStringLiteral("[]"))}})},
        MalformedCase{"data_not_text", BoxValue::fromMap({{QStringLiteral("timestamp"), BoxValue::fromInt(1)},
                                                          {QStringLiteral("data"), BoxValue::fromInt(3)}})},
        MalformedCase{
            "data_not_hits",
            BoxValue::fromMap({{QStringLiteral("timestamp"), BoxValue::fromInt(1'700'000'000'000)},
                               {QStringLiteral("data"), BoxValue::fromText(QStringLiteral("{}"))}})},
        MalformedCase{"not_a_map", BoxValue::fromText(QStringLiteral("junk"))}),
    [](const auto& info) { return std::string(info.param.name); });

// A server answer and whether the key must be in the box afterwards.
struct AnswerCase {
    const char* name;
    ScriptedReply reply;
    bool stored;
};

class LogoFinderAnswerTest : public LogoFinderServiceTest,
                             public ::testing::WithParamInterface<AnswerCase> {};

// The caller sees the same empty result in each row, so the box is what tells a true "nothing
// found" from a failure. An empty array is an answer and is kept; a failed one is not, so the next
// search asks again.
TEST_P(LogoFinderAnswerTest, GivesTheEmptyResultForBadAnswers) {
    m_server.on("GET", "/search", GetParam().reply);
    EXPECT_TRUE(search(QStringLiteral("openai")).logos.isEmpty());
    EXPECT_EQ(box().containsKey(kKey), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LogoFinderAnswerTest,
    ::testing::Values(
        AnswerCase{"empty_array_is_stored", ScriptedReply::raw(200, "[]"), true},
        AnswerCase{"object_instead_of_array", ScriptedReply::raw(200, R"({"logos":[]})"), false},
        AnswerCase{"hit_without_logo_url", ScriptedReply::raw(200, R"([{"name":"a","domain":"b"}])"), false},
        AnswerCase{"server_error", ScriptedReply::raw(500, "oops"), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogoFinderServiceTest, KeepsTheQueryAsGivenAndAsksNothingWithoutAKey) {
    m_server.on("GET", "/search", ScriptedReply::raw(200, "[]"));
    search(QStringLiteral("OpenAI"));
    search(QStringLiteral("openai"));
    // The query keeps its case in the key, so "OpenAI" and "openai" do not share an entry and each
    // costs a request.
    EXPECT_EQ(m_server.requests().size(), 2) << "two cases, two keys";

    // The server would answer this service too, so the unchanged request count shows that a
    // missing key stops the search before it is sent. Nothing is stored either, so the query is
    // asked properly once a key is there.
    LogoFinderService unconfigured(m_locator.get<Box>(),
                                   LogoFinderSettings{m_server.baseUrl().toString(), {}}, m_clock);
    EXPECT_TRUE(awaitTask(unconfigured.searchLogos(QStringLiteral("groq"))).logos.isEmpty());
    EXPECT_EQ(m_server.requests().size(), 2);
    EXPECT_FALSE(box().containsKey(QStringLiteral("logofinder_search_groq")));
}

TEST_F(LogoFinderServiceTest, AnAnswerAfterTheServiceAndItsClockAreGoneIsGivenButNotStored) {
    m_server.on("GET", "/search", ScriptedReply::raw(200, kHits));
    // A clock of its own, because the fixture's clock lives as long as the test and could not be
    // taken away.
    auto lentClock = std::make_unique<FakeClock>();
    auto ending = std::make_unique<LogoFinderService>(
        m_locator.get<Box>(), LogoFinderSettings{m_server.baseUrl().toString(), QStringLiteral("k-123")},
        *lentClock);
    // A QCoro task starts running when it is called, so the search is already under way when the
    // service is destroyed below.
    QCoro::Task<LogoFinderSearchResponseModel> searching = ending->searchLogos(QStringLiteral("openai"));
    // As a screen's test ends with its logo searches under way: the service and the clock it was lent go.
    ending.reset();
    // The clock goes after the service that borrowed it. From here on the running search may touch
    // neither.
    lentClock.reset();

    const LogoFinderSearchResponseModel result = awaitTask(std::move(searching));
    ASSERT_EQ(result.logos.size(), 1);
    EXPECT_EQ(result.logos.first().logoUrl, QStringLiteral("https://img.example/o.png"));
    // An entry needs a timestamp from the clock that is gone, so the answer reaches the caller and
    // the box stays as it was.
    EXPECT_FALSE(box().containsKey(kKey));
}

}  // namespace
