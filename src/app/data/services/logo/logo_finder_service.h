#pragma once

#include "data/models/logo_finder_search_response_model.h"
#include "data/repositories/logo_finder_repository.h"

#include "platform/time/clock.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>

class Box;

/// What LogoFinderService needs of the deployment: the search service's address and key.
struct LogoFinderSettings {
    QString baseUrl;
    QString apiKey;

    bool isConfigured() const { return !baseUrl.isEmpty() && !apiKey.isEmpty(); }
    /// From AppConfig::current().
    static LogoFinderSettings fromConfig();
};

/// A direct client of the logo search service that keeps each answer 24 hours in the common box under
/// "logofinder_search_" + the query.
class LogoFinderService {
public:
    static constexpr std::chrono::hours kMaxAge{24};
    static constexpr char kKeyPrefix[] = "logofinder_search_";

    LogoFinderService(std::shared_ptr<Box> box,
                      LogoFinderSettings settings = LogoFinderSettings::fromConfig(),
                      Clock& clock = Clock::system());
    /// With a repository of the caller's, for tests.
    LogoFinderService(std::shared_ptr<Box> box, std::shared_ptr<LogoFinderRepository> repository,
                      Clock& clock = Clock::system());

    /// The hits for `query`: from the box when an answer younger than 24 h is stored there, else from the
    /// service (stored then). Never throws: every failure, and a deployment without a key, gives the empty
    /// result and stores nothing. A stored value that cannot be read is fetched again and replaced. An
    /// answer that arrives after the service was destroyed is returned without being stored.
    QCoro::Task<LogoFinderSearchResponseModel> searchLogos(QString query);

private:
    std::shared_ptr<Box> m_box;
    std::shared_ptr<LogoFinderRepository> m_repository;
    Clock& m_clock;
    /// Expires with the service, so a search still under way knows the clock may be gone.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};
