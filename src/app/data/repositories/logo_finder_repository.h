#pragma once

#include <QCoroTask>
#include <QString>

/// Searches the company-logo service.
class LogoFinderRepository {
public:
    virtual ~LogoFinderRepository() = default;

    /// The service's answer body for `query`, unchanged; throws what the data source throws.
    virtual QCoro::Task<QString> searchLogos(QString query) = 0;
};
