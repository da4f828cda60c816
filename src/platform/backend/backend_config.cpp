/*
 * Tells whether the backend address is usable and derives the realtime socket's address, from the
 * address set for realtime or else from the base address, with the key in its query.
 */
#include "platform/backend/backend_config.h"

#include <QUrlQuery>

bool BackendConfig::isConfigured() const {
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") && !url.host().isEmpty() &&
           !anonKey.isEmpty();
}

QUrl BackendConfig::realtimeSocketUrl() const {
    if (!isConfigured()) {
        return {};
    }
    QUrl socket = realtimeUrl;
    if (socket.isEmpty()) {
        socket = url;
        socket.setScheme(url.scheme() == u"https" ? QStringLiteral("wss") : QStringLiteral("ws"));
        QString path = url.path();
        // Trailing slashes go first, so "/base/" gives "/base/realtime/v1/websocket" without a
        // double slash.
        while (path.endsWith(u'/')) {
            path.chop(1);
        }
        socket.setPath(path + QStringLiteral("/realtime/v1/websocket"));
        socket.setQuery(QString());
        socket.setFragment(QString());
    }
    QUrlQuery query(socket);
    query.removeAllQueryItems(QStringLiteral("apikey"));
    query.removeAllQueryItems(QStringLiteral("vsn"));
    // QUrlQuery leaves a plus sign as it stands, so "+" must already be "%2B" here.
    query.addQueryItem(QStringLiteral("apikey"), QString::fromLatin1(QUrl::toPercentEncoding(anonKey)));
    query.addQueryItem(QStringLiteral("vsn"), QStringLiteral("1.0.0"));
    socket.setQuery(query);
    return socket;
}
