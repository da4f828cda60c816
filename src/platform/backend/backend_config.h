#pragma once

#include <QString>
#include <QUrl>

/// Where the backend is: its base address (the auth, REST, storage and functions services lie below it)
/// and the public anonymous key sent with every request.
struct BackendConfig {
    QUrl url;
    QString anonKey;

    /// True for an http or https address with a host together with a key; only then is anything sent.
    bool isConfigured() const;

    bool operator==(const BackendConfig&) const = default;
};
