/*
 * Writes a text part, taking "type" from the member rather than a constant.
 */
#include "data/models/open_router_text_content_model.h"

QJsonObject OpenRouterTextContentModel::toJson() const {
    QJsonObject json;
    json.insert(u"type", type);
    json.insert(u"text", text);
    return json;
}
