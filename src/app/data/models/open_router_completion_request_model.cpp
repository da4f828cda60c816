/*
 * Builds the body of a chat completion call from the request's fields. The messages are converted
 * one by one, keeping their order, and the other values go in under their snake_case keys.
 */
#include "data/models/open_router_completion_request_model.h"

#include "core/json/json_fields.h"

#include <QJsonArray>

QJsonObject OpenRouterCompletionRequestModel::toJson() const {
    QJsonArray messageArray;
    for (const OpenRouterMessageModel& message : messages) {
        messageArray.append(message.toJson());
    }
    QJsonObject json;
    json.insert(u"model", model);
    json.insert(u"messages", messageArray);
    // A QJsonValue field must be Null, not Undefined, when not given: inserting Undefined would
    // remove the key instead of writing null.
    json.insert(u"models", models);
    json.insert(u"provider", provider);
    json.insert(u"reasoning", reasoning);
    json.insert(u"usage", usage);
    json.insert(u"transforms", transforms);
    json.insert(u"stream", stream);
    json.insert(u"max_tokens", maxTokens);
    json.insert(u"temperature", temperature);
    json.insert(u"seed", seed);
    // An optional number needs orNull to become a JSON value, unlike topK, which already is one.
    json.insert(u"top_p", JsonFields::orNull(topP));
    json.insert(u"top_k", topK);
    json.insert(u"frequency_penalty", JsonFields::orNull(frequencyPenalty));
    json.insert(u"presence_penalty", JsonFields::orNull(presencePenalty));
    json.insert(u"repetition_penalty", repetitionPenalty);
    json.insert(u"top_logprobs", topLogprobs);
    json.insert(u"min_p", minP);
    json.insert(u"top_a", topA);
    json.insert(u"user", user);
    json.insert(u"tools", tools);
    json.insert(u"tool_choice", toolChoice);
    return json;
}
