/*
 * Keeps one entry per search text and moves it through phases as a search and an image download
 * complete. entryFor stores a searching entry and starts resolve, which writes later phases
 * through update, so stored changes after the first are signalled. A search without a usable
 * address ends in noLogo; otherwise the entry passes loadingImage and ends in loaded or
 * imageFailed.
 */
#include "features/home/widgets/models/remote_logo_cache.h"

#include "data/services/logo/logo_finder_service.h"
#include "shared/services/network_image_loader.h"

#include <QPointer>
#include <QUrl>

RemoteLogoCache::Entry RemoteLogoCache::entryIn(Phase phase, QString logoUrl, QImage image) {
    Entry entry;
    entry.phase = phase;
    entry.logoUrl = std::move(logoUrl);
    entry.image = std::move(image);
    return entry;
}

RemoteLogoCache::RemoteLogoCache(Search search, NetworkImageLoader& loader, QObject* parent)
    : QObject(parent), m_search(std::move(search)), m_loader(loader) {}

RemoteLogoCache::Search RemoteLogoCache::finderSearch(std::shared_ptr<LogoFinderService> finder) {
    return [finder](QString query) { return finder->searchLogos(std::move(query)); };
}

RemoteLogoCache::Entry RemoteLogoCache::entryFor(const QString& key) {
    if (key.isEmpty()) {
        return entryIn(Phase::noLogo);
    }
    const auto known = m_entries.constFind(key);
    if (known != m_entries.constEnd()) {
        return *known;
    }
    // Inserted before resolve so that a repeated ask finds the key and starts no second search.
    m_entries.insert(key, Entry{});
    resolve(key);
    // Read again because resolve runs at once up to its first real suspension and may already have
    // replaced the entry.
    return m_entries.value(key);
}

QCoro::Task<> RemoteLogoCache::resolve(QString key) {
    QPointer self(this);
    QCoro::Task<LogoFinderSearchResponseModel> searching = m_search(key);
    const LogoFinderSearchResponseModel result = co_await searching;
    // The cache may be gone after a wait, and update would then touch a destroyed object.
    if (!self) {
        co_return;
    }
    if (result.logos.isEmpty() || result.logos.front().logoUrl.isEmpty()) {
        update(key, entryIn(Phase::noLogo));
        co_return;
    }
    const QString address = result.logos.front().logoUrl;
    update(key, entryIn(Phase::loadingImage, address));
    QCoro::Task<NetworkImage> loading = m_loader.load(QUrl(address));
    const NetworkImage image = co_await loading;
    if (!self) {
        co_return;
    }
    update(key, {.phase = image.isOk() ? Phase::loaded : Phase::imageFailed,
                 .logoUrl = address,
                 .image = image.image});
}

void RemoteLogoCache::update(const QString& key, Entry entry) {
    m_entries.insert(key, std::move(entry));
    Q_EMIT entryChanged(key);
}
