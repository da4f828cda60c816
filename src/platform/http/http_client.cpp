/*
 * Sends an HTTP request and returns its outcome as a response, with failures carried inside it as
 * errors. send() settles the address, headers, time-outs and body limit, lets the interceptors
 * change or refuse the request, then awaits transfer(). That loop starts one network reply per
 * hop, waits for it through an HttpExchange, and either follows a redirect with adjusted method,
 * body and headers or returns. Both coroutines work on copies, so the client may be destroyed
 * during the wait. Interceptors are asked once, before the first hop, and observe the response
 * even when nothing was sent.
 */
#include "platform/http/http_client.h"

#include "platform/http/http_exchange.h"
#include "platform/http/http_format.h"
#include "platform/http/http_origin.h"
#include "platform/http/http_redaction.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <algorithm>
#include <chrono>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

// Nothing this client talks to needs cookies, and a stored cookie would reach every later request to its
// site.
class RefusingCookieJar final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

bool isWebScheme(const QString& scheme) {
    return scheme == u"http" || scheme == u"https";
}

// Other 3xx statuses, such as 304, are not followed and end as an httpStatus error.
bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Measured on the steady clock, so a change of the system time neither shortens nor extends a
// deadline.
std::chrono::milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// Whether the cache holds an answer for `url` that may be reused unchecked, fresh or not: not one the
// server asked to revalidate every time.
bool isReusable(QNetworkAccessManager& network, const QUrl& url) {
    QAbstractNetworkCache* cache = network.cache();
    if (!cache) {
        return false;
    }
    const QNetworkCacheMetaData stored = cache->metaData(url);
    // The metadata is invalid when the cache holds nothing for `url`.
    if (!stored.isValid() || !stored.saveToDisk()) {
        return false;
    }
    for (const auto& [name, value] : stored.rawHeaders()) {
        if (name.compare("Cache-Control", Qt::CaseInsensitive) == 0) {
            const QByteArray directives = value.toLower();
            // Searched as substrings of the lower-cased value, so "max-age=60, Must-Revalidate"
            // counts too.
            if (directives.contains("no-cache") || directives.contains("no-store") ||
                directives.contains("must-revalidate")) {
                return false;
            }
        }
    }
    return true;
}

QNetworkRequest networkRequest(const QUrl& url, const QByteArray& method, const HttpHeaders& headers,
                               HttpCachePolicy cache, bool stored) {
    QNetworkRequest request(url);
    // Redirects are left to transfer(), which checks the target and drops credentials before the
    // next hop.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Time-outs are HttpExchange's; Qt's own transfer time-out would cut long answers short.
    request.setTransferTimeout(0);
    switch (cache) {
        case HttpCachePolicy::networkOnly:
            request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
            break;
        case HttpCachePolicy::standard:
            request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
            break;
        case HttpCachePolicy::preferCache:
            // Qt's PreferCache still skips a stored answer it judges stale, and one without Cache-Control,
            // Expires or Last-Modified is stale at once; AlwaysCache takes it however old.
            request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                                 stored ? QNetworkRequest::AlwaysCache : QNetworkRequest::PreferCache);
            break;
    }
    // An answer read as it comes is held to the request's own limit in decoded bytes; Qt's check of the
    // compression ratio would instead cut it short as a seeming success.
    if (cache == HttpCachePolicy::networkOnly) {
        request.setDecompressedSafetyCheckThreshold(-1);
    }
    // A networkOnly answer is neither read from the cache nor left there for a later request.
    const bool mayStore = cache != HttpCachePolicy::networkOnly && (method == "GET" || method == "HEAD");
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, mayStore);
    QList<QByteArray> written;
    for (const auto& [name, value] : headers.entries()) {
        const QByteArray lower = name.toLower();
        // setRawHeader replaces an earlier value, so a name is set once, compared without regard
        // to case, with what headers.value() gives for it.
        if (!written.contains(lower)) {
            written.append(lower);
            request.setRawHeader(name, headers.value(name));
        }
    }
    return request;
}

