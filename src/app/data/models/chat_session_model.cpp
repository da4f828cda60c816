/*
 * Converts a session between two forms. The plain JSON uses camel-case keys and carries the
 * messages inside, while the database row uses snake-case columns and carries only their count. A
 * session read from a row therefore needs its messages handed in by the caller.
 */
#include "data/models/chat_session_model.h"

#include "core/json/json_fields.h"

ChatSessionModel ChatSessionModel::create(const QString& id, const QString& name, const Clock& clock) {
    // Read once so that both times are identical.
    const Timestamp now = clock.now();
    return ChatSessionModel{.id = id, .name = name, .createdAt = now, .updatedAt = now};
}

ChatSessionModel ChatSessionModel::fromJson(const QJsonObject& json) {
    return ChatSessionModel{
        .id = JsonFields::requireString(json, u"id"),
        .name = JsonFields::requireString(json, u"name"),
        .createdAt = JsonFields::requireTimestamp(json, u"createdAt"),
        .updatedAt = JsonFields::requireTimestamp(json, u"updatedAt"),
        .messages = JsonFields::requireObjectList(json, u"messages", &UnifiedChatMessageModel::fromJson),
    };
}

QJsonObject ChatSessionModel::toJson() const {
    QJsonObject json;
    json.insert(u"id", id);
    json.insert(u"name", name);
    json.insert(u"createdAt", createdAt.toIso8601());
    json.insert(u"updatedAt", updatedAt.toIso8601());
    json.insert(u"messages", JsonFields::toJsonValue(messages));
    return json;
}

// The messages are taken as given: neither their order nor their number is compared with the
// `message_count` in the row's metadata.
ChatSessionModel ChatSessionModel::fromSupabaseJson(const QJsonObject& row,
                                                    const QList<UnifiedChatMessageModel>& messages) {
    return ChatSessionModel{
        .id = JsonFields::requireString(row, u"id"),
        .name = JsonFields::requireString(row, u"name"),
        .createdAt = JsonFields::requireTimestamp(row, u"created_at"),
        .updatedAt = JsonFields::requireTimestamp(row, u"updated_at"),
        .messages = messages,
    };
}

QJsonObject ChatSessionModel::toSupabaseJson() const {
    QJsonObject metadata;
    // The count is taken from the list at the moment of writing, so a session converted before its
    // messages are loaded writes 0.
    metadata.insert(u"message_count", qint64(messages.size()));
    QJsonObject row;
    row.insert(u"id", id);
    row.insert(u"name", name);
    row.insert(u"created_at", createdAt.toIso8601());
    row.insert(u"updated_at", updatedAt.toIso8601());
    row.insert(u"metadata", metadata);
    return row;
}
