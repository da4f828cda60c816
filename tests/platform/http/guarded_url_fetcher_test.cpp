#include "platform/http/guarded_url_fetcher.h"

#include "platform/http/http_test_support.h"
#include "support/local_http_server.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

constexpr qint64 kTwoMegabytes = 2 * 1024 * 1024;

HttpResponse fetch(GuardedUrlFetcher& fetcher, const QString& address) {
    return QCoro::waitFor(fetcher.fetch(address));
}

class GuardedUrlFetcherTest : public ::testing::Test {
protected:
    QString address(const QString& path) const { return server.baseUrl().toString() + path; }

    LocalHttpServer server;
};

TEST_F(GuardedUrlFetcherTest, ReadsAPage) {
    server.on(QStringLiteral("GET"), QStringLiteral("/article"),
              ScriptedReply::text(QStringLiteral("<html><body>Hello</body></html>")));
    GuardedUrlFetcher fetcher;

    const HttpResponse response =
        fetch(fetcher, QStringLiteral("  ") + address(QStringLiteral("/article")) + u' ');

    ASSERT_TRUE(response.isOk());
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "<html><body>Hello</body></html>");
}

struct AddressCase {
    const char* name;
    const char* address;
    HttpErrorKind kind;
    const char* message;
};

class RefusedAddress : public GuardedUrlFetcherTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(RefusedAddress, IsRefusedWithAPlainReasonAndNothingIsFetched) {
    GuardedUrlFetcher fetcher;

    const HttpResponse response = fetch(fetcher, QString::fromUtf8(GetParam().address));

    ASSERT_EQ(kindOf(response), GetParam().kind);
    EXPECT_EQ(response.error->message, QString::fromUtf8(GetParam().message));
    EXPECT_EQ(response.status, 0);
    EXPECT_TRUE(response.body.isEmpty());
}

constexpr char kNotAWebAddress[] =
    "The link is not a complete web address; it needs http:// or https:// and a host.";

INSTANTIATE_TEST_SUITE_P(
    GuardedUrlFetcher, RefusedAddress,
    ::testing::Values(
        AddressCase{"file", "file:///etc/passwd", HttpErrorKind::refusedAddress,
                    "Only http:// and https:// links can be read; \"file:\" links are refused."},
        AddressCase{"file_in_capitals", "FILE:///etc/hostname", HttpErrorKind::refusedAddress,
                    "Only http:// and https:// links can be read; \"file:\" links are refused."},
        AddressCase{"ftp", "ftp://127.0.0.1/pub/readme", HttpErrorKind::refusedAddress,
                    "Only http:// and https:// links can be read; \"ftp:\" links are refused."},
        AddressCase{"data", "data:text/html,<h1>hi</h1>", HttpErrorKind::refusedAddress,
                    "Only http:// and https:// links can be read; \"data:\" links are refused."},
        AddressCase{"javascript", "javascript:alert(1)", HttpErrorKind::refusedAddress,
                    "Only http:// and https:// links can be read; \"javascript:\" links are refused."},
        AddressCase{"no_scheme", "example.com/page", HttpErrorKind::invalidAddress, kNotAWebAddress},
        AddressCase{"no_host", "https://", HttpErrorKind::invalidAddress, kNotAWebAddress},
        AddressCase{"plain_words", "not a link at all", HttpErrorKind::invalidAddress, kNotAWebAddress},
        AddressCase{"empty", "", HttpErrorKind::invalidAddress, kNotAWebAddress}),
    [](const auto& info) { return std::string(info.param.name); });

struct SizeCase {
    const char* name;
    ScriptedReply reply;
    bool fits;
};

class PageSize : public GuardedUrlFetcherTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(PageSize, AllowsTwoMegabytesAndNoMore) {
    server.on(QStringLiteral("GET"), QStringLiteral("/big"), GetParam().reply);
    GuardedUrlFetcher fetcher;

    const HttpResponse response = fetch(fetcher, address(QStringLiteral("/big")));

    if (GetParam().fits) {
        ASSERT_TRUE(response.isOk());
        EXPECT_EQ(response.body.size(), kTwoMegabytes);
    } else {
        ASSERT_EQ(kindOf(response), HttpErrorKind::tooLarge);
        EXPECT_EQ(response.error->message,
                  QStringLiteral("The page is larger than 2 MB, so it was not read."));
    }
}

ScriptedReply sized(qint64 bytes) {
    ScriptedReply reply;
    reply.contentType = "text/html";
    reply.body = QByteArray(bytes, 'a');
    return reply;
}

ScriptedReply chunkedPage(int chunks, qint64 chunkBytes) {
    ScriptedReply reply;
    reply.contentType = "text/html";
    reply.chunks = QList<QByteArray>(chunks, QByteArray(chunkBytes, 'a'));
    return reply;
}

