#pragma once

#include "data/datasources/logo_finder_remote_data_source_impl.h"
#include "data/repositories/logo_finder_repository.h"

#include <memory>

/// Sends every search with "Bearer: " and the service key as its authorization.
class LogoFinderRepositoryImpl final : public LogoFinderRepository {
public:
    LogoFinderRepositoryImpl(std::shared_ptr<LogoFinderRemoteDataSourceImpl> remote, QString apiKey);

    QCoro::Task<QString> searchLogos(QString query) override;

private:
    std::shared_ptr<LogoFinderRemoteDataSourceImpl> m_remote;
    QString m_apiKey;
};
