/*
 * Reads the answer message of a choice, writes it as JSON and picks the text to show for it.
 * Reading takes both spellings of the tool-call key, so the camelCase key that toJson() writes is
 * accepted too. textOrReason() falls back from content to refusal to a fixed line.
 */
#include "data/models/open_router_message_response_model.h"

#include "core/json/json_fields.h"

OpenRouterMessageResponseModel OpenRouterMessageResponseModel::fromJson(const QJsonObject& json) {
    return OpenRouterMessageResponseModel{
        .role = JsonFields::requireString(json, u"role"),
        .content = JsonFields::optionalString(json, u"content"),
        .refusal = JsonFields::optionalString(json, u"refusal"),
        .toolCalls = JsonFields::optionalObjectList(json, JsonKey(u"tool_calls", u"toolCalls"),
                                                    &OpenRouterToolCallModel::fromJson),
        .images = JsonFields::optionalObjectList(json, u"images", &OpenRouterImageModel::fromJson),
    };
}

QJsonObject OpenRouterMessageResponseModel::toJson() const {
    QJsonObject json;
    json.insert(u"role", role);
    json.insert(u"content", JsonFields::orNull(content));
    json.insert(u"refusal", JsonFields::orNull(refusal));
    json.insert(u"toolCalls", JsonFields::orNull(toolCalls));
    json.insert(u"images", JsonFields::orNull(images));
    return json;
}

QString OpenRouterMessageResponseModel::textOrReason(const std::optional<QString>& finishReason) const {
    // Content is not trimmed for this test, so content made only of spaces is returned as it is,
    // while such a refusal is skipped.
    if (content && !content->isEmpty()) {
        return *content;
    }
    if (refusal && !refusal->trimmed().isEmpty()) {
        return *refusal;
    }
    return noTextLine(finishReason);
}

QString OpenRouterMessageResponseModel::noTextLine(const std::optional<QString>& finishReason) {
    // An absent reason compares unequal to the text, so it gets the general line below.
    if (finishReason == u"length") {
        return QStringLiteral(
            "The model returned no text: it reached its token limit before writing an answer.");
    }
    return QStringLiteral("The model returned no text.");
}
