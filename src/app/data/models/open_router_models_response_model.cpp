/*
 * Unwraps the model list from "data" and wraps it again, leaving each entry to
 * OpenRouterModelModel; the list is required, unlike the one in OpenRouterProviderResponseModel.
 */
#include "data/models/open_router_models_response_model.h"

#include "core/json/json_fields.h"

OpenRouterModelsResponseModel OpenRouterModelsResponseModel::fromJson(const QJsonObject& json) {
    return OpenRouterModelsResponseModel{
        .data = JsonFields::requireObjectList(json, u"data", &OpenRouterModelModel::fromJson),
    };
}

QJsonObject OpenRouterModelsResponseModel::toJson() const {
    QJsonObject json;
    json.insert(u"data", JsonFields::toJsonValue(data));
    return json;
}
