/*
 * Builds the wording of failure messages from limits, addresses and network error codes, with no
 * state kept between calls. HttpExchange passes its limits through duration and size, and hands
 * transportFailure a host text that goes into the sentence as it stands.
 */
#include "platform/http/http_format.h"

namespace HttpFormat {

QString duration(std::chrono::milliseconds value) {
    if (value.count() % 1000 == 0) {
        return QStringLiteral("%1 s").arg(value.count() / 1000);
    }
    return QStringLiteral("%1 ms").arg(value.count());
}

QString size(qint64 bytes) {
    constexpr qint64 kKilobyte = 1024;
    constexpr qint64 kMegabyte = kKilobyte * kKilobyte;
    // The larger unit is tried first because every whole megabyte is also a whole kilobyte:
    // 2097152 gives "2 MB", 1572864 gives "1536 KB". Zero divides evenly by both, so the check for
    // a positive count sends it on to "0 bytes".
    if (bytes > 0 && bytes % kMegabyte == 0) {
        return QStringLiteral("%1 MB").arg(bytes / kMegabyte);
    }
    if (bytes > 0 && bytes % kKilobyte == 0) {
        return QStringLiteral("%1 KB").arg(bytes / kKilobyte);
    }
    return QStringLiteral("%1 bytes").arg(bytes);
}

QString host(const QUrl& url) {
    // QUrl::port() is -1 when the address names no port, so a scheme's default port is not shown.
    return url.port() >= 0 ? QStringLiteral("%1:%2").arg(url.host()).arg(url.port()) : url.host();
}

QString transportFailure(QNetworkReply::NetworkError error, const QString& host) {
    switch (error) {
        case QNetworkReply::ConnectionRefusedError:
            return QStringLiteral("%1 refused the connection").arg(host);
        case QNetworkReply::RemoteHostClosedError:
            return QStringLiteral("%1 closed the connection before the answer was complete").arg(host);
        case QNetworkReply::HostNotFoundError:
            return QStringLiteral("The host %1 was not found").arg(host);
        case QNetworkReply::SslHandshakeFailedError:
            return QStringLiteral("The secure connection to %1 failed").arg(host);
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
            return QStringLiteral("The network is not available");
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
        case QNetworkReply::ProxyAuthenticationRequiredError:
        case QNetworkReply::UnknownProxyError:
            return QStringLiteral("The proxy to %1 failed").arg(host);
        // HttpExchange asks about these codes only when no HTTP status arrived; a 400 answer,
        // which Qt also reports as ProtocolInvalidOperationError, keeps its status there instead.
        case QNetworkReply::ProtocolUnknownError:
        case QNetworkReply::ProtocolInvalidOperationError:
        case QNetworkReply::ProtocolFailure:
            return QStringLiteral("The answer from %1 broke the HTTP protocol").arg(host);
        default:
            break;
    }
    return QStringLiteral("The exchange with %1 failed").arg(host);
}

}  // namespace HttpFormat
