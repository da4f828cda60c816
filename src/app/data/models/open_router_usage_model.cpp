/*
 * Converts the token counts of an answer from and to JSON. Reading accepts snake_case and
 * camelCase keys, while writing uses camelCase only, so one fromJson() serves both forms. The
 * total is taken as given, not summed from the other two counts.
 */
#include "data/models/open_router_usage_model.h"

#include "core/json/json_fields.h"

OpenRouterUsageModel OpenRouterUsageModel::fromJson(const QJsonObject& json) {
    return OpenRouterUsageModel{
        .promptTokens = JsonFields::optionalInteger(json, JsonKey(u"prompt_tokens", u"promptTokens")),
        .completionTokens =
            JsonFields::optionalInteger(json, JsonKey(u"completion_tokens", u"completionTokens")),
        .totalTokens = JsonFields::optionalInteger(json, JsonKey(u"total_tokens", u"totalTokens")),
    };
}

QJsonObject OpenRouterUsageModel::toJson() const {
    QJsonObject json;
    json.insert(u"promptTokens", JsonFields::orNull(promptTokens));
    json.insert(u"completionTokens", JsonFields::orNull(completionTokens));
    json.insert(u"totalTokens", JsonFields::orNull(totalTokens));
    return json;
}
