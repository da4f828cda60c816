#pragma once

#include <QString>
#include <QUrl>

/// Where the backend is: its base address (the auth, REST, storage and functions services lie below it)
/// and the public anonymous key sent with every request.
struct BackendConfig {
    QUrl url;
    QString anonKey;
    /// The realtime socket's address when it does not lie below `url`; empty for the one that does.
    QUrl realtimeUrl{};

    /// True for an http or https address with a host together with a key; only then is anything sent.
    bool isConfigured() const;
    /// The address the realtime socket opens: `realtimeUrl`, else `url` as ws/wss with
    /// "/realtime/v1/websocket" appended, with the query apikey=<anonKey>&vsn=1.0.0. It holds the key,
    /// so it is never logged. Invalid when not configured.
    QUrl realtimeSocketUrl() const;

    bool operator==(const BackendConfig&) const = default;
};
