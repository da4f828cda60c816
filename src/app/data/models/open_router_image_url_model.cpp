/*
 * Converts an image address and its detail setting; since reading fills in a missing detail,
 * toJson writes both keys even for input with only "url".
 */
#include "data/models/open_router_image_url_model.h"

#include "core/json/json_fields.h"

OpenRouterImageUrlModel OpenRouterImageUrlModel::fromJson(const QJsonObject& json) {
    return OpenRouterImageUrlModel{
        .url = JsonFields::requireString(json, u"url"),
        .detail = JsonFields::stringOr(json, u"detail", QStringLiteral("auto")),
    };
}

QJsonObject OpenRouterImageUrlModel::toJson() const {
    QJsonObject json;
    json.insert(u"url", url);
    json.insert(u"detail", detail);
    return json;
}