// The body of a request that must not reach the server twice. QNetworkAccessManager resends a request
// whose connection closed before the answer came, rewinding its body first; this body cannot be rewound,
// so a POST that may have taken effect fails instead of taking effect again.
class OneShotRequestBody final : public QIODevice {
public:
    explicit OneShotRequestBody(QByteArray bytes) : m_bytes(std::move(bytes)) { open(QIODevice::ReadOnly); }

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    // QIODevice's own count covers bytes it has buffered but not yet handed out. With 100 bytes,
    // 60 of them read into the buffer and 10 of those consumed, this gives 40 + 50 = 90.
    qint64 bytesAvailable() const override {
        return m_bytes.size() - m_position + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        // Stops at the end of the body: with 10 bytes, 8 already read and 4096 asked for, the
        // count is 2, and 0 after that.
        const qint64 count = std::min(maxSize, qint64(m_bytes.size()) - m_position);
        std::copy_n(m_bytes.constData() + m_position, count, data);
        m_position += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_position = 0;
};

// RFC 9110's idempotent methods, which may be sent again when a connection fails.
bool isIdempotentMethod(const QByteArray& method) {
    return method == "GET" || method == "HEAD" || method == "PUT" || method == "DELETE" ||
           method == "OPTIONS" || method == "TRACE";
}

// Only a GET or HEAD made as such is served from and stored in the cache; a custom verb never is.
QNetworkReply* start(QNetworkAccessManager& network, QNetworkRequest request, const QByteArray& method,
                     const QByteArray& body) {
    // get() is called without a body here, so a GET that has one goes through sendCustomRequest
    // below.
    if (method == "GET" && body.isEmpty()) {
        return network.get(request);
    }
    if (method == "HEAD") {
        return network.head(request);
    }
    if (isIdempotentMethod(method)) {
        return network.sendCustomRequest(request, method, body);
    }
    // A sequential device has no size Qt could ask for, so the length is stated here; Qt needs it
    // to send the body unbuffered.
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    // With buffering on, Qt would keep a copy of the body that can be rewound, and the request
    // could be sent again after all.
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto* oneShot = new OneShotRequestBody(body);
    QNetworkReply* reply = network.sendCustomRequest(request, method, oneShot);
    // The reply reads from the device while uploading, so the device lives exactly as long as the
    // reply.
    oneShot->setParent(reply);
    return reply;
}

HttpResponse failureAt(const QUrl& url, HttpErrorKind kind, const QString& message) {
    HttpResponse response = HttpResponse::failure(kind, message);
    response.url = url;
    return response;
}

// The round trips of one request: the first, then one per redirect followed. Runs without the client,
// which may be destroyed meanwhile; its network manager is watched instead.
QCoro::Task<HttpResponse> transfer(QPointer<QNetworkAccessManager> network, HttpRequest request, QUrl url,
                                   HttpClientOptions options) {
    const Clock::time_point started = Clock::now();
    QByteArray method = request.method;
    QByteArray body = request.body;
    HttpHeaders headers = request.headers;
    for (int redirects = 0;; ++redirects) {
        HttpTimeouts timeouts = request.timeouts;
        if (request.timeouts.total) {
            // The total covers all hops together: with 10 s allowed and 4 s spent, the next
            // exchange gets 6 s.
            const auto left = *request.timeouts.total - since(started);
            if (left <= std::chrono::milliseconds::zero()) {
                co_return failureAt(
                    url, HttpErrorKind::timeout,
                    QStringLiteral("The request to %1 did not finish within %2")
                        .arg(HttpFormat::host(url), HttpFormat::duration(*request.timeouts.total)));
            }
            timeouts.total = left;
        }
        // Checked on each round, since the client and its manager may have been destroyed during
        // the previous exchange.
        if (!network) {
            co_return failureAt(url, HttpErrorKind::cancelled,
                                QStringLiteral("The HTTP client was closed before the answer arrived"));
        }
        QNetworkReply* reply = start(
            *network,
            networkRequest(url, method, headers, request.cache, method == "GET" && isReusable(*network, url)),
            method, body);
        auto exchange = std::make_unique<HttpExchange>(
            reply, timeouts, request.maxBodyBytes, request.cancelToken, HttpFormat::host(url),
            !body.isEmpty(), request.cache == HttpCachePolicy::networkOnly);
        co_await exchange->settled();
        // Taken out before reset() destroys the exchange, which is finished before another hop
        // starts.
        HttpExchange::Result result = exchange->result();
        exchange.reset();

        if (result.failure) {
            HttpResponse response;
            response.url = url;
            response.error = result.failure;
            co_return response;
        }
        // A redirect status without a Location names no target, so it falls through and is
        // returned as an httpStatus error.
        const QByteArray location = result.headers.value("Location");
        if (request.followRedirects && isRedirect(result.status) && !location.isEmpty()) {
            // Location may be relative: "../b" against the path /a/c/d leads to /a/b.
            const QUrl target = url.resolved(QUrl(QString::fromUtf8(location)));
            // `redirects` counts those already followed, so with a maximum of 5 the sixth redirect
            // answer fails, and a maximum of 0 refuses the first.
            if (redirects >= options.maxRedirects) {
                co_return failureAt(url, HttpErrorKind::tooManyRedirects,
                                    QStringLiteral("%1 redirected more than %2 times")
                                        .arg(HttpFormat::host(url))
                                        .arg(options.maxRedirects));
            }
            if (!target.isValid() || target.host().isEmpty() || !isWebScheme(target.scheme())) {
                const QString scheme = target.scheme().isEmpty()
                                           ? QStringLiteral("an invalid")
                                           : QStringLiteral("a \"%1:\"").arg(target.scheme());
                co_return failureAt(
                    url, HttpErrorKind::refusedAddress,
                    QStringLiteral("%1 redirected to %2 address, which is not followed; only http "
                                   "and https addresses are")
                        .arg(HttpFormat::host(url), scheme));
            }
            // Only the step down from https needs the option; http to https is followed without
            // it.
            if (url.scheme() == u"https" && target.scheme() == u"http" && !options.allowHttpsToHttpRedirect) {
                co_return failureAt(
                    url, HttpErrorKind::refusedAddress,
                    QStringLiteral("%1 redirected from https to plain http, which is not followed")
                        .arg(HttpFormat::host(url)));
            }
            // The stripped headers replace the old ones for the rest of the loop, so credentials
            // stay off even when a later redirect leads back to the first origin.
            if (!isSameOrigin(url, target)) {
                headers = HttpRedaction::withoutCredentials(headers);
            }
            // As browsers do: 303 always, and 301/302 after a POST, continue as a GET without the body.
            if ((result.status == 303 && method != "HEAD") ||
                ((result.status == 301 || result.status == 302) && method == "POST")) {
                // The other cases, such as 307, 308 or a 302 after a PUT, repeat the same method
                // and body at the target.
                method = "GET";
                body.clear();
                // Both describe the body that has just been dropped.
                headers.remove("Content-Type");
                headers.remove("Content-Length");
            }
            url = target;
            continue;
        }

        HttpResponse response;
        response.status = result.status;
        response.headers = result.headers;
        response.body = result.body;
        response.url = url;
        response.fromCache = result.fromCache;
        // The response keeps its status, headers and body beside the error, so a caller can still
        // read what the server said.
        if (result.status < 200 || result.status > 299) {
            QString message =
                QStringLiteral("%1 answered with status %2").arg(HttpFormat::host(url)).arg(result.status);
            // HTTP/2 has no reason phrase, so the text may end at the status number.
            if (!result.reasonPhrase.isEmpty()) {
                message += QStringLiteral(" (%1)").arg(QString::fromLatin1(result.reasonPhrase));
            }
            response.error = HttpError{HttpErrorKind::httpStatus, result.status, message, result.body};
        }
        co_return response;
    }
}

}  // namespace

