/*
 * Converts a tool call from and to JSON, leaving the nested object to OpenRouterFunctionCallModel;
 * all three keys are required, so a call that lacks one throws instead of giving a partly filled
 * record.
 */
#include "data/models/open_router_tool_call_model.h"

#include "core/json/json_fields.h"

OpenRouterToolCallModel OpenRouterToolCallModel::fromJson(const QJsonObject& json) {
    return OpenRouterToolCallModel{
        .id = JsonFields::requireString(json, u"id"),
        .type = JsonFields::requireString(json, u"type"),
        .function = OpenRouterFunctionCallModel::fromJson(JsonFields::requireObject(json, u"function")),
    };
}

QJsonObject OpenRouterToolCallModel::toJson() const {
    QJsonObject json;
    json.insert(u"id", id);
    json.insert(u"type", type);
    json.insert(u"function", function.toJson());
    return json;
}
