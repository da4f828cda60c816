/*
 * Builds the list of places pictures may come from and matches addresses against it. fromConfig
 * turns configured URLs into origins, mostly through originAt, which drops those that do not
 * qualify; originOf then compares an address with them by scheme, host, port and start of path.
 * isPublic is a separate test on resolved host addresses and does not use the list.
 */
#include "shared/services/picture_origins.h"

#include "platform/config/app_config.h"
#include "platform/config/config_keys.h"

#include <QHostAddress>

#include <array>

namespace {

// The deployment's own pictures, loaded wherever it keeps them.
constexpr std::array kConfiguredPictures = {
    ConfigKeys::kWelcomeWritingHandEmojiUrl,
    ConfigKeys::kWelcomeArtistEmojiUrl,
    ConfigKeys::kWelcomeCrystalBallEmojiUrl,
    ConfigKeys::kGreetingEmojiUrl,
    ConfigKeys::kDetectiveEmojiUrl,
    ConfigKeys::kBubblesEmojiUrl,
    ConfigKeys::kRocketEmojiUrl,
    ConfigKeys::kComposerPlaceholderImageUrl,
    ConfigKeys::kChatHistoryEmojiUrl,
    ConfigKeys::kDiscoveryEmojiUrl,
    ConfigKeys::kThinkingFaceUrl,
};

// Goes by the text alone, without a lookup: a loopback address written as numbers counts, but a
// name other than "localhost" that resolves to one does not.
bool isOnThisComputer(const QString& host) {
    return host.compare(u"localhost", Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

// `url` as an origin: https anywhere, plain http only on this computer, which makes it a local one.
std::optional<PictureOrigins::Origin> originAt(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) {
        return std::nullopt;
    }
    const bool local = isOnThisComputer(url.host());
    if (url.scheme() != u"https" && !(url.scheme() == u"http" && local)) {
        return std::nullopt;
    }
    // With query and fragment removed, only the path is left to compare, so a configured
    // "/a.png?v=1" also covers "/a.png?v=2".
    return PictureOrigins::Origin{url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment), local};
}

int portOf(const QUrl& url) {
    // Fills in the default port, so an https address without a port equals the same one with 443.
    return url.port(url.scheme() == u"https" ? 443 : 80);
}

}  // namespace

PictureOrigins PictureOrigins::fromConfig(const AppConfig& config) {
    QList<Origin> origins;
    QUrl storage(config.backendUrl());
    if (!storage.isEmpty()) {
        QString path = storage.path();
        // Trailing slashes are dropped to avoid doubled ones: "/base//" becomes "/base" and then
        // "/base/storage/v1/".
        while (path.endsWith(u'/')) {
            path.chop(1);
        }
        // The closing slash matters to the prefix match: without it "/storage/v10/" would lie in
        // the storage too.
        storage.setPath(path + QStringLiteral("/storage/v1/"));
        if (const std::optional<Origin> origin = originAt(storage)) {
            origins.append(*origin);
        }
    }
    QUrl avatars;
    avatars.setScheme(QStringLiteral("https"));
    avatars.setHost(config.avatarHost());
    avatars.setPath(QStringLiteral("/"));
    // This origin does not pass through originAt and is entered as not local, so a host on this
    // computer has to be left out here.
    if (avatars.isValid() && !isOnThisComputer(avatars.host())) {
        origins.append({avatars, false});
    }
    // The company logos the logo search service answers with come from the service's own origin.
    QUrl logos(config.logoSearchUrl());
    if (!logos.isEmpty()) {
        // The path "/" widens the origin from the search endpoint to every path on that host and
        // port.
        logos.setPath(QStringLiteral("/"));
        if (const std::optional<Origin> origin = originAt(logos)) {
            origins.append(*origin);
        }
    }
    for (const char* key : kConfiguredPictures) {
        const QString address = config.value(key);
        if (const std::optional<Origin> origin = address.isEmpty() ? std::nullopt : originAt(QUrl(address))) {
            origins.append(*origin);
        }
    }
    return PictureOrigins(std::move(origins));
}

std::optional<PictureOrigins::Origin> PictureOrigins::originOf(const QUrl& address) const {
    if (!address.isValid() || !address.userInfo().isEmpty()) {
        return std::nullopt;
    }
    // Dot segments resolved first: "/storage/v1/../rest/v1/" does not lie in the storage.
    const QString path = address.adjusted(QUrl::NormalizePathSegments).path(QUrl::FullyDecoded);
    // The first match is returned, so its `local` flag decides when origins overlap.
    for (const Origin& origin : m_origins) {
        const QUrl& prefix = origin.prefix;
        if (address.scheme() == prefix.scheme() &&
            address.host().compare(prefix.host(), Qt::CaseInsensitive) == 0 &&
            portOf(address) == portOf(prefix) && path.startsWith(prefix.path(QUrl::FullyDecoded))) {
            return origin;
        }
    }
    return std::nullopt;
}

bool PictureOrigins::isPublic(const QHostAddress& address) {
    bool mapped = false;
    // An IPv4 address in its IPv6-mapped form is judged as the IPv4 address it carries, so the
    // IPv4 ranges below apply to it.
    const QHostAddress v4(address.toIPv4Address(&mapped));
    const QHostAddress shown = mapped ? v4 : address;
    if (shown.isNull() || shown.isLoopback() || shown.isLinkLocal() || shown.isMulticast() ||
        shown.isBroadcast() || shown.isSiteLocal() || shown.isUniqueLocalUnicast()) {
        return false;
    }
    // Ranges of local networks, shared carrier networks and this network, which isGlobal does not
    // leave out in every Qt version.
    static const QList<std::pair<QHostAddress, int>> kPrivateRanges = {
        QHostAddress::parseSubnet(QStringLiteral("0.0.0.0/8")),
        QHostAddress::parseSubnet(QStringLiteral("10.0.0.0/8")),
        QHostAddress::parseSubnet(QStringLiteral("100.64.0.0/10")),
        QHostAddress::parseSubnet(QStringLiteral("172.16.0.0/12")),
        QHostAddress::parseSubnet(QStringLiteral("192.168.0.0/16")),
        QHostAddress::parseSubnet(QStringLiteral("::/128")),
    };
    for (const auto& range : kPrivateRanges) {
        if (shown.isInSubnet(range)) {
            return false;
        }
    }
    return shown.isGlobal();
}