INSTANTIATE_TEST_SUITE_P(GuardedUrlFetcher, PageSize,
                         ::testing::Values(SizeCase{"exactly_two_megabytes", sized(kTwoMegabytes), true},
                                           SizeCase{"one_byte_more", sized(kTwoMegabytes + 1), false},
                                           SizeCase{"chunked_without_length", chunkedPage(40, 64 * 1024),
                                                    false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GuardedUrlFetcherTest, APageThatTricklesPastTheTimeLimitIsGivenUp) {
    ScriptedReply trickle;
    trickle.chunks = QList<QByteArray>(200, "<p>");
    trickle.chunkInterval = 50ms;
    server.on(QStringLiteral("GET"), QStringLiteral("/slow"), trickle);
    UrlFetchLimits limits;
    limits.timeout = 500ms;
    GuardedUrlFetcher fetcher(limits);

    const HttpResponse response = fetch(fetcher, address(QStringLiteral("/slow")));

    ASSERT_EQ(kindOf(response), HttpErrorKind::timeout);
    EXPECT_EQ(response.error->message, QStringLiteral("The page did not load within 500 ms."));
    EXPECT_LT(response.elapsed, 10s);
}

TEST_F(GuardedUrlFetcherTest, TheDefaultLimitsAreTwoMegabytesAndFifteenSeconds) {
    const UrlFetchLimits limits;
    EXPECT_EQ(limits.maxBodyBytes, kTwoMegabytes);
    EXPECT_EQ(limits.timeout, 15s);
}

TEST_F(GuardedUrlFetcherTest, ARedirectToANonWebAddressIsNotFollowed) {
    for (const QString& target :
         {QStringLiteral("file:///etc/passwd"), QStringLiteral("ftp://127.0.0.1/x"),
          QStringLiteral("data:text/plain,secret"), QStringLiteral("gopher://127.0.0.1/")}) {
        server.on(QStringLiteral("GET"), QStringLiteral("/jump"), ScriptedReply::redirect(target));
        GuardedUrlFetcher fetcher;

        const HttpResponse response = fetch(fetcher, address(QStringLiteral("/jump")));

        ASSERT_EQ(kindOf(response), HttpErrorKind::refusedAddress) << target.toStdString();
        EXPECT_EQ(
            response.error->message,
            QStringLiteral("The link redirects to an address that is not http:// or https://, so it was not "
                           "followed."));
    }
}

TEST_F(GuardedUrlFetcherTest, FollowsRedirectsBetweenWebAddressesWithoutCookies) {
    LocalHttpServer other;
    ScriptedReply first = ScriptedReply::redirect(other.baseUrl().toString() + QStringLiteral("/final"));
    first.headers.insert("Set-Cookie", "tracking=abc; Path=/");
    server.on(QStringLiteral("GET"), QStringLiteral("/start"), first);
    ScriptedReply final = ScriptedReply::text(QStringLiteral("arrived"));
    final.headers.insert("Set-Cookie", "visit=1; Path=/");
    other.on(QStringLiteral("GET"), QStringLiteral("/final"), final);
    GuardedUrlFetcher fetcher;

    ASSERT_TRUE(fetch(fetcher, address(QStringLiteral("/start"))).isOk());
    const HttpResponse again = fetch(fetcher, address(QStringLiteral("/start")));

    ASSERT_TRUE(again.isOk());
    EXPECT_EQ(again.body, "arrived");
    for (const RecordedRequest& request : server.requests() + other.requests()) {
        EXPECT_FALSE(request.headers.contains(QStringLiteral("cookie"))) << request.path.toStdString();
    }
}

TEST_F(GuardedUrlFetcherTest, SendsNoCredentialsWrittenIntoTheLink) {
    ScriptedReply challenge = ScriptedReply::text(QStringLiteral("who are you"), 401);
    challenge.headers.insert("WWW-Authenticate", "Basic realm=\"pages\"");
    server.on(QStringLiteral("GET"), QStringLiteral("/private"), challenge);
    GuardedUrlFetcher fetcher;

    const HttpResponse response =
        fetch(fetcher, QStringLiteral("http://reader:s3cret@127.0.0.1:%1/private").arg(server.port()));

    EXPECT_EQ(response.status, 401);
    for (const RecordedRequest& request : server.requests()) {
        EXPECT_FALSE(request.headers.contains(QStringLiteral("authorization")));
    }
}

TEST_F(GuardedUrlFetcherTest, AFailingStatusComesBackWithItsStatus) {
    server.on(QStringLiteral("GET"), QStringLiteral("/gone"),
              ScriptedReply::text(QStringLiteral("missing"), 404));
    GuardedUrlFetcher fetcher;

    const HttpResponse response = fetch(fetcher, address(QStringLiteral("/gone")));

    ASSERT_EQ(kindOf(response), HttpErrorKind::httpStatus);
    EXPECT_EQ(response.status, 404);
}

}  // namespace
