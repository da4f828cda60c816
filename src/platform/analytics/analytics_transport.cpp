/*
 * Sends analytics bodies through an HttpClient that is created only for a configured endpoint, so
 * a null client marks a transport that sends nothing. post() counts a request as pending and hands
 * it to the send() coroutine, whose callback lowers the count and emits finished().
 */
#include "platform/analytics/analytics_transport.h"

#include "platform/http/bearer_auth_interceptor.h"
#include "platform/http/http_client.h"

#include <QPointer>

#include <QCoroTask>

#include <chrono>

namespace {

constexpr std::chrono::seconds kRequestTimeout{15};

QCoro::Task<> send(QPointer<AnalyticsTransport> transport, QPointer<HttpClient> client, QString path,
                   QJsonObject body, std::function<void(bool, QString)> done) {
    HttpRequest request = HttpRequest::postJson(path, body);
    request.timeouts.total = kRequestTimeout;
    const HttpResponse response = co_await client->send(std::move(request));
    // The callback holds a bare pointer to the transport, so if the transport was deleted during
    // the wait, the coroutine must end before calling it.
    if (!transport) {
        co_return;
    }
    done(response.isOk(), response.error ? response.error->message : QString());
}

}  // namespace

bool AnalyticsEndpoint::isConfigured() const {
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !apiKey.isEmpty();
}

AnalyticsTransport::AnalyticsTransport(AnalyticsEndpoint endpoint, QObject* parent) : QObject(parent) {
    if (!endpoint.isConfigured()) {
        return;
    }
    HttpClientOptions options;
    options.baseUrl = endpoint.url;
    m_client = new HttpClient(options, this);
    m_client->addInterceptor(std::make_shared<BearerAuthInterceptor>(
        endpoint.apiKey, QStringLiteral("no analytics key is configured"), endpoint.url));
}

AnalyticsTransport::~AnalyticsTransport() = default;

bool AnalyticsTransport::post(const QString& path, const QJsonObject& body) {
    if (m_client == nullptr) {
        return false;
    }
    ++m_pending;
    QPointer<AnalyticsTransport> self(this);
    send(self, m_client, path, body, [this, path](bool ok, const QString& failure) {
        // Lowered before the signal, so a slot that reads pendingCount() no longer counts this
        // request.
        --m_pending;
        Q_EMIT finished(path, ok, failure);
    });
    return true;
}
