/*
 * Fetches one page through an HttpClient of its own and rewords common failures for the user. The
 * limits take effect in two places: the redirect count and total time become client options at
 * construction, while the body cap is set on the request in fetch().
 */
#include "platform/http/guarded_url_fetcher.h"

#include "platform/http/http_client.h"
#include "platform/http/http_format.h"

#include <QUrl>

namespace {

HttpClientOptions clientOptions(const UrlFetchLimits& limits) {
    HttpClientOptions options;
    options.maxRedirects = limits.maxRedirects;
    // Nothing secret travels with these requests, so a page moving to plain http may be followed.
    options.allowHttpsToHttpRedirect = true;
    options.timeouts.total = limits.timeout;
    return options;
}

// `url` is the address as typed, not a redirect's target, so its scheme tells the two refusals
// apart: an ftp: link is named in the message, while an http or https link was refused at a
// redirect.
QString userMessage(const HttpError& error, const QUrl& url, const UrlFetchLimits& limits) {
    switch (error.kind) {
        case HttpErrorKind::invalidAddress:
            return QStringLiteral(
                "The link is not a complete web address; it needs http:// or https:// and a host.");
        case HttpErrorKind::refusedAddress:
            if (!url.isEmpty() && url.scheme() != u"http" && url.scheme() != u"https") {
                return QStringLiteral(
                           "Only http:// and https:// links can be read; \"%1:\" links are refused.")
                    .arg(url.scheme());
            }
            return QStringLiteral(
                "The link redirects to an address that is not http:// or https://, so it was "
                "not followed.");
        case HttpErrorKind::tooLarge:
            return QStringLiteral("The page is larger than %1, so it was not read.")
                .arg(HttpFormat::size(limits.maxBodyBytes));
        case HttpErrorKind::timeout:
            return QStringLiteral("The page did not load within %1.")
                .arg(HttpFormat::duration(limits.timeout));
        case HttpErrorKind::tooManyRedirects:
            return QStringLiteral("The link redirects more than %1 times, so it was not followed.")
                .arg(limits.maxRedirects);
        // Other kinds, such as httpStatus, keep the client's own message.
        default:
            break;
    }
    return error.message;
}

}  // namespace

GuardedUrlFetcher::GuardedUrlFetcher(UrlFetchLimits limits)
    : m_limits(limits), m_client(std::make_unique<HttpClient>(clientOptions(limits))) {}

GuardedUrlFetcher::~GuardedUrlFetcher() = default;

QCoro::Task<HttpResponse> GuardedUrlFetcher::fetch(QString address) {
    // Copied so that nothing after the co_await reads a member; the fetcher may be gone by then.
    const UrlFetchLimits limits = m_limits;
    QUrl url(address.trimmed());
    // A user name and password written into the link would go out as credentials.
    url.setUserInfo(QString());
    // Text without a scheme becomes an empty target, which the client reports as invalidAddress
    // because these options set no base URL.
    HttpRequest request = HttpRequest::get(url.isRelative() ? QString() : url.toString(QUrl::FullyEncoded));
    request.maxBodyBytes = limits.maxBodyBytes;
    HttpResponse response = co_await m_client->send(request);
    if (response.error) {
        response.error->message = userMessage(*response.error, url, limits);
    }
    co_return response;
}
