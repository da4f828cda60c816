/*
 * Reads a prompt record from snake_case or camelCase keys and writes it in camelCase.
 */
#include "data/models/prompt_model.h"

#include "core/json/json_fields.h"

PromptModel PromptModel::fromJson(const QJsonObject& json) {
    std::optional<Timestamp> createdAt;
    // The time is optional but requireTimestamp() is not, so absence is tested first; a value that
    // is present but unreadable still throws.
    if (!JsonFields::isAbsent(json, {u"created_at", u"createdAt"})) {
        createdAt = JsonFields::requireTimestamp(json, {u"created_at", u"createdAt"});
    }
    return PromptModel{
        .id = JsonFields::requireInteger(json, u"id"),
        .act = JsonFields::requireString(json, u"act"),
        .prompt = JsonFields::requireString(json, u"prompt"),
        .forDevs = JsonFields::boolOr(json, {u"for_devs", u"forDevs"}, false),
        .createdAt = createdAt,
    };
}

QJsonObject PromptModel::toJson() const {
    QJsonObject json;
    json.insert(u"id", id);
    json.insert(u"act", act);
    json.insert(u"prompt", prompt);
    json.insert(u"forDevs", forDevs);
    // Both branches are wrapped in QJsonValue because a conditional expression needs one common
    // type.
    json.insert(u"createdAt", createdAt ? QJsonValue(createdAt->toIso8601()) : QJsonValue(QJsonValue::Null));
    return json;
}
