/*
 * Converts the metadata of a file conversion to and from JSON. Missing sizes become 0 and a
 * missing truncation flag false, while the two texts stay absent, so after reading, a reported
 * size of 0 looks the same as none reported.
 */
#include "data/models/file_conversion_result.h"

#include "core/json/json_fields.h"

#include <QJsonValue>

namespace {

// Only an absent text becomes null; one that is present but empty stays a text, which keeps the
// two cases apart in the JSON.
QJsonValue conversionTextOrNull(const std::optional<QString>& text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

}  // namespace

FileConversionMetadata FileConversionMetadata::fromJson(const QJsonObject& json) {
    return {
        .originalSize = JsonFields::integerOr(json, u"originalSize", 0),
        .contentLength = JsonFields::integerOr(json, u"contentLength", 0),
        .mimeType = JsonFields::optionalString(json, u"mimeType"),
        .extractedFrom = JsonFields::optionalString(json, u"extractedFrom"),
        .truncated = JsonFields::boolOr(json, u"truncated", false),
    };
}

QJsonObject FileConversionMetadata::toJson() const {
    return {
        {QStringLiteral("originalSize"), originalSize},
        {QStringLiteral("contentLength"), contentLength},
        {QStringLiteral("mimeType"), conversionTextOrNull(mimeType)},
        {QStringLiteral("extractedFrom"), conversionTextOrNull(extractedFrom)},
        {QStringLiteral("truncated"), truncated},
    };
}