HttpClient::HttpClient(HttpClientOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_network(new QNetworkAccessManager(this)) {
    HttpExchange::wakeRemainingCallersAtTheEnd();
    // The jar and the cache are children of the manager, and the manager is a child of the client,
    // so all of them go with it.
    m_network->setCookieJar(new RefusingCookieJar(m_network));
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // Without a directory there is no cache, isReusable() answers false, and requests go to the
    // network whatever their policy.
    if (!m_options.cacheDirectory.isEmpty()) {
        auto* cache = new QNetworkDiskCache(m_network);
        cache->setCacheDirectory(m_options.cacheDirectory);
        cache->setMaximumCacheSize(m_options.cacheMaxBytes);
        m_network->setCache(cache);
    }
}

// The manager is deleted as a child of this object, which clears the QPointer that transfer()
// checks before each hop.
HttpClient::~HttpClient() = default;

// Interceptors are asked in the order they were added. A send() already running keeps its own copy
// of the list and does not see the new one.
void HttpClient::addInterceptor(std::shared_ptr<HttpInterceptor> interceptor) {
    m_interceptors.push_back(std::move(interceptor));
}

// A relative target is appended to the base address, not resolved by the URL rules: a base ending
// in /v1/ and the target "/models" give /v1/models, where the usual rules would drop /v1. An
// absolute target ignores the base.
QUrl HttpClient::resolve(const HttpRequest& request) const {
    QUrl url(request.target);
    if (url.isRelative()) {
        if (m_options.baseUrl.isEmpty()) {
            // The empty URL makes send() fail with invalidAddress.
            return {};
        }
        QString base = m_options.baseUrl.toString(QUrl::FullyEncoded);
        while (base.endsWith(u'/')) {
            base.chop(1);
        }
        QStringView path(request.target);
        while (path.startsWith(u'/')) {
            path = path.mid(1);
        }
        url = QUrl(path.isEmpty() ? base : base + u'/' + path.toString());
    }
    if (!request.query.isEmpty()) {
        // Starts from the query already in the address, so the request's items are added after it.
        QUrlQuery query(url);
        for (const auto& [name, value] : request.query) {
            // Encoded beforehand because QUrlQuery takes '%' sequences as already encoded and
            // leaves '+' as it is, which many servers read as a space. The value "a+b&c" goes out
            // as a%2Bb%26c.
            query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(name)),
                               QString::fromLatin1(QUrl::toPercentEncoding(value)));
        }
        url.setQuery(query);
    }
    return url;
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request) {
    const Clock::time_point started = Clock::now();
    // Copied: the client may be destroyed while the request runs, and the interceptors still see the end.
    const auto interceptors = m_interceptors;
    const HttpClientOptions options = m_options;
    const QUrl url = resolve(request);
    HttpHeaders headers = options.headers;
    headers.merge(request.headers);
    // Put back before the interceptors run, so they see the merged headers and a header they set
    // is the one sent.
    request.headers = headers;
    request.timeouts = request.timeouts.over(options.timeouts);
    // Applies when neither the request nor the client sets a total, so transfer() has a deadline
    // to count down from.
    if (!request.timeouts.total) {
        request.timeouts.total = AnswerLimits::kDefaultDeadline;
    }
    if (!request.maxBodyBytes) {
        request.maxBodyBytes = options.maxBodyBytes;
    }

    // An outcome decided without the network. Once it is set, the remaining checks and the
    // transfer are skipped.
    std::optional<HttpResponse> early;
    // Tested before the missing host: a mailto: address has no host either, and would otherwise be
    // reported as incomplete instead of refused.
    if (url.isValid() && !url.isRelative() && !isWebScheme(url.scheme())) {
        early = failureAt(
            url, HttpErrorKind::refusedAddress,
            QStringLiteral("Only http and https addresses are requested, not \"%1:\"").arg(url.scheme()));
    } else if (!url.isValid() || url.isRelative() || url.host().isEmpty()) {
        early = failureAt(url, HttpErrorKind::invalidAddress,
                          QStringLiteral("The address is not a complete web address"));
    }
    for (const auto& interceptor : interceptors) {
        if (early) {
            break;
        }
        // The first refusal ends the loop, so later interceptors are not asked.
        if (std::optional<HttpError> refusal = interceptor->intercept(request, url)) {
            early = failureAt(url, refusal->kind, refusal->message);
        }
    }
    // A token cancelled before this point ends the request without starting a reply, but an error
    // found above takes precedence.
    if (!early && request.cancelToken.isCancelled()) {
        early = failureAt(url, HttpErrorKind::cancelled, QStringLiteral("The request was cancelled"));
    }

    HttpResponse response;
    if (early) {
        response = *early;
    } else {
        HttpResponse transferred =
            co_await transfer(QPointer<QNetworkAccessManager>(m_network), request, url, options);
        response = std::move(transferred);
    }
    // Counts from the start of send(), so it includes the interceptors and all redirects.
    response.elapsed = since(started);
    // Reaches all interceptors, also those not asked because an earlier one refused. `url` is the
    // address first requested; response.url tells where the redirects ended.
    for (const auto& interceptor : interceptors) {
        interceptor->observe(request, url, response);
    }
    co_return response;
}
