#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <memory>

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

private:
    std::unique_ptr<HttpClient> m_client;
};
