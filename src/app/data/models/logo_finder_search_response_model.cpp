/*
 * Turns a logo search answer into a list of hits and back. A raw body must be a bare array and a
 * JSON object must hold the array under "logos"; both end in fromList, which converts hit by hit.
 * Text from toCompactJson therefore suits fromJson once parsed, but not fromBody.
 */
#include "data/models/logo_finder_search_response_model.h"

#include "core/json/json_fields.h"
#include "core/json/json_read_error.h"

#include <QJsonDocument>
#include <QJsonParseError>

LogoFinderSearchResponseModel LogoFinderSearchResponseModel::fromJson(const QJsonObject& json) {
    return fromList(JsonFields::requireArray(json, u"logos"));
}

LogoFinderSearchResponseModel LogoFinderSearchResponseModel::fromList(const QJsonArray& hits) {
    LogoFinderSearchResponseModel result;
    for (const QJsonValue& hit : hits) {
        if (!hit.isObject()) {
            // One bad hit rejects the whole list, including the hits already read.
            throw JsonReadError(QStringLiteral("a logo hit is not an object"));
        }
        result.logos.append(LogoFinderLogoModel::fromJson(hit.toObject()));
    }
    return result;
}

LogoFinderSearchResponseModel LogoFinderSearchResponseModel::fromBody(const QByteArray& body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Checked before the array test, because a failed parse leaves a null document that would be
    // reported as "not a JSON array".
    if (error.error != QJsonParseError::NoError) {
        throw JsonReadError(QStringLiteral("the logo search answer is not JSON: ") + error.errorString());
    }
    if (!document.isArray()) {
        throw JsonReadError(QStringLiteral("the logo search answer is not a JSON array"));
    }
    return fromList(document.array());
}

QJsonObject LogoFinderSearchResponseModel::toJson() const {
    QJsonArray hits;
    for (const LogoFinderLogoModel& logo : logos) {
        hits.append(logo.toJson());
    }
    return {{QStringLiteral("logos"), hits}};
}

QString LogoFinderSearchResponseModel::toCompactJson() const {
    return QString::fromUtf8(QJsonDocument(toJson()).toJson(QJsonDocument::Compact));
}
