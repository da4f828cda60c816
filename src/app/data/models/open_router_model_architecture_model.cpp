/*
 * Converts a model's modality lists and tokenizer from and to JSON under the same snake_case keys.
 * The modalities stay plain texts here. OpenRouterModelModel parses them into enum values on
 * demand, so a kind unknown to the enums is still kept and written.
 */
#include "data/models/open_router_model_architecture_model.h"

#include "core/json/json_fields.h"

OpenRouterModelArchitectureModel OpenRouterModelArchitectureModel::fromJson(const QJsonObject& json) {
    return OpenRouterModelArchitectureModel{
        .inputModalities = JsonFields::optionalStringList(json, u"input_modalities"),
        .outputModalities = JsonFields::optionalStringList(json, u"output_modalities"),
        .tokenizer = JsonFields::optionalString(json, u"tokenizer"),
    };
}

QJsonObject OpenRouterModelArchitectureModel::toJson() const {
    QJsonObject json;
    json.insert(u"input_modalities", JsonFields::orNull(inputModalities));
    json.insert(u"output_modalities", JsonFields::orNull(outputModalities));
    json.insert(u"tokenizer", JsonFields::orNull(tokenizer));
    return json;
}
