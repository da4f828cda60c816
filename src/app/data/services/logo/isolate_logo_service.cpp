/*
 * Answers a logo search from a request already running, the cache or the worker, in that order,
 * and falls back to the cache or an empty result on failure. searchLogos times searchSteps, which
 * calls networkFetch on a miss; that registers a Pending in m_inFlight, and runFetch settles it
 * once request is done. Callers wait on the Pending and not on the fetch itself, so several
 * searches for one text share one request. The service may be destroyed during a wait, so the
 * coroutines check a QPointer before touching members again.
 */
#include "data/services/logo/isolate_logo_service.h"

#include "data/services/logo/logo_cache_manager.h"
#include "data/services/logo/logo_isolate_manager.h"
#include "data/services/logo/logo_log.h"
#include "data/services/logo/timeout_exception.h"

#include "core/exceptions/general_exception.h"
#include "core/exceptions/state_error.h"
#include "core/helpers/exception_text.h"

#include <QPointer>

namespace {

// Maps are built outside the coroutines: GCC 12 destroys the elements of a braced list in a coroutine
// frame twice.
QVariantMap queryMetadata(const QString& query, const QString& key, const QVariant& value) {
    return {{QStringLiteral("query"), query}, {key, value}};
}

}  // namespace

IsolateLogoService::IsolateLogoService(std::shared_ptr<LogoCacheManager> cache,
                                       std::shared_ptr<LogoIsolateManager> manager,
                                       PerformanceMonitor& monitor, QObject* parent)
    : QObject(parent), m_cache(std::move(cache)), m_manager(std::move(manager)), m_monitor(monitor) {}

void IsolateLogoService::recordEvent(const QString& name, const QVariantMap& metadata, bool success) {
    m_monitor.recordMetric(name, {}, metadata, success);
}

QCoro::Task<LogoFinderSearchResponseModel> IsolateLogoService::searchLogos(QString query) {
    if (m_disposed) {
        // Thrown inside a coroutine, this reaches the caller when the task is awaited, not at the
        // call.
        throw StateError(QStringLiteral("IsolateLogoService has been disposed"));
    }
    // An empty text returns before any metric, cache or worker is involved.
    if (query.isEmpty()) {
        co_return LogoFinderSearchResponseModel{};
    }
    // Named values: GCC 12 mishandles temporaries of a co_await expression in a coroutine frame.
    const QString operation = QStringLiteral("isolate_logo_service_search");
    const QVariantMap metadata = queryMetadata(query, QStringLiteral("cache_size"), m_cache->totalSize());
    std::function<QCoro::Task<LogoFinderSearchResponseModel>()> action = [this, query] {
        return searchSteps(query);
    };
    LogoFinderSearchResponseModel result =
        co_await m_monitor.recordTimedOperation<LogoFinderSearchResponseModel>(operation, action, metadata);
    co_return result;
}

QCoro::Task<LogoFinderSearchResponseModel> IsolateLogoService::searchSteps(QString query) {
    // After a co_await this may be gone: self tells whether it is, and the local cache pointer
    // stays valid either way.
    QPointer<IsolateLogoService> self(this);
    const std::shared_ptr<LogoCacheManager> cache = m_cache;
    std::exception_ptr failure;
    try {
        // Joining a running request comes before the cache lookup. If that request fails, the
        // error is rethrown here, and each waiting search goes through its own fallback below.
        if (const auto ongoing = m_inFlight.value(query)) {
            LogoLog::debug(QStringLiteral("Returning ongoing request for query: ") + query);
            LogoFinderSearchResponseModel shared = co_await Pending::wait(ongoing);
            co_return shared;
        }
        const QVariantMap metadata = queryMetadata(query, QStringLiteral("cache_size"), cache->totalSize());
        if (const auto cached = cache->getCachedLogo(query)) {
            LogoLog::debug(QStringLiteral("Returning fresh cached logo for query: ") + query);
            recordEvent(QStringLiteral("logo_cache_hit_fresh"), metadata);
            co_return *cached;
        }
        LogoLog::debug(QStringLiteral("Fetching logo from network for query: ") + query);
        recordEvent(QStringLiteral("logo_cache_miss"), metadata);
        LogoFinderSearchResponseModel fetched = co_await networkFetch(query);
        co_return fetched;
    } catch (...) {
        failure = std::current_exception();
    }
    const QString error = exceptionText(failure);
    LogoLog::debug(QStringLiteral("Error in searchLogos for query %1: %2").arg(query, error));
    // Without the service recordEvent cannot be called, so the search ends with an empty result.
    if (!self) {
        co_return LogoFinderSearchResponseModel{};
    }
    // A search that joined a running request has not looked in the cache yet; for the others, an
    // entry may have been stored since their first look.
    if (const auto cached = cache->getCachedLogo(query)) {
        LogoLog::debug(QStringLiteral("Returning cached fallback for query: ") + query);
        recordEvent(QStringLiteral("logo_fallback_to_cache"),
                    queryMetadata(query, QStringLiteral("error"), error));
        co_return *cached;
    }
    recordEvent(QStringLiteral("logo_search_total_failure"),
                queryMetadata(query, QStringLiteral("error"), error), false);
    co_return LogoFinderSearchResponseModel{};
}

