/*
 * Converts a cloud chat message row to a typed record and back, column by column. Role, status and
 * vote result stay plain text here, so values this program does not know survive the round trip
 * unchanged. Embedded attachment rows are kept as raw JSON objects, which leaves their
 * interpretation to whoever uses them.
 */
#include "data/models/cloud/cloud_chat_message.h"

#include "core/json/json_fields.h"

#include <QJsonArray>

namespace {

// The list reader takes a converter for each element; this one hands the object through untouched,
// so a malformed attachment column does not make the whole message fail to read.
QJsonObject embeddedAttachmentRow(const QJsonObject& row) {
    return row;
}

}  // namespace

// Only the ids, role, content and the two times are required. A row without a status counts as
// "completed", missing flags count as false, and a row read without its attachments gets an empty
// list, so an empty list does not prove that the message has none.
CloudChatMessage CloudChatMessage::fromJson(const QJsonObject& row) {
    return CloudChatMessage{
        .id = JsonFields::requireString(row, u"id"),
        .sessionId = JsonFields::requireString(row, u"session_id"),
        .userId = JsonFields::requireString(row, u"user_id"),
        .role = JsonFields::requireString(row, u"role"),
        .content = JsonFields::requireString(row, u"content"),
        .modelId = JsonFields::optionalString(row, u"model_id"),
        .modelName = JsonFields::optionalString(row, u"model_name"),
        .modelProvider = JsonFields::optionalString(row, u"model_provider"),
        .systemPrompt = JsonFields::optionalString(row, u"system_prompt"),
        .createdAt = JsonFields::requireTimestamp(row, u"created_at"),
        .updatedAt = JsonFields::requireTimestamp(row, u"updated_at"),
        .promptTokens = JsonFields::optionalWholeNumber(row, u"prompt_tokens"),
        .completionTokens = JsonFields::optionalWholeNumber(row, u"completion_tokens"),
        .totalTokens = JsonFields::optionalWholeNumber(row, u"total_tokens"),
        .isEnhanced = JsonFields::boolOr(row, u"is_enhanced", false),
        .enhancementConfig = JsonFields::optionalObject(row, u"enhancement_config"),
        .metadata = JsonFields::optionalObject(row, u"metadata").value_or(QJsonObject()),
        .errorMessage = JsonFields::optionalString(row, u"error_message"),
        .status = JsonFields::stringOr(row, u"status", QStringLiteral("completed")),
        .comparisonGroupId = JsonFields::optionalString(row, u"comparison_group_id"),
        .isComparisonResponse = JsonFields::boolOr(row, u"is_comparison_response", false),
        .comparisonPosition = JsonFields::optionalWholeNumber(row, u"comparison_position"),
        .voteResult = JsonFields::optionalString(row, u"vote_result"),
        .wasRevealed = JsonFields::boolOr(row, u"was_revealed", false),
        .attachments = JsonFields::optionalObjectList(row, u"attachments", embeddedAttachmentRow)
                           .value_or(QList<QJsonObject>()),
    };
}

// Writes every column, including those that were missing when the row was read: a message read
// without a status is written with "completed".
QJsonObject CloudChatMessage::toJson() const {
    QJsonObject row;
    row.insert(u"id", id);
    row.insert(u"session_id", sessionId);
    row.insert(u"user_id", userId);
    row.insert(u"role", role);
    row.insert(u"content", content);
    row.insert(u"model_id", JsonFields::orNull(modelId));
    row.insert(u"model_name", JsonFields::orNull(modelName));
    row.insert(u"model_provider", JsonFields::orNull(modelProvider));
    row.insert(u"system_prompt", JsonFields::orNull(systemPrompt));
    row.insert(u"created_at", createdAt.toIso8601());
    row.insert(u"updated_at", updatedAt.toIso8601());
    // Unknown token counts are written as null and not as 0, which would claim a measured count.
    row.insert(u"prompt_tokens", JsonFields::orNull(promptTokens));
    row.insert(u"completion_tokens", JsonFields::orNull(completionTokens));
    row.insert(u"total_tokens", JsonFields::orNull(totalTokens));
    row.insert(u"is_enhanced", isEnhanced);
    // Unlike `metadata`, which becomes an empty object when absent, a missing configuration stays
    // missing and is written as null.
    row.insert(u"enhancement_config", JsonFields::orNull(enhancementConfig));
    row.insert(u"metadata", metadata);
    row.insert(u"error_message", JsonFields::orNull(errorMessage));
    row.insert(u"status", status);
    row.insert(u"comparison_group_id", JsonFields::orNull(comparisonGroupId));
    row.insert(u"is_comparison_response", isComparisonResponse);
    row.insert(u"comparison_position", JsonFields::orNull(comparisonPosition));
    row.insert(u"vote_result", JsonFields::orNull(voteResult));
    row.insert(u"was_revealed", wasRevealed);
    // The attachments go back into the row as the same raw objects, so columns that
    // CloudAttachment does not know are kept.
    row.insert(u"attachments", JsonFields::toJsonValue(attachments));
    return row;
}
