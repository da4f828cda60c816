/*
 * Converts a chat session row between its JSON form and the struct. Reading insists on the ids,
 * the title and the three dates, while flags, counts and metadata fall back to defaults. Writing
 * puts every column, so a row read without `is_favorite` comes back out with it set to false.
 */
#include "data/models/cloud/cloud_chat_session.h"

#include "core/json/json_fields.h"

CloudChatSession CloudChatSession::fromJson(const QJsonObject& row) {
    // Designated initialisers must keep the header's declaration order, and the columns are read
    // in that order, so with several bad columns the first one decides the error. A missing or
    // null `message_count` becomes 0 through `value_or`, whereas 2.5 throws.
    return CloudChatSession{
        .id = JsonFields::requireString(row, u"id"),
        .userId = JsonFields::requireString(row, u"user_id"),
        .title = JsonFields::requireString(row, u"title"),
        .createdAt = JsonFields::requireTimestamp(row, u"created_at"),
        .updatedAt = JsonFields::requireTimestamp(row, u"updated_at"),
        .lastMessageAt = JsonFields::requireTimestamp(row, u"last_message_at"),
        .isFavorite = JsonFields::boolOr(row, u"is_favorite", false),
        .isArchived = JsonFields::boolOr(row, u"is_archived", false),
        .messageCount = JsonFields::optionalWholeNumber(row, u"message_count").value_or(0),
        .totalTokensUsed = JsonFields::optionalWholeNumber(row, u"total_tokens_used").value_or(0),
        .metadata = JsonFields::optionalObject(row, u"metadata").value_or(QJsonObject()),
    };
}

QJsonObject CloudChatSession::toJson() const {
    QJsonObject row;
    row.insert(u"id", id);
    row.insert(u"user_id", userId);
    row.insert(u"title", title);
    row.insert(u"created_at", createdAt.toIso8601());
    row.insert(u"updated_at", updatedAt.toIso8601());
    row.insert(u"last_message_at", lastMessageAt.toIso8601());
    row.insert(u"is_favorite", isFavorite);
    row.insert(u"is_archived", isArchived);
    row.insert(u"message_count", messageCount);
    row.insert(u"total_tokens_used", totalTokensUsed);
    row.insert(u"metadata", metadata);
    return row;
}