QCoro::Task<LogoFinderSearchResponseModel> IsolateLogoService::networkFetch(QString query) {
    std::shared_ptr<Pending> pending = m_inFlight.value(query);
    if (!pending) {
        pending = std::make_shared<Pending>();
        // The entry must be in the map before runFetch starts, because the coroutine runs at once
        // up to its first suspension. If it finished there, its removal would come before a later
        // insert, and a settled request would stay registered.
        m_inFlight.insert(query, pending);
        runFetch(query, pending);
    }
    LogoFinderSearchResponseModel result = co_await Pending::wait(pending);
    co_return result;
}

QCoro::Task<> IsolateLogoService::runFetch(QString query, std::shared_ptr<Pending> pending) {
    QPointer<IsolateLogoService> self(this);
    const std::shared_ptr<LogoCacheManager> cache = m_cache;
    std::exception_ptr failure;
    LogoFinderSearchResponseModel result;
    try {
        result = co_await request(query);
        // Results without logos are not cached, so the next search for the same text asks the
        // worker again. Nothing is stored once the service is gone.
        if (self && !result.logos.isEmpty()) {
            cache->cacheLogo(query, result);
            LogoLog::debug(QStringLiteral("Cached logo result for query: ") + query);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The entry is removed before the Pending is settled, so a search started by a resumed waiter
    // does not join a finished request. The comparison leaves the map alone when dispose() has
    // cleared it or another request holds the key.
    if (self && m_inFlight.value(query) == pending) {
        m_inFlight.remove(query);
    }
    // Both outcomes settle the Pending; without that, the waiting searches would never resume.
    if (failure) {
        LogoLog::debug(
            QStringLiteral("Network request failed for query %1: %2").arg(query, exceptionText(failure)));
        pending->reject(failure);
    } else {
        pending->resolve(result);
    }
}

QCoro::Task<LogoFinderSearchResponseModel> IsolateLogoService::request(QString query) {
    // The local copy keeps the manager alive across both awaits, so no member is needed after a
    // suspension.
    const std::shared_ptr<LogoIsolateManager> manager = m_manager;
    try {
        co_await manager->initialize();
        LogoFinderSearchResponseModel result = co_await manager->executeLogoSearch(query);
        LogoLog::debug(QStringLiteral("Successfully fetched logo from isolate for query: ") + query);
        co_return result;
    } catch (const StateError& error) {
        const QString text = QString::fromUtf8(error.what());
        // Missing keys count as an empty result, not a failure, so searchSteps records no failure
        // and runFetch caches nothing. The case is recognised by its message text, so rewording
        // that message where it is thrown would turn it into an error.
        if (text.contains(QLatin1String("LogoFinder API keys not configured"))) {
            LogoLog::debug(QStringLiteral("LogoFinder API keys not configured for query: ") + query);
            co_return LogoFinderSearchResponseModel{};
        }
        LogoLog::debug(QStringLiteral("Isolate state error for query %1: %2").arg(query, text));
        throw GeneralException(QStringLiteral("Isolate manager error for query: ") + query);
    } catch (const TimeoutException& error) {
        // Timeouts and other errors become GeneralException with the query in the text;
        // searchSteps records that text as the error in its metrics.
        LogoLog::debug(QStringLiteral("Isolate request timed out for query %1: %2")
                           .arg(query, QString::fromUtf8(error.what())));
        throw GeneralException(QStringLiteral("Logo search timed out for query: ") + query);
    } catch (...) {
        const QString text = exceptionText(std::current_exception());
        LogoLog::debug(QStringLiteral("Isolate request failed for query %1: %2").arg(query, text));
        throw GeneralException(QStringLiteral("Network error for query: ") + query + QStringLiteral(" - ") +
                               text);
    }
}

void IsolateLogoService::dispose() {
    if (m_disposed) {
        return;
    }
    LogoLog::debug(QStringLiteral("Disposing IsolateLogoService"));
    m_disposed = true;
    // Clearing the map does not strand waiters: runFetch holds its own pointer to the Pending and
    // still settles it.
    m_inFlight.clear();
    // The manager and the cache are shared, so any other holder finds them disposed as well.
    m_manager->dispose();
    m_cache->dispose();
}
