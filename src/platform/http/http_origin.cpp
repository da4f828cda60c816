/*
 * Compares scheme, host and effective port, so an https address without a port equals one that
 * spells out 443.
 */
#include "platform/http/http_origin.h"

#include <QUrl>

namespace {

int defaultPort(const QUrl& url) {
    return url.scheme() == u"https" ? 443 : 80;
}

}  // namespace

bool isSameOrigin(const QUrl& left, const QUrl& right) {
    return left.scheme() == right.scheme() && left.host() == right.host() &&
           left.port(defaultPort(left)) == right.port(defaultPort(right));
}
