/*
 * Fetches pictures over HTTP with a disk cache and, for scaled requests, a memory cache of decoded
 * images. Both load and fetchScaled go through fetch, which asks refusalOf before it sends a
 * request. Scaled requests for the same address and bound share one entry in m_waiting, which the
 * first creates and fetchScaled removes when it answers. The loader may be destroyed while a
 * coroutine waits, so the code after a wait checks a guarded pointer or uses only local copies.
 */
#include "shared/services/network_image_loader.h"

#include "core/errors/detached_task.h"
#include "core/helpers/log_helper.h"
#include "platform/config/app_config.h"
#include "platform/http/http_client.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QHostAddress>
#include <QHostInfo>
#include <QImageReader>
#include <QPointer>
#include <QPromise>
#include <QStandardPaths>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <chrono>

namespace {

using namespace std::chrono_literals;

NetworkImage failed(const QString& error) {
    NetworkImage result;
    result.error = error;
    return result;
}

// Turns the callback lookup into a future that a coroutine can await. The lambda shares ownership
// of the promise, which keeps it alive after this function returns, and the application object is
// the context, so the lookup does not depend on the loader's life.
QFuture<QHostInfo> lookUp(const QString& host) {
    auto promise = std::make_shared<QPromise<QHostInfo>>();
    promise->start();
    QFuture<QHostInfo> answer = promise->future();
    QHostInfo::lookupHost(host, QCoreApplication::instance(), [promise](const QHostInfo& info) {
        promise->addResult(info);
        promise->finish();
    });
    return answer;
}

// The bound is part of the key, so one address at two sizes makes two entries. The address is
// appended after arg has run, so a percent escape in it is not taken for a placeholder.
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
    // Both sides have to exceed the bound, so nothing is scaled up: 4000x3000 for a bound of
    // 100x100 is read as 133x100, while 4000x80 is read whole.
    if (full.isValid() && bound.isValid() && full.width() > bound.width() && full.height() > bound.height()) {
        reader.setScaledSize(full.scaled(bound, Qt::KeepAspectRatioByExpanding));
    }
    QImage image = reader.read();
    return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

NetworkImageLoader::NetworkImageLoader(const QString& cacheDirectory, std::optional<PictureOrigins> origins,
                                       QObject* parent)
    : QObject(parent), m_origins(std::move(origins)) {
    HttpClientOptions options;
    options.cacheDirectory = cacheDirectory;
    options.cacheMaxBytes = kCacheBytes;
    options.timeouts.connect = 15s;
    options.timeouts.total = 30s;
    m_client = std::make_unique<HttpClient>(options);
    // Half the ideal thread count, but at least one: a count of 1 would give 1 / 2 = 0.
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
    // Built outside the co_await: GCC 12 destroys temporaries of a co_await expression twice.
    QCoro::Task<HttpResponse> fetching = fetch(address);
    const HttpResponse response = co_await fetching;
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
    // A cached picture is delivered before this call returns, so callers must be ready for `done`
    // to run inside loadScaled.
    if (const QImage* cached = m_decoded.object(key)) {
        done(*cached);
        return;
    }
    QList<Waiter>& waiters = m_waiting[key];
    waiters.append({receiver, std::move(done)});
    // Only the first waiter starts a fetch; later ones for the same key join its list.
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
        QCoro::Task<HttpResponse> fetching = fetch(address);
        const HttpResponse response = co_await fetching;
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
    // The cost is in kilobytes, like the limit of 98304, and at least 1: an 8x8 picture takes 256
    // bytes and would otherwise cost 0. The cache owns the new copy and deletes it at once if it
    // exceeds the whole limit, so the waiters below get the local image.
    if (!image.isNull()) {
        m_decoded.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    }
    // Taken out before the callbacks run, so one that asks for the same key again starts a new
    // list instead of changing the one being walked. After a failure the waiters get a null image,
    // and as that is not cached, a later request tries again.
    const QList<Waiter> waiters = m_waiting.take(key);
    for (const Waiter& waiter : waiters) {
        if (waiter.receiver) {
            waiter.done(image);
        }
    }
}

QCoro::Task<std::optional<QString>> NetworkImageLoader::refusalOf(QUrl address) {
    const PictureOrigins origins = m_origins ? *m_origins : PictureOrigins::fromConfig(AppConfig::current());
    const std::optional<PictureOrigins::Origin> origin = origins.originOf(address);
    if (!origin) {
        co_return QStringLiteral("The picture's address is not one of the app's picture origins");
    }
    // A local origin skips the lookup, since a loopback answer would be refused below.
    if (origin->local) {
        co_return std::nullopt;
    }
    // The loader may be gone after the lookup; only what is copied here is used.
    QFuture<QHostInfo> looking = lookUp(address.host());
    const QHostInfo host = co_await looking;
    const QList<QHostAddress> found = host.addresses();
    const bool allPublic = std::all_of(found.begin(), found.end(), &PictureOrigins::isPublic);
    // One address that is not public is enough to refuse. The emptiness test is needed because
    // all_of is true for an empty list.
    if (host.error() != QHostInfo::NoError || found.isEmpty() || !allPublic) {
        co_return QStringLiteral("The picture's host is not a public one");
    }
    co_return std::nullopt;
}

QCoro::Task<HttpResponse> NetworkImageLoader::fetch(QUrl address) {
    QPointer self(this);
    QCoro::Task<std::optional<QString>> checking = refusalOf(address);
    const std::optional<QString> refusal = co_await checking;
    // m_client belongs to the loader and must not be touched once the loader has gone during the
    // check.
    if (!self) {
        co_return HttpResponse::failure(HttpErrorKind::cancelled,
                                        QStringLiteral("The picture loader has ended"));
    }
    if (refusal) {
        co_return HttpResponse::failure(HttpErrorKind::refusedAddress, *refusal);
    }
    HttpRequest request = HttpRequest::get(address.toString(QUrl::FullyEncoded));
    request.cache = HttpCachePolicy::preferCache;
    request.maxBodyBytes = kMaxImageBytes;
    // A redirect could lead anywhere; the origins hold the pictures themselves.
    request.followRedirects = false;
    QCoro::Task<HttpResponse> sending = m_client->send(std::move(request));
    co_return co_await sending;
}
