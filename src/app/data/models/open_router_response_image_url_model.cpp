/*
 * Reads and writes the one-key object that holds an image's URL, without checking here what form
 * the text has.
 */
#include "data/models/open_router_response_image_url_model.h"

#include "core/json/json_fields.h"

OpenRouterResponseImageUrlModel OpenRouterResponseImageUrlModel::fromJson(const QJsonObject& json) {
    return OpenRouterResponseImageUrlModel{.url = JsonFields::requireString(json, u"url")};
}

QJsonObject OpenRouterResponseImageUrlModel::toJson() const {
    QJsonObject json;
    json.insert(u"url", url);
    return json;
}
