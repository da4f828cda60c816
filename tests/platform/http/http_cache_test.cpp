#include "platform/http/http_client.h"

#include "platform/http/http_test_support.h"
#include "support/local_http_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class HttpCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScriptedReply cacheable = ScriptedReply::json(QJsonObject{{QStringLiteral("data"), QJsonArray{}}});
        cacheable.headers.insert("Cache-Control", "max-age=3600");
        server.on(QStringLiteral("GET"), QStringLiteral("/models"), cacheable);
        server.on(QStringLiteral("POST"), QStringLiteral("/models"), cacheable);
    }

    HttpClientOptions options() const {
        HttpClientOptions options;
        options.baseUrl = server.baseUrl();
        options.cacheDirectory = folder.path();
        options.timeouts.total = 30s;
        return options;
    }

    HttpRequest get(HttpCachePolicy policy) const {
        HttpRequest request = HttpRequest::get(QStringLiteral("/models"));
        request.cache = policy;
        return request;
    }

    QTemporaryDir folder;
    LocalHttpServer server;
};

TEST_F(HttpCacheTest, StandardPolicyReusesAFreshAnswer) {
    HttpClient client(options());

    const HttpResponse first = sendAndWait(client, get(HttpCachePolicy::standard));
    const HttpResponse second = sendAndWait(client, get(HttpCachePolicy::standard));

    EXPECT_FALSE(first.fromCache);
    EXPECT_TRUE(second.fromCache);
    EXPECT_EQ(second.body, first.body);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(HttpCacheTest, TheCacheOutlivesItsClient) {
    sendAndWait(*std::make_unique<HttpClient>(options()), get(HttpCachePolicy::standard));
    HttpClient later(options());

    EXPECT_TRUE(sendAndWait(later, get(HttpCachePolicy::preferCache)).fromCache);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(HttpCacheTest, NetworkOnlyNeitherReadsNorStores) {
    HttpClient client(options());

    sendAndWait(client, get(HttpCachePolicy::networkOnly));
    EXPECT_FALSE(sendAndWait(client, get(HttpCachePolicy::standard)).fromCache) << "nothing was stored";
    EXPECT_FALSE(sendAndWait(client, get(HttpCachePolicy::networkOnly)).fromCache) << "stored, but not read";
    EXPECT_EQ(server.requests().size(), 3);
}

TEST_F(HttpCacheTest, PreferCacheReusesAnAnswerWithoutCachingHeaders) {
    server.on(QStringLiteral("GET"), QStringLiteral("/logo.png"), ScriptedReply::text(QStringLiteral("png")));
    HttpClient client(options());
    HttpRequest request = HttpRequest::get(QStringLiteral("/logo.png"));
    request.cache = HttpCachePolicy::preferCache;

    EXPECT_FALSE(sendAndWait(client, request).fromCache);
    const HttpResponse second = sendAndWait(client, request);

    EXPECT_TRUE(second.fromCache);
    EXPECT_EQ(second.body, QByteArray("png"));
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(HttpCacheTest, PreferCacheAsksAgainWhenTheServerWantsEveryUseChecked) {
    ScriptedReply checked = ScriptedReply::text(QStringLiteral("fresh"));
    checked.headers.insert("Cache-Control", "no-cache");
    server.on(QStringLiteral("GET"), QStringLiteral("/feed"), checked);
    HttpClient client(options());
    HttpRequest request = HttpRequest::get(QStringLiteral("/feed"));
    request.cache = HttpCachePolicy::preferCache;

    sendAndWait(client, request);
    sendAndWait(client, request);

    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(HttpCacheTest, APostIsNeverStored) {
    HttpClient client(options());
    HttpRequest post = HttpRequest::postJson(QStringLiteral("/models"), {});
    post.cache = HttpCachePolicy::standard;

    sendAndWait(client, post);
    sendAndWait(client, post);

    EXPECT_EQ(server.requests().size(), 2);
}

}  // namespace
