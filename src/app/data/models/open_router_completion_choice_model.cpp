/*
 * Reads one completion alternative from JSON and writes it back in camelCase. The message and the
 * log-probabilities are handed to their own readers, whose exceptions pass through to the caller.
 */
#include "data/models/open_router_completion_choice_model.h"

#include "core/json/json_fields.h"

OpenRouterCompletionChoiceModel OpenRouterCompletionChoiceModel::fromJson(const QJsonObject& json) {
    OpenRouterCompletionChoiceModel choice;
    // A choice without a message is accepted and leaves the field empty, but a message that is
    // present must be readable.
    if (const auto message = JsonFields::optionalObject(json, u"message")) {
        choice.message = OpenRouterMessageResponseModel::fromJson(*message);
    }
    // The key pair lets both spellings fill the same field, so the camelCase key written by toJson
    // is understood here too.
    choice.finishReason = JsonFields::optionalString(json, JsonKey(u"finish_reason", u"finishReason"));
    choice.nativeFinishReason =
        JsonFields::optionalString(json, JsonKey(u"native_finish_reason", u"nativeFinishReason"));
    choice.index = JsonFields::optionalInteger(json, u"index");
    if (const auto logprobs = JsonFields::optionalObject(json, u"logprobs")) {
        choice.logprobs = OpenRouterLogprobsModel::fromJson(*logprobs);
    }
    return choice;
}

QJsonObject OpenRouterCompletionChoiceModel::toJson() const {
    QJsonObject json;
    json.insert(u"message", JsonFields::orNull(message));
    json.insert(u"finishReason", JsonFields::orNull(finishReason));
    json.insert(u"nativeFinishReason", JsonFields::orNull(nativeFinishReason));
    json.insert(u"index", JsonFields::orNull(index));
    json.insert(u"logprobs", JsonFields::orNull(logprobs));
    return json;
}
