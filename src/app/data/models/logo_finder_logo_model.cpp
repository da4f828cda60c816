/*
 * Converts one logo hit from and to JSON under the same three keys, so what toJson writes can be
 * read back by fromJson.
 */
#include "data/models/logo_finder_logo_model.h"

#include "core/json/json_fields.h"

LogoFinderLogoModel LogoFinderLogoModel::fromJson(const QJsonObject& json) {
    return {JsonFields::requireString(json, u"name"), JsonFields::requireString(json, u"domain"),
            JsonFields::requireString(json, u"logo_url")};
}

QJsonObject LogoFinderLogoModel::toJson() const {
    return {{QStringLiteral("name"), name},
            {QStringLiteral("domain"), domain},
            {QStringLiteral("logo_url"), logoUrl}};
}
