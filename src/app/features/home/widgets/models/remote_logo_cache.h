#pragma once

#include "data/models/logo_finder_search_response_model.h"

#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class LogoFinderService;
class NetworkImageLoader;

/// The remote logos of one model sheet, keyed by the text they are searched for (a provider): the first
/// ask for a key starts its one search and, for a hit, the load of the first hit's picture; later asks
/// read what has arrived. Every change of an entry is reported, so the rows of that key can repaint.
class RemoteLogoCache : public QObject {
    Q_OBJECT

public:
    enum class Phase { searching, noLogo, loadingImage, loaded, imageFailed };

    struct Entry {
        Phase phase = Phase::searching;
        QString logoUrl;
        QImage image;
    };

    static Entry entryIn(Phase phase, QString logoUrl = QString(), QImage image = QImage());

    using Search = std::function<QCoro::Task<LogoFinderSearchResponseModel>(QString query)>;

    RemoteLogoCache(Search search, NetworkImageLoader& loader, QObject* parent = nullptr);

    /// Searches through `finder`, the legacy logo service with its own 24-hour store.
    static Search finderSearch(std::shared_ptr<LogoFinderService> finder);

    /// The entry of `key`; the first ask starts its search. An empty key has no logo.
    Entry entryFor(const QString& key);

Q_SIGNALS:
    void entryChanged(const QString& key);

private:
    QCoro::Task<> resolve(QString key);
    void update(const QString& key, Entry entry);

    Search m_search;
    NetworkImageLoader& m_loader;
    QHash<QString, Entry> m_entries;
};
