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

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class HttpClient;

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

/// Fetches pictures from http and https addresses and keeps them in a disk cache, so an address loaded
/// once is shown again from the cache without asking the server, also after a restart.
class NetworkImageLoader final : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kMaxImageBytes = 8 * 1024 * 1024;
    static constexpr qint64 kCacheBytes = 50 * 1024 * 1024;

    /// Keeps its cache in `cacheDirectory`.
    explicit NetworkImageLoader(const QString& cacheDirectory, QObject* parent = nullptr);
    ~NetworkImageLoader() override;

    /// The process-wide loader, caching under the user's cache folder; it goes with the application object.
    static NetworkImageLoader& shared();

    /// Whether `address` is one the loader requests: absolute, with a host, http or https.
    static bool isLoadableAddress(const QUrl& address);

    /// The picture at `address`; never throws. Fails without a request for an address that is not
    /// loadable, and fails when the answer is an error, larger than kMaxImageBytes or not a picture.
    QCoro::Task<NetworkImage> load(QUrl address);

    /// The picture at `address` scaled down (never up) to just cover `bound`, decoded on a worker thread,
    /// as `done(picture)` on the UI thread while `receiver` lives; a null picture when it cannot be
    /// loaded. Asks for one address and bound together share one download and decode, and the decoded
    /// pictures stay in a cache of at most kDecodedCacheBytes.
    void loadScaled(const QUrl& address, QSize bound, QObject* receiver, std::function<void(QImage)> done);
    /// The decoded picture of `address` at `bound` when the cache holds it.
    std::optional<QImage> cachedScaled(const QUrl& address, QSize bound) const;

    static constexpr qint64 kDecodedCacheBytes = 96 * 1024 * 1024;

private:
    struct Waiter {
        QPointer<QObject> receiver;
        std::function<void(QImage)> done;
    };

    QCoro::Task<> fetchScaled(QUrl address, QSize bound, QString key);

    std::unique_ptr<HttpClient> m_client;
    /// Decoding runs apart from the shared pool, which Qt's own painting splits its large fills over:
    /// a burst of pictures arriving does not hold up a frame.
    QThreadPool m_decoders;
    /// Kilobytes of decoded pixels.
    QCache<QString, QImage> m_decoded{static_cast<qsizetype>(kDecodedCacheBytes / 1024)};
    QHash<QString, QList<Waiter>> m_waiting;
};
