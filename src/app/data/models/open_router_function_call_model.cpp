/*
 * Converts a tool call's function from and to JSON under the same two keys. The arguments stay
 * unparsed text, so malformed JSON inside them goes unnoticed here.
 */
#include "data/models/open_router_function_call_model.h"

#include "core/json/json_fields.h"

OpenRouterFunctionCallModel OpenRouterFunctionCallModel::fromJson(const QJsonObject& json) {
    return OpenRouterFunctionCallModel{
        .name = JsonFields::requireString(json, u"name"),
        .arguments = JsonFields::requireString(json, u"arguments"),
    };
}

QJsonObject OpenRouterFunctionCallModel::toJson() const {
    QJsonObject json;
    json.insert(u"name", name);
    json.insert(u"arguments", arguments);
    return json;
}
