/*
 * Answers a request for a provider's logo at once from a hash, while a slower lookup may still be
 * running. The first ask tries the local matcher and stores what it found; if the match is too
 * weak, fetchRemote searches for an address, downloads the image, writes it into the stored entry
 * and emits logoChanged. A lookup that finds nothing or fails leaves the stored entry in place, so
 * later asks get the asset path again and start no new search.
 */
#include "features/home/widgets/models/picker_logo_cache.h"

#include "core/errors/detached_task.h"
#include "core/helpers/exception_text.h"
#include "data/services/logo/isolate_logo_service.h"
#include "data/services/logo/logo_asset_table.h"
#include "data/services/logo/logo_fuzzy_matcher_service.h"
#include "data/services/logo/logo_log.h"

#include "platform/http/http_client.h"

#include <QPointer>
#include <QUrl>

PickerLogoCache::PickerLogoCache(ServiceLocator& locator, QObject* parent)
    : QObject(parent), m_locator(locator) {}

PickerLogoCache::~PickerLogoCache() = default;

PickerLogoCache::Logo PickerLogoCache::logoFor(const QString& provider) {
    const auto known = m_logos.constFind(provider);
    if (known != m_logos.constEnd()) {
        return *known;
    }
    Logo logo;
    // Set before matching, so a low score or an exception still leaves a path to paint.
    logo.assetPath = LogoFuzzyMatcherService::assetPathFor(provider.toLower());
    try {
        const LogoMatchResult match =
            LogoFuzzyMatcherService::findBestMatch(provider, LogoAssetTable::shared());
        if (match.score >= LogoFuzzyMatcherService::kMinimumScore) {
            logo.assetPath = match.assetPath;
            logo.localMatch = true;
        }
    } catch (...) {
        LogoLog::debug(QStringLiteral("Local logo match failed for %1: %2")
                           .arg(provider, exceptionText(std::current_exception())));
    }
    // Must precede the fetch: a further ask for the same provider then finds this entry and starts
    // no second search.
    m_logos.insert(provider, logo);
    if (!logo.localMatch && !provider.isEmpty() && m_locator.isRegistered<IsolateLogoService>()) {
        detach(fetchRemote(provider));
    }
    return logo;
}

// Takes `provider` by value because the coroutine outlives the caller's reference.
QCoro::Task<> PickerLogoCache::fetchRemote(QString provider) {
    // The cache can be destroyed during a co_await, so `self` is tested after resuming and before
    // members are used.
    QPointer<PickerLogoCache> self(this);
    ++m_remoteSearches;
    QString address;
    try {
        const std::shared_ptr<IsolateLogoService> service = m_locator.get<IsolateLogoService>();
        const LogoFinderSearchResponseModel found = co_await service->searchLogos(provider);
        if (!found.logos.isEmpty()) {
            address = found.logos.first().logoUrl;
        }
    } catch (...) {
        LogoLog::debug(QStringLiteral("Logo search failed for %1: %2")
                           .arg(provider, exceptionText(std::current_exception())));
    }
    if (!self || address.isEmpty()) {
        co_return;
    }
    const QUrl url(address);
    if (url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        LogoLog::debug(QStringLiteral("Not loading a logo image from a non-https address"));
        co_return;
    }
    // Created at the first download and reused for later ones; as a child object it goes with the
    // cache.
    if (m_imageClient == nullptr) {
        HttpClientOptions options;
        options.timeouts.total = std::chrono::seconds(15);
        options.maxRedirects = 3;
        m_imageClient = new HttpClient(std::move(options), this);
    }
    HttpRequest request = HttpRequest::get(url.toString());
    request.maxBodyBytes = kMaxImageBytes;
    const HttpResponse response = co_await m_imageClient->send(std::move(request));
    if (!self || !response.isOk()) {
        co_return;
    }
    const QImage image = QImage::fromData(response.body);
    if (image.isNull()) {
        co_return;
    }
    m_logos[provider].remoteImage = image;
    Q_EMIT logoChanged(provider);
}
