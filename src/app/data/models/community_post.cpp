#include "data/models/community_post.h"

#include "core/json/json_fields.h"

CommunityPost CommunityPost::fromJson(const QJsonObject& json) {
    std::optional<ChatMode> mode;
    if (!JsonFields::isAbsent(json, u"mode")) {
        mode = JsonFields::requireEnum(json, u"mode", chatModeNames());
    }
    return CommunityPost{
        .userPrompt = JsonFields::optionalString(json, u"userPrompt"),
        .aiResponse = JsonFields::optionalString(json, u"aiResponse"),
        .systemPrompt = JsonFields::optionalString(json, u"systemPrompt"),
        .modelId = JsonFields::optionalString(json, u"modelId"),
        .modelName = JsonFields::optionalString(json, u"modelName"),
        .mode = mode,
        .ingredients = JsonFields::optionalObjectList(json, u"ingredients", &Ingredient::fromJson),
        .image = JsonFields::optionalString(json, u"image"),
        .history =
            JsonFields::optionalObjectList(json, u"history", [](const QJsonObject& entry) { return entry; }),
    };
}

QJsonObject CommunityPost::toJson() const {
    QJsonObject json;
    json.insert(u"userPrompt", JsonFields::orNull(userPrompt));
    json.insert(u"aiResponse", JsonFields::orNull(aiResponse));
    json.insert(u"systemPrompt", JsonFields::orNull(systemPrompt));
    json.insert(u"modelId", JsonFields::orNull(modelId));
    json.insert(u"modelName", JsonFields::orNull(modelName));
    json.insert(u"mode", mode ? QJsonValue(toJsonText(*mode)) : QJsonValue(QJsonValue::Null));
    json.insert(u"ingredients", JsonFields::orNull(ingredients));
    json.insert(u"image", JsonFields::orNull(image));
    json.insert(u"history", JsonFields::orNull(history));
    return json;
}
