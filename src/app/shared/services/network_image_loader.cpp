#include "shared/services/network_image_loader.h"

#include "core/helpers/log_helper.h"
#include "platform/http/http_client.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStandardPaths>

#include <chrono>

namespace {

using namespace std::chrono_literals;

NetworkImage failed(const QString& error) {
    NetworkImage result;
    result.error = error;
    return result;
}

}  // namespace

NetworkImageLoader::NetworkImageLoader(const QString& cacheDirectory, QObject* parent) : QObject(parent) {
    HttpClientOptions options;
    options.cacheDirectory = cacheDirectory;
    options.cacheMaxBytes = kCacheBytes;
    options.timeouts.connect = 15s;
    options.timeouts.total = 30s;
    m_client = std::make_unique<HttpClient>(options);
}

NetworkImageLoader::~NetworkImageLoader() = default;

NetworkImageLoader& NetworkImageLoader::shared() {
    static QPointer<NetworkImageLoader> loader;
    if (!loader) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                               QStringLiteral("/network_images");
        loader = new NetworkImageLoader(folder, QCoreApplication::instance());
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
