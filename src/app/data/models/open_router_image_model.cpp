/*
 * Wraps the nested image address when reading and writing; both key spellings are read, but only
 * "image_url" is written.
 */
#include "data/models/open_router_image_model.h"

#include "core/json/json_fields.h"

OpenRouterImageModel OpenRouterImageModel::fromJson(const QJsonObject& json) {
    return OpenRouterImageModel{
        .imageUrl = OpenRouterResponseImageUrlModel::fromJson(
            JsonFields::requireObject(json, JsonKey(u"image_url", u"imageUrl"))),
    };
}

QJsonObject OpenRouterImageModel::toJson() const {
    QJsonObject json;
    json.insert(u"image_url", imageUrl.toJson());
    return json;
}
