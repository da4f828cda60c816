#pragma once

#include "platform/http/http_error.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <stdexcept>

class HttpClient;

/// A failed call to the logo search service, with the HTTP client's error.
class LogoFinderRequestError : public std::runtime_error {
public:
    explicit LogoFinderRequestError(HttpError error)
        : std::runtime_error(error.message.toStdString()), m_error(std::move(error)) {}

    const HttpError& error() const { return m_error; }

private:
    HttpError m_error;
};

/// The logo search service's one call over an HTTP client whose base address is the service's.
class LogoFinderRemoteDataSourceImpl {
public:
    explicit LogoFinderRemoteDataSourceImpl(std::shared_ptr<HttpClient> client);

    /// The body text of GET /search?q=<query>&format=png&size=24 with `authorization` as the
    /// Authorization header. Throws LogoFinderRequestError on a transport failure, a time-out or a status
    /// outside 200–299. The size sent is always "24", whatever `size` says.
    QCoro::Task<QString> searchLogos(QString authorization, QString query, QString size);

    /// An HTTP client as the service expects: 30 s to connect and to receive, JSON content type.
    static std::shared_ptr<HttpClient> makeClient(const QString& baseUrl);
    static std::unique_ptr<HttpClient> makeOwnedClient(const QString& baseUrl);

private:
    std::shared_ptr<HttpClient> m_client;
};
