/*
 * Reads one catalogue model from JSON, writes it back and derives its input and output kinds.
 * fromJson() hands the nested objects to their own models, and toJson() uses the same snake_case
 * keys. The modality texts stay unparsed in architecture. supportedModalities() and
 * supportedOutputModalities() parse them on each call through one shared template, so their
 * results follow any change to architecture.
 */
#include "data/models/open_router_model_model.h"

#include "core/json/json_fields.h"

#include <algorithm>

namespace {

// Parses each text, drops the failures and sorts the rest: the output texts "image", "foo", "text"
// give text, image, because foo names no kind and text is declared before image.
template <typename Modality, typename Parse>
QList<Modality> modalities(const std::optional<QStringList>& texts, Parse parse) {
    QList<Modality> result;
    if (!texts) {
        return result;
    }
    for (const QString& text : *texts) {
        if (const std::optional<Modality> value = parse(text)) {
            result.append(*value);
        }
    }
    // Scoped enum values compare by their underlying numbers, so moving an enumerator changes the
    // order of this result.
    std::stable_sort(result.begin(), result.end());
    return result;
}

}  // namespace

OpenRouterModelModel OpenRouterModelModel::fromJson(const QJsonObject& json) {
    OpenRouterModelModel model;
    model.id = JsonFields::optionalString(json, u"id");
    model.name = JsonFields::optionalString(json, u"name");
    model.created = JsonFields::optionalInteger(json, u"created");
    model.description = JsonFields::optionalString(json, u"description");
    // The member stays empty unless there is an object to parse, so a missing architecture differs
    // from one whose fields are all absent.
    if (const auto architecture = JsonFields::optionalObject(json, u"architecture")) {
        model.architecture = OpenRouterModelArchitectureModel::fromJson(*architecture);
    }
    if (const auto topProvider = JsonFields::optionalObject(json, u"top_provider")) {
        model.topProvider = OpenRouterModelTopProviderModel::fromJson(*topProvider);
    }
    if (const auto pricing = JsonFields::optionalObject(json, u"pricing")) {
        model.pricing = OpenRouterModelPricingModel::fromJson(*pricing);
    }
    model.canonicalSlug = JsonFields::optionalString(json, u"canonical_slug");
    model.contextLength = JsonFields::optionalInteger(json, u"context_length");
    model.huggingFaceId = JsonFields::optionalString(json, u"hugging_face_id");
    // Kept as the raw JSON object, with no check of the limits inside it.
    model.perRequestLimits = JsonFields::optionalObject(json, u"per_request_limits");
    model.supportedParameters = JsonFields::optionalStringList(json, u"supported_parameters");
    return model;
}

QJsonObject OpenRouterModelModel::toJson() const {
    QJsonObject json;
    json.insert(u"id", JsonFields::orNull(id));
    json.insert(u"name", JsonFields::orNull(name));
    json.insert(u"created", JsonFields::orNull(created));
    json.insert(u"description", JsonFields::orNull(description));
    json.insert(u"architecture", JsonFields::orNull(architecture));
    json.insert(u"top_provider", JsonFields::orNull(topProvider));
    json.insert(u"pricing", JsonFields::orNull(pricing));
    json.insert(u"canonical_slug", JsonFields::orNull(canonicalSlug));
    json.insert(u"context_length", JsonFields::orNull(contextLength));
    json.insert(u"hugging_face_id", JsonFields::orNull(huggingFaceId));
    json.insert(u"per_request_limits", JsonFields::orNull(perRequestLimits));
    json.insert(u"supported_parameters", JsonFields::orNull(supportedParameters));
    return json;
}

QList<InputModality> OpenRouterModelModel::supportedModalities() const {
    // Without an architecture the list is empty, just as when no text names a known kind; callers
    // cannot tell the two cases apart.
    return modalities<InputModality>(architecture ? architecture->inputModalities : std::nullopt,
                                     [](const QString& text) { return inputModalityFromString(text); });
}

QList<OutputModality> OpenRouterModelModel::supportedOutputModalities() const {
    return modalities<OutputModality>(architecture ? architecture->outputModalities : std::nullopt,
                                      [](const QString& text) { return outputModalityFromString(text); });
}
