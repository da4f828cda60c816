#include "shared/services/network_image_loader.h"

#include "core/errors/detached_task.h"
#include "core/helpers/log_helper.h"
#include "platform/http/http_client.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QImageReader>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>

namespace {

using namespace std::chrono_literals;

NetworkImage failed(const QString& error) {
    NetworkImage result;
    result.error = error;
    return result;
}

QString scaledKey(const QUrl& address, QSize bound) {
    return QStringLiteral("%1x%2 ").arg(bound.width()).arg(bound.height()) + address.toString();
}

// Decodes `bytes` at the smallest size that still covers `bound`, which a JPEG reader does cheaply.
QImage decodeScaled(const QByteArray& bytes, QSize bound) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && bound.isValid() && full.width() > bound.width() && full.height() > bound.height()) {
        reader.setScaledSize(full.scaled(bound, Qt::KeepAspectRatioByExpanding));
    }
    QImage image = reader.read();
    return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

NetworkImageLoader::NetworkImageLoader(const QString& cacheDirectory, QObject* parent) : QObject(parent) {
    HttpClientOptions options;
    options.cacheDirectory = cacheDirectory;
    options.cacheMaxBytes = kCacheBytes;
    options.timeouts.connect = 15s;
    options.timeouts.total = 30s;
    m_client = std::make_unique<HttpClient>(options);
    m_decoders.setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 2));
}

NetworkImageLoader::~NetworkImageLoader() = default;

NetworkImageLoader& NetworkImageLoader::shared() {
    static QPointer<NetworkImageLoader> loader;
    if (!loader) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                               QStringLiteral("/network_images");
        // Ended as the application ends, not as one of its children: those go after the
        // end-of-application routines, so a picture still on its way then would never wake its caller.
        loader = new NetworkImageLoader(folder);
        qAddPostRoutine([] { delete loader.data(); });
    }
    return *loader;
}

bool NetworkImageLoader::isLoadableAddress(const QUrl& address) {
    return address.isValid() && !address.isRelative() && !address.host().isEmpty() &&
           (address.scheme() == u"http" || address.scheme() == u"https");
}

QCoro::Task<NetworkImage> NetworkImageLoader::load(QUrl address) {
    if (!isLoadableAddress(address)) {
        co_return failed(QStringLiteral("Only http and https pictures are loaded"));
    }
    HttpRequest request = HttpRequest::get(address.toString(QUrl::FullyEncoded));
    request.cache = HttpCachePolicy::preferCache;
    request.maxBodyBytes = kMaxImageBytes;
    // Built outside the co_await: GCC 12 destroys temporaries of a co_await expression twice.
    QCoro::Task<HttpResponse> sending = m_client->send(std::move(request));
    const HttpResponse response = co_await sending;
    // The loader may be gone by now; nothing below touches it.
    if (response.error) {
        logWarning(QStringLiteral("A picture from %1 did not load: %2")
                       .arg(address.host(), response.error->message));
        co_return failed(response.error->message);
    }
    NetworkImage result;
    result.bytes = response.body;
    result.fromCache = response.fromCache;
    result.image = QImage::fromData(response.body);
    if (result.image.isNull()) {
        logWarning(QStringLiteral("The answer from %1 is not a picture").arg(address.host()));
        result.error = QStringLiteral("The answer is not a picture");
    }
    co_return result;
}

void NetworkImageLoader::loadScaled(const QUrl& address, QSize bound, QObject* receiver,
                                    std::function<void(QImage)> done) {
    const QString key = scaledKey(address, bound);
    if (const QImage* cached = m_decoded.object(key)) {
        done(*cached);
        return;
    }
    QList<Waiter>& waiters = m_waiting[key];
    waiters.append({receiver, std::move(done)});
    if (waiters.size() == 1) {
        detach(fetchScaled(address, bound, key));
    }
}

std::optional<QImage> NetworkImageLoader::cachedScaled(const QUrl& address, QSize bound) const {
    if (const QImage* cached = m_decoded.object(scaledKey(address, bound))) {
        return *cached;
    }
    return std::nullopt;
}

QCoro::Task<> NetworkImageLoader::fetchScaled(QUrl address, QSize bound, QString key) {
    QPointer self(this);
    QImage image;
    if (isLoadableAddress(address)) {
        HttpRequest request = HttpRequest::get(address.toString(QUrl::FullyEncoded));
        request.cache = HttpCachePolicy::preferCache;
        request.maxBodyBytes = kMaxImageBytes;
        QCoro::Task<HttpResponse> sending = m_client->send(std::move(request));
        const HttpResponse response = co_await sending;
        if (!self) {
            co_return;
        }
        if (response.error) {
            logWarning(QStringLiteral("A picture from %1 did not load: %2")
                           .arg(address.host(), response.error->message));
        } else {
            QFuture<QImage> decoding = QtConcurrent::run(
                &m_decoders, [bytes = response.body, bound] { return decodeScaled(bytes, bound); });
            image = co_await decoding;
            if (!self) {
                co_return;
            }
        }
    }
    if (!image.isNull()) {
        m_decoded.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    }
    const QList<Waiter> waiters = m_waiting.take(key);
    for (const Waiter& waiter : waiters) {
        if (waiter.receiver) {
            waiter.done(image);
        }
    }
}
