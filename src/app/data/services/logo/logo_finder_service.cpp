#include "data/services/logo/logo_finder_service.h"

#include "data/datasources/logo_finder_remote_data_source_impl.h"
#include "data/repositories/logo_finder_repository_impl.h"
#include "data/services/logo/logo_log.h"

#include "core/helpers/exception_text.h"
#include "platform/config/app_config.h"

#include "platform/boxstore/box.h"

#include <QJsonDocument>

#include <optional>

namespace {

constexpr qint64 kMaxAgeMs =
    std::chrono::duration_cast<std::chrono::milliseconds>(LogoFinderService::kMaxAge).count();

qint64 nowMs(const Clock& clock) {
    return clock.now().microsecondsSinceEpoch() / 1000;
}

// The stored answer when it is there, readable and fresh; throws for one that cannot be read.
std::optional<LogoFinderSearchResponseModel> freshStored(const BoxValue& stored, qint64 now) {
    if (stored.isNull()) {
        return std::nullopt;
    }
    const BoxValue::Map& map = stored.toMap();
    const qint64 timestamp = map.value(QStringLiteral("timestamp")).toInt();
    const QString& data = map.value(QStringLiteral("data")).toText();
    if (now - timestamp >= kMaxAgeMs) {
        return std::nullopt;
    }
    return LogoFinderSearchResponseModel::fromBody(data.toUtf8());
}

// Outside the coroutine: GCC 12 destroys the elements of a braced list in a coroutine frame twice.
BoxValue storedAnswer(const QString& body, qint64 now) {
    return BoxValue::fromMap({{QStringLiteral("data"), BoxValue::fromText(body)},
                              {QStringLiteral("timestamp"), BoxValue::fromInt(now)}});
}

}  // namespace

LogoFinderSettings LogoFinderSettings::fromConfig() {
    const AppConfig& config = AppConfig::current();
    return {config.logoSearchUrl(), config.logoSearchApiKey()};
}

LogoFinderService::LogoFinderService(std::shared_ptr<Box> box, LogoFinderSettings settings, Clock& clock)
    : m_box(std::move(box)), m_clock(clock) {
    if (settings.isConfigured()) {
        auto remote = std::make_shared<LogoFinderRemoteDataSourceImpl>(
            LogoFinderRemoteDataSourceImpl::makeClient(settings.baseUrl));
        m_repository = std::make_shared<LogoFinderRepositoryImpl>(std::move(remote), settings.apiKey);
    }
}

LogoFinderService::LogoFinderService(std::shared_ptr<Box> box,
                                     std::shared_ptr<LogoFinderRepository> repository, Clock& clock)
    : m_box(std::move(box)), m_repository(std::move(repository)), m_clock(clock) {}

QCoro::Task<LogoFinderSearchResponseModel> LogoFinderService::searchLogos(QString query) {
    const QString key = QLatin1String(kKeyPrefix) + query;
    try {
        std::optional<LogoFinderSearchResponseModel> cached;
        try {
            cached = freshStored(m_box->get(key), nowMs(m_clock));
        } catch (...) {
            // An answer stored in a shape this code cannot read must not hide the query for ever.
            LogoLog::debug(QStringLiteral("Ignoring unreadable cached logos for query: %1 (%2)")
                               .arg(query, exceptionText(std::current_exception())));
        }
        if (cached) {
            LogoLog::debug(QStringLiteral("Loading logos from cache for query: ") + query);
            co_return *cached;
        }
        if (!m_repository) {
            LogoLog::debug(QStringLiteral("LogoFinder API keys not configured for query: ") + query);
            co_return LogoFinderSearchResponseModel{};
        }
        LogoLog::debug(QStringLiteral("Fetching logos from network for query: ") + query);
        const std::shared_ptr<Box> box = m_box;
        const std::shared_ptr<LogoFinderRepository> repository = m_repository;
        Clock& clock = m_clock;
        const std::weak_ptr<int> serviceAlive = m_lifetime;
        const QString body = co_await repository->searchLogos(query);
        LogoFinderSearchResponseModel result = LogoFinderSearchResponseModel::fromBody(body.toUtf8());
        // The clock is lent to the service for its lifetime only: an answer that comes after the service is
        // gone is given but not stored, as its time cannot be told.
        if (serviceAlive.expired()) {
            co_return result;
        }
        box->put(key, storedAnswer(body, nowMs(clock)));
        co_return result;
    } catch (...) {
        LogoLog::debug(QStringLiteral("Error searching logos: ") + exceptionText(std::current_exception()));
    }
    co_return LogoFinderSearchResponseModel{};
}
