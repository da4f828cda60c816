#include "data/models/open_router_message_response_model.h"

#include "core/json/json_fields.h"

OpenRouterMessageResponseModel OpenRouterMessageResponseModel::fromJson(const QJsonObject& json) {
    return OpenRouterMessageResponseModel{
        .role = JsonFields::requireString(json, u"role"),
        .content = JsonFields::optionalString(json, u"content"),
        .toolCalls = JsonFields::optionalObjectList(json, JsonKey(u"tool_calls", u"toolCalls"),
                                                    &OpenRouterToolCallModel::fromJson),
        .images = JsonFields::optionalObjectList(json, u"images", &OpenRouterImageModel::fromJson),
    };
}

QJsonObject OpenRouterMessageResponseModel::toJson() const {
    QJsonObject json;
    json.insert(u"role", role);
    json.insert(u"content", JsonFields::orNull(content));
    json.insert(u"toolCalls", JsonFields::orNull(toolCalls));
    json.insert(u"images", JsonFields::orNull(images));
    return json;
}
