#pragma once

#include <QList>
#include <QUrl>

#include <optional>

class AppConfig;
class QHostAddress;

/// The places the app loads pictures from. Addresses of pictures are written by others (a post's author,
/// a profile's owner), and each fetch tells the host who looked and when, so only our own places count:
/// the backend's storage, the sign-in provider's avatar host and the places the deployment names.
class PictureOrigins {
public:
    struct Origin {
        /// The scheme, host and port an address must have, and the start of its path.
        QUrl prefix;
        /// Whether the host may be this computer or a private network: only a backend run on this computer.
        bool local = false;
    };

    /// Allows nothing.
    PictureOrigins() = default;
    explicit PictureOrigins(QList<Origin> origins) : m_origins(std::move(origins)) {}

    /// The storage below the backend URL of `config`, https only unless the backend runs on this computer;
    /// `https://` and its avatar host; the logo search service's origin; and the picture addresses the
    /// deployment sets, each as it stands.
    static PictureOrigins fromConfig(const AppConfig& config);

    /// The origin `address` lies in; none when it lies in none.
    std::optional<Origin> originOf(const QUrl& address) const;
    /// Whether `address` lies outside this computer's own, private, link-local and special ranges: the
    /// hosts an origin that is not local may have.
    static bool isPublic(const QHostAddress& address);

private:
    QList<Origin> m_origins;
};
