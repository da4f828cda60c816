/*
 * Converts one provider record from and to JSON, with the same snake_case keys in both directions.
 * All eight values are optional when read. toJson() writes an absent one as null instead of
 * leaving out its key, so its result has the same eight keys for every provider.
 */
#include "data/models/open_router_provider.h"

#include "core/json/json_fields.h"

OpenRouterProvider OpenRouterProvider::fromJson(const QJsonObject& json) {
    return OpenRouterProvider{
        .name = JsonFields::optionalString(json, u"name"),
        .slug = JsonFields::optionalString(json, u"slug"),
        .mayLogPrompts = JsonFields::optionalBool(json, u"may_log_prompts"),
        .mayTrainOnData = JsonFields::optionalBool(json, u"may_train_on_data"),
        .moderatedByOpenRouter = JsonFields::optionalBool(json, u"moderated_by_openrouter"),
        .privacyPolicyUrl = JsonFields::optionalString(json, u"privacy_policy_url"),
        .termsOfServiceUrl = JsonFields::optionalString(json, u"terms_of_service_url"),
        .statusPageUrl = JsonFields::optionalString(json, u"status_page_url"),
    };
}

QJsonObject OpenRouterProvider::toJson() const {
    QJsonObject json;
    json.insert(u"name", JsonFields::orNull(name));
    json.insert(u"slug", JsonFields::orNull(slug));
    json.insert(u"may_log_prompts", JsonFields::orNull(mayLogPrompts));
    json.insert(u"may_train_on_data", JsonFields::orNull(mayTrainOnData));
    // The key writes openrouter as one word although the member name has a capital R, so a key
    // derived from the member by the usual snake_case rule would not match.
    json.insert(u"moderated_by_openrouter", JsonFields::orNull(moderatedByOpenRouter));
    json.insert(u"privacy_policy_url", JsonFields::orNull(privacyPolicyUrl));
    json.insert(u"terms_of_service_url", JsonFields::orNull(termsOfServiceUrl));
    json.insert(u"status_page_url", JsonFields::orNull(statusPageUrl));
    return json;
}
