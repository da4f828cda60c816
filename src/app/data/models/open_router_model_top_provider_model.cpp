/*
 * Converts the provider limits from and to JSON under the same snake_case keys. Each value is
 * optional on its own. An absent one is written as null, so an unknown limit is not mistaken for
 * zero, nor an unknown moderation flag for false.
 */
#include "data/models/open_router_model_top_provider_model.h"

#include "core/json/json_fields.h"

OpenRouterModelTopProviderModel OpenRouterModelTopProviderModel::fromJson(const QJsonObject& json) {
    return OpenRouterModelTopProviderModel{
        .contextLength = JsonFields::optionalInteger(json, u"context_length"),
        .maxCompletionTokens = JsonFields::optionalInteger(json, u"max_completion_tokens"),
        .isModerated = JsonFields::optionalBool(json, u"is_moderated"),
    };
}

QJsonObject OpenRouterModelTopProviderModel::toJson() const {
    QJsonObject json;
    json.insert(u"context_length", JsonFields::orNull(contextLength));
    json.insert(u"max_completion_tokens", JsonFields::orNull(maxCompletionTokens));
    json.insert(u"is_moderated", JsonFields::orNull(isModerated));
    return json;
}
