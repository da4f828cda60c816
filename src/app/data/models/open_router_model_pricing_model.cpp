/*
 * Converts a catalogue model's prices from and to JSON under the same four keys. The prices remain
 * texts, so no digits are lost to floating-point rounding. Code that wants to calculate with them
 * must convert them first and handle absent ones.
 */
#include "data/models/open_router_model_pricing_model.h"

#include "core/json/json_fields.h"

OpenRouterModelPricingModel OpenRouterModelPricingModel::fromJson(const QJsonObject& json) {
    return OpenRouterModelPricingModel{
        .prompt = JsonFields::optionalString(json, u"prompt"),
        .completion = JsonFields::optionalString(json, u"completion"),
        .request = JsonFields::optionalString(json, u"request"),
        .image = JsonFields::optionalString(json, u"image"),
    };
}

QJsonObject OpenRouterModelPricingModel::toJson() const {
    QJsonObject json;
    json.insert(u"prompt", JsonFields::orNull(prompt));
    json.insert(u"completion", JsonFields::orNull(completion));
    json.insert(u"request", JsonFields::orNull(request));
    json.insert(u"image", JsonFields::orNull(image));
    return json;
}
