#pragma once

#include "platform/time/timestamp.h"

#include <QString>
#include <QVariantMap>

/// One search sent to the logo search worker, as a copied map.
struct LogoIsolateRequest {
    QString id;
    QString query;
    Timestamp timestamp;
    QString apiKey;
    QString privateKey;

    bool operator==(const LogoIsolateRequest&) const = default;

    /// Throws std::invalid_argument unless all five keys are texts and "timestamp" is ISO-8601.
    static LogoIsolateRequest fromMap(const QVariantMap& map);
    QVariantMap toMap() const;
};
