/*
 * Converts an image part from and to JSON, leaving the nested object to OpenRouterImageUrlModel.
 * The type is defaulted but not checked, so a different text is kept as it came.
 */
#include "data/models/open_router_image_content_model.h"

#include "core/json/json_fields.h"

OpenRouterImageContentModel OpenRouterImageContentModel::fromJson(const QJsonObject& json) {
    return OpenRouterImageContentModel{
        .type = JsonFields::stringOr(json, u"type", QStringLiteral("image_url")),
        .imageUrl = OpenRouterImageUrlModel::fromJson(JsonFields::requireObject(json, u"image_url")),
    };
}

QJsonObject OpenRouterImageContentModel::toJson() const {
    QJsonObject json;
    json.insert(u"type", type);
    json.insert(u"image_url", imageUrl.toJson());
    return json;
}
