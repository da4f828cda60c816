/*
 * Reads a chat completion answer, writes it back in camelCase and explains an answer without
 * choices. Ordinary fields are read strictly and throw on a wrong kind, while the error is read
 * leniently, so an oddly shaped error does not itself stop the reading. failureMessage works on
 * the parsed fields alone.
 */
#include "data/models/open_router_completion_response_model.h"

#include "core/json/json_fields.h"

OpenRouterCompletionResponseModel OpenRouterCompletionResponseModel::fromJson(const QJsonObject& json) {
    OpenRouterCompletionResponseModel response;
    response.id = JsonFields::optionalString(json, u"id");
    response.choices =
        JsonFields::optionalObjectList(json, u"choices", &OpenRouterCompletionChoiceModel::fromJson);
    response.created = JsonFields::optionalInteger(json, u"created");
    response.model = JsonFields::optionalString(json, u"model");
    response.object = JsonFields::optionalString(json, u"object");
    response.systemFingerprint =
        JsonFields::optionalString(json, JsonKey(u"system_fingerprint", u"systemFingerprint"));
    if (const auto usage = JsonFields::optionalObject(json, u"usage")) {
        response.usage = OpenRouterUsageModel::fromJson(*usage);
    }
    // The raw value is passed on instead of an object, because the error may also be a bare text.
    if (!JsonFields::isAbsent(json, u"error")) {
        response.error = OpenRouterErrorModel::fromJsonValue(json.value(u"error"));
    }
    return response;
}

QJsonObject OpenRouterCompletionResponseModel::toJson() const {
    QJsonObject json;
    json.insert(u"id", JsonFields::orNull(id));
    json.insert(u"choices", JsonFields::orNull(choices));
    json.insert(u"created", JsonFields::orNull(created));
    json.insert(u"model", JsonFields::orNull(model));
    json.insert(u"object", JsonFields::orNull(object));
    json.insert(u"systemFingerprint", JsonFields::orNull(systemFingerprint));
    json.insert(u"usage", JsonFields::orNull(usage));
    json.insert(u"error", JsonFields::orNull(error));
    return json;
}

std::optional<QString> OpenRouterCompletionResponseModel::failureMessage() const {
    // Choices win over an error: an answer with one choice and an error object gives no failure
    // message.
    if (choices && !choices->isEmpty()) {
        return std::nullopt;
    }
    // A blank message such as "  " counts as none and leads to the fixed text; a usable one is
    // returned untrimmed.
    if (error && error->message && !error->message->trimmed().isEmpty()) {
        return *error->message;
    }
    return QStringLiteral("No choices in completion response");
}
