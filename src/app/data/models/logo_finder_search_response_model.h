#pragma once

#include "data/models/logo_finder_logo_model.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

/// The hits of one company-logo search, in the service's order; empty both when nothing was found and
/// after a failure.
struct LogoFinderSearchResponseModel {
    QList<LogoFinderLogoModel> logos;

    bool operator==(const LogoFinderSearchResponseModel&) const = default;

    /// Reads {"logos": [...]}; throws JsonReadError unless "logos" is an array of readable hits.
    static LogoFinderSearchResponseModel fromJson(const QJsonObject& json);
    /// Reads the bare array of hits the service answers with; throws JsonReadError for a bad hit.
    static LogoFinderSearchResponseModel fromList(const QJsonArray& hits);
    /// Reads a service answer body; throws JsonReadError unless it is a JSON array of readable hits.
    static LogoFinderSearchResponseModel fromBody(const QByteArray& body);
    QJsonObject toJson() const;
    /// The compact JSON text of toJson(): its length is what the logo cache counts an entry as.
    QString toCompactJson() const;
};
