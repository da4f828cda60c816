/*
 * Sends the logo search and hands back the answer's body as text, leaving its parsing to the
 * caller. searchRequest() builds the whole request, searchLogos() exchanges it through the shared
 * client, and the two factories set up a client with the base address that the relative target
 * "/search" needs.
 */
#include "data/datasources/logo_finder_remote_data_source_impl.h"

#include "platform/http/answer_limits.h"
#include "platform/http/http_client.h"

#include <QUrl>

namespace {

// Outside the coroutine: GCC 12 destroys the elements of a braced list in a coroutine frame twice.
HttpRequest searchRequest(const QString& authorization, const QString& query) {
    HttpRequest request = HttpRequest::get(QStringLiteral("/search"));
    request.query = {{QStringLiteral("q"), query},
                     {QStringLiteral("format"), QStringLiteral("png")},
                     {QStringLiteral("size"), QStringLiteral("24")}};
    request.headers.set("Authorization", authorization.toUtf8());
    // Caps the answer for this request alone; the client's options set no such cap here.
    request.maxBodyBytes = AnswerLimits::kLogoSearchBytes;
    return request;
}

}  // namespace

LogoFinderRemoteDataSourceImpl::LogoFinderRemoteDataSourceImpl(std::shared_ptr<HttpClient> client)
    : m_client(std::move(client)) {}

QCoro::Task<QString> LogoFinderRemoteDataSourceImpl::searchLogos(QString authorization, QString query,
                                                                 QString size) {
    Q_UNUSED(size);
    HttpRequest request = searchRequest(authorization, query);
    // The copy in the coroutine frame keeps the client alive while the call is suspended, even if
    // the data source is destroyed meanwhile.
    const std::shared_ptr<HttpClient> client = m_client;
    HttpResponse response = co_await client->send(std::move(request));
    if (response.error) {
        throw LogoFinderRequestError(*response.error);
    }
    co_return QString::fromUtf8(response.body);
}

std::shared_ptr<HttpClient> LogoFinderRemoteDataSourceImpl::makeClient(const QString& baseUrl) {
    // The unique_ptr converts to a shared_ptr, so both factories give equally configured clients.
    return makeOwnedClient(baseUrl);
}

std::unique_ptr<HttpClient> LogoFinderRemoteDataSourceImpl::makeOwnedClient(const QString& baseUrl) {
    HttpClientOptions options;
    options.baseUrl = QUrl(baseUrl);
    options.headers.set("Content-Type", "application/json");
    options.timeouts.connect = std::chrono::seconds(30);
    options.timeouts.receive = std::chrono::seconds(30);
    return std::make_unique<HttpClient>(std::move(options));
}
