/*
 * Forwards a logo search to the remote data source, adding the authorization text and a fixed size
 * argument of "24" to the caller's query.
 */
#include "data/repositories/logo_finder_repository_impl.h"

LogoFinderRepositoryImpl::LogoFinderRepositoryImpl(std::shared_ptr<LogoFinderRemoteDataSourceImpl> remote,
                                                   QString apiKey)
    : m_remote(std::move(remote)), m_apiKey(std::move(apiKey)) {}

QCoro::Task<QString> LogoFinderRepositoryImpl::searchLogos(QString query) {
    // The coroutine's own shared pointer keeps the data source alive while the request is pending,
    // even if this repository is destroyed meanwhile.
    const std::shared_ptr<LogoFinderRemoteDataSourceImpl> remote = m_remote;
    const QString authorization = QStringLiteral("Bearer: ") + m_apiKey;
    const QString size = QStringLiteral("24");
    QString body = co_await remote->searchLogos(authorization, query, size);
    co_return body;
}
