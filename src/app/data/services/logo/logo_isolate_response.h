#pragma once

#include "data/models/logo_finder_search_response_model.h"

#include "platform/time/timestamp.h"

#include <QString>
#include <QVariantMap>

#include <optional>

/// The logo search worker's answer to one request, as a copied map.
struct LogoIsolateResponse {
    /// The request's id, or "unknown" when the request could not be read.
    QString id;
    std::optional<LogoFinderSearchResponseModel> data;
    std::optional<QString> error;
    bool fromCache = false;
    Timestamp timestamp;

    bool operator==(const LogoIsolateResponse&) const = default;

    static LogoIsolateResponse success(LogoFinderSearchResponseModel data, QString id, Timestamp now);
    static LogoIsolateResponse failure(QString error, QString id, Timestamp now);

    /// Throws std::invalid_argument (or JsonReadError for bad data) unless "id" and "timestamp" are
    /// texts and "fromCache" a boolean.
    static LogoIsolateResponse fromMap(const QVariantMap& map);
    QVariantMap toMap() const;
};
