#pragma once

#include "platform/http/answer_limits.h"
#include "platform/http/http_headers.h"
#include "platform/http/http_interceptor.h"
#include "platform/http/http_request.h"
#include "platform/http/http_response.h"
#include "platform/http/http_timeouts.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <memory>
#include <vector>

class QNetworkAccessManager;

struct HttpClientOptions {
    /// What relative request targets are joined to.
    QUrl baseUrl;
    /// Sent with every request unless the request sets the same field.
    HttpHeaders headers;
    /// Apply to every request unless the request sets its own; without a total limit from either, the
    /// exchange ends after AnswerLimits::kDefaultDeadline.
    HttpTimeouts timeouts;
    /// The largest answer body of a request that sets no limit of its own.
    qint64 maxBodyBytes = AnswerLimits::kDefaultBytes;
    /// A folder for the response cache (a QNetworkDiskCache); no cache when empty.
    QString cacheDirectory;
    qint64 cacheMaxBytes = 50 * 1024 * 1024;
    int maxRedirects = 10;
    /// Whether a redirect from https to plain http is followed.
    bool allowHttpsToHttpRedirect = false;
};

/// Sends HTTP requests over QNetworkAccessManager on the calling thread. Only http and https addresses
/// are requested. Cookies are neither stored nor sent. Redirects are followed by the client itself, to
/// http and https addresses only, and a redirect to another origin drops every credential-bearing header.
/// Interceptors see each request before it goes out and each outcome.
class HttpClient final : public QObject {
    Q_OBJECT

public:
    explicit HttpClient(HttpClientOptions options = {}, QObject* parent = nullptr);
    ~HttpClient() override;

    const HttpClientOptions& options() const { return m_options; }
    void addInterceptor(std::shared_ptr<HttpInterceptor> interceptor);

    /// The answer to `request`; never throws. Every failure (refused address, interceptor refusal, no
    /// connection, time-out, cancellation, a status outside 200–299, a body over the limit) comes back in
    /// HttpResponse::error. Destroying the client ends its pending requests as cancelled.
    QCoro::Task<HttpResponse> send(HttpRequest request);

    /// The absolute address `request` goes to, query included; invalid when the target cannot form one.
    QUrl resolve(const HttpRequest& request) const;

private:
    HttpClientOptions m_options;
    QNetworkAccessManager* m_network = nullptr;
    std::vector<std::shared_ptr<HttpInterceptor>> m_interceptors;
};
