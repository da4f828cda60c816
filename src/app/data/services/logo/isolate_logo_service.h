#pragma once

#include "core/helpers/pending_result.h"
#include "data/models/logo_finder_search_response_model.h"

#include "core/services/performance/performance_monitor.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

class LogoCacheManager;
class LogoIsolateManager;

/// The one entry of the remote logo search: answers from the logo cache when it can, merges searches
/// for the same text that are in flight into one, and otherwise has the search worker ask the service,
/// caching results with hits. UI thread only.
class IsolateLogoService final : public QObject {
    Q_OBJECT

public:
    IsolateLogoService(std::shared_ptr<LogoCacheManager> cache, std::shared_ptr<LogoIsolateManager> manager,
                       PerformanceMonitor& monitor, QObject* parent = nullptr);

    /// The hits for `query` (case kept). Never fails before dispose(): a failed search gives the cached
    /// result or the empty one. After dispose() throws StateError ("IsolateLogoService has been disposed").
    QCoro::Task<LogoFinderSearchResponseModel> searchLogos(QString query);
    void dispose();

private:
    using Pending = PendingResult<LogoFinderSearchResponseModel>;

    QCoro::Task<LogoFinderSearchResponseModel> searchSteps(QString query);
    QCoro::Task<LogoFinderSearchResponseModel> networkFetch(QString query);
    QCoro::Task<> runFetch(QString query, std::shared_ptr<Pending> pending);
    QCoro::Task<LogoFinderSearchResponseModel> request(QString query);
    void recordEvent(const QString& name, const QVariantMap& metadata, bool success = true);

    std::shared_ptr<LogoCacheManager> m_cache;
    std::shared_ptr<LogoIsolateManager> m_manager;
    PerformanceMonitor& m_monitor;
    bool m_disposed = false;
    QHash<QString, std::shared_ptr<Pending>> m_inFlight;
};
