#pragma once

#include "platform/http/http_response.h"

#include <QString>

#include <QCoroTask>

#include <chrono>
#include <memory>

class HttpClient;

/// What GuardedUrlFetcher allows one fetch.
struct UrlFetchLimits {
    qint64 maxBodyBytes = 2 * 1024 * 1024;
    std::chrono::milliseconds timeout{15'000};
    int maxRedirects = 5;
};

/// Reads a web page at an address a user typed, within limits: http and https only (also after
/// redirects), a capped body and time, no cookies and no credentials. Failures carry a plain message
/// meant for the user.
class GuardedUrlFetcher {
public:
    explicit GuardedUrlFetcher(UrlFetchLimits limits = {});
    ~GuardedUrlFetcher();
    GuardedUrlFetcher(const GuardedUrlFetcher&) = delete;
    GuardedUrlFetcher& operator=(const GuardedUrlFetcher&) = delete;

    /// The answer to one GET of `address`; never throws. Fails as invalidAddress when `address` is not an
    /// absolute address with a host, refusedAddress when it or a redirect is not http or https, tooLarge
    /// beyond the body limit, timeout beyond the time limit, and as HttpClient::send does otherwise (a
    /// status outside 200–299 included).
    QCoro::Task<HttpResponse> fetch(QString address);

private:
    UrlFetchLimits m_limits;
    std::unique_ptr<HttpClient> m_client;
};
