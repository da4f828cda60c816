#pragma once

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include "shared/services/picture_origins.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class HttpClient;
struct HttpResponse;

/// One image as NetworkImageLoader delivered it.
struct NetworkImage {
    QImage image;
    /// The encoded bytes as they arrived, for formats with several frames.
    QByteArray bytes;
    bool fromCache = false;
    /// Why nothing could be shown; empty when `image` holds a picture.
    QString error;

    bool isOk() const { return !image.isNull(); }
};

/// Fetches pictures from their origins (PictureOrigins) and keeps them in a disk cache, so an address
/// loaded once is shown again from the cache without asking the server, also after a restart. An address
/// outside the origins, or whose host name leads to this computer or a private network when the origin is
/// not a local one, is never requested.
class NetworkImageLoader final : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kMaxImageBytes = 8 * 1024 * 1024;
    static constexpr qint64 kCacheBytes = 50 * 1024 * 1024;

    /// Keeps its cache in `cacheDirectory`; loads from `origins`, or from those of the configuration in
    /// force at each load when none are given.
    explicit NetworkImageLoader(const QString& cacheDirectory, std::optional<PictureOrigins> origins = {},
                                QObject* parent = nullptr);
    ~NetworkImageLoader() override;

    /// The process-wide loader, caching under the user's cache folder; it goes with the application object.
    static NetworkImageLoader& shared();

    /// Whether `address` is one the loader requests: absolute, with a host, http or https.
    static bool isLoadableAddress(const QUrl& address);

    /// The picture at `address`; never throws. Fails without a request for an address that is not
    /// loadable or lies outside the origins, and fails when the answer is an error, a redirect, larger than
    /// kMaxImageBytes or not a picture.
    QCoro::Task<NetworkImage> load(QUrl address);

    /// The picture at `address` scaled down (never up) to just cover `bound`, decoded on a worker thread,
    /// as `done(picture)` on the UI thread while `receiver` lives; a null picture when it cannot be
    /// loaded. Asks for one address and bound together share one download and decode, and the decoded
    /// pictures stay in a cache of at most kDecodedCacheBytes.
    void loadScaled(const QUrl& address, QSize bound, QObject* receiver, std::function<void(QImage)> done);
    /// Why the picture at `address` is not to be fetched: it lies outside the origins, or its host name
    /// leads to this computer or a private network and the origin is not a local one; none when it may be.
    QCoro::Task<std::optional<QString>> refusalOf(QUrl address);

    /// The decoded picture of `address` at `bound` when the cache holds it.
    std::optional<QImage> cachedScaled(const QUrl& address, QSize bound) const;

    static constexpr qint64 kDecodedCacheBytes = 96 * 1024 * 1024;

private:
    struct Waiter {
        QPointer<QObject> receiver;
        std::function<void(QImage)> done;
    };

    QCoro::Task<> fetchScaled(QUrl address, QSize bound, QString key);
    /// The answer for `address`, or a refusal sent nowhere when its origin or host is not allowed.
    QCoro::Task<HttpResponse> fetch(QUrl address);

    std::unique_ptr<HttpClient> m_client;
    std::optional<PictureOrigins> m_origins;
    /// Decoding runs apart from the shared pool, which Qt's own painting splits its large fills over:
    /// a burst of pictures arriving does not hold up a frame.
    QThreadPool m_decoders;
    /// Kilobytes of decoded pixels.
    QCache<QString, QImage> m_decoded{static_cast<qsizetype>(kDecodedCacheBytes / 1024)};
    QHash<QString, QList<Waiter>> m_waiting;
};
