/*
 * Reads and writes the provider list under "data"; because the list is optional, a missing list
 * stays distinct from an empty one.
 */
#include "data/models/open_router_provider_response_model.h"

#include "core/json/json_fields.h"

OpenRouterProviderResponseModel OpenRouterProviderResponseModel::fromJson(const QJsonObject& json) {
    return OpenRouterProviderResponseModel{
        .providers = JsonFields::optionalObjectList(json, u"data", &OpenRouterProvider::fromJson),
    };
}

QJsonObject OpenRouterProviderResponseModel::toJson() const {
    QJsonObject json;
    json.insert(u"data", JsonFields::orNull(providers));
    return json;
}
