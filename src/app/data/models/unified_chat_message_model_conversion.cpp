// The two shapes in which a chat message leaves the device: a gateway request message and a
// `chat_messages` row.
#include "data/models/unified_chat_message_model.h"

#include "core/exceptions/general_exception.h"
#include "core/json/json_fields.h"

#include <exception>

namespace {

OpenRouterMessageRoleEnum gatewayRole(ChatRole role) {
    switch (role) {
        case ChatRole::user:
            return OpenRouterMessageRoleEnum::user;
        case ChatRole::assistant:
            return OpenRouterMessageRoleEnum::assistant;
        case ChatRole::system:
            return OpenRouterMessageRoleEnum::system;
        case ChatRole::tool:
            return OpenRouterMessageRoleEnum::tool;
    }
    return OpenRouterMessageRoleEnum::user;
}

}  // namespace

OpenRouterMessageModel UnifiedChatMessageModel::toOpenRouterMessage() const {
    const OpenRouterMessageRoleEnum gateway = gatewayRole(role);
    const bool hasImages = images && !images->isEmpty();
    if (contentType == MessageContentType::mixed && hasImages) {
        QList<OpenRouterContentPart> parts;
        if (!content.isEmpty()) {
            parts.append(OpenRouterTextContentModel{.text = content});
        }
        for (const OpenRouterImageContentModel& image : *images) {
            parts.append(image);
        }
        return OpenRouterMessageModel::fromParts(gateway, parts);
    }
    if (contentType == MessageContentType::image && hasImages) {
        QList<OpenRouterContentPart> parts;
        for (const OpenRouterImageContentModel& image : *images) {
            parts.append(image);
        }
        return OpenRouterMessageModel::fromParts(gateway, parts);
    }
    return OpenRouterMessageModel::fromText(gateway, content);
}

OpenRouterMessageModel UnifiedChatMessageModel::toOpenRouterMessageWithAttachments() const {
    if (hasAttachments && !attachments.isEmpty()) {
        try {
            return OpenRouterMessageModel::fromParts(gatewayRole(role), createMixedContent());
        } catch (const std::exception&) {
            return toOpenRouterMessage();
        }
    }
    return toOpenRouterMessage();
}

QList<OpenRouterContentPart> UnifiedChatMessageModel::createMixedContent() const {
    QList<OpenRouterContentPart> parts;
    if (!content.isEmpty()) {
        parts.append(OpenRouterTextContentModel{.text = content});
    }
    for (const AttachmentModel& attachment : attachments) {
        if (!attachment.isOpenRouterSupported()) {
            continue;
        }
        try {
            parts.append(attachment.type == AttachmentType::image ? formatImageAttachment(attachment)
                                                                  : formatPdfAttachment(attachment));
        } catch (const std::exception&) {
            // An attachment whose content cannot be read is left out of the prompt.
        }
    }
    return parts;
}

QJsonObject UnifiedChatMessageModel::formatImageAttachment(const AttachmentModel& attachment) {
    if (attachment.type != AttachmentType::image) {
        throw GeneralException(QStringLiteral("Attachment is not an image: ") + attachment.mimeType);
    }
    QJsonObject imageUrl;
    imageUrl.insert(u"url", attachment.getBase64Data());
    QJsonObject part;
    part.insert(u"type", QStringLiteral("image_url"));
    part.insert(u"image_url", imageUrl);
    return part;
}

QJsonObject UnifiedChatMessageModel::formatPdfAttachment(const AttachmentModel& attachment) {
    QJsonObject file;
    file.insert(u"filename", attachment.name);
    file.insert(u"file_data", attachment.getBase64Data());
    QJsonObject part;
    part.insert(u"type", QStringLiteral("file"));
    part.insert(u"file", file);
    return part;
}

UnifiedChatMessageModel UnifiedChatMessageModel::fromSupabaseJson(const QJsonObject& row,
                                                                  const QList<AttachmentModel>& attachments) {
    UnifiedChatMessageModel message;
    message.id = JsonFields::requireString(row, u"id");
    message.content = JsonFields::requireString(row, u"content");
    message.role = chatRoleNames()
                       .valueOfIgnoringCase(JsonFields::requireString(row, u"role"))
                       .value_or(ChatRole::assistant);
    message.timestamp = JsonFields::requireTimestamp(row, u"timestamp");
    message.isMine = JsonFields::requireBool(row, u"is_mine");
    message.isLoading = JsonFields::boolOr(row, u"is_loading", false);
    message.hasError = JsonFields::boolOr(row, u"has_error", false);
    message.errorMessage = JsonFields::optionalString(row, u"error_message");
    message.senderName = JsonFields::optionalString(row, u"sender_name");
    message.senderAvatar = JsonFields::optionalString(row, u"sender_avatar");
    message.modelUsed = JsonFields::optionalString(row, u"model_used");
    message.finishReason = JsonFields::optionalString(row, u"finish_reason");
    if (const auto usage = JsonFields::optionalObject(row, u"usage_data")) {
        message.usage = OpenRouterUsageModel::fromJson(*usage);
    }
    message.toolCalls =
        JsonFields::optionalObjectList(row, u"tool_calls", &OpenRouterToolCallModel::fromJson);
    message.toolCallId = JsonFields::optionalString(row, u"tool_call_id");
    if (const auto contentType = JsonFields::optionalString(row, u"content_type")) {
        message.contentType =
            messageContentTypeNames().valueOfIgnoringCase(*contentType).value_or(MessageContentType::text);
    }
    message.images = JsonFields::optionalObjectList(row, u"images", &OpenRouterImageContentModel::fromJson);
    message.generatedImages =
        JsonFields::optionalObjectList(row, u"generated_images", &OpenRouterImageModel::fromJson);
    message.metadata = JsonFields::optionalObject(row, u"metadata");
    message.attachments = attachments;
    message.hasAttachments = !attachments.isEmpty();
    message.isBattleMode = JsonFields::boolOr(row, u"is_battle_mode", false);
    message.isSideBySideMode = JsonFields::boolOr(row, u"is_side_by_side_mode", false);
    message.battleModelAId = JsonFields::optionalString(row, u"battle_model_a_id");
    message.battleModelBId = JsonFields::optionalString(row, u"battle_model_b_id");
    message.battleModelAName = JsonFields::optionalString(row, u"battle_model_a_name");
    message.battleModelBName = JsonFields::optionalString(row, u"battle_model_b_name");
    message.battleResponseA = JsonFields::optionalString(row, u"battle_response_a");
    message.battleResponseB = JsonFields::optionalString(row, u"battle_response_b");
    message.battleVoteResult = JsonFields::optionalString(row, u"battle_vote_result");
    message.battleWinnerId = JsonFields::optionalString(row, u"battle_winner_id");
    message.isBattleRevealed = JsonFields::boolOr(row, u"is_battle_revealed", false);
    return message;
}

QJsonObject UnifiedChatMessageModel::toSupabaseJson(const QString& sessionId, const QString& userId) const {
    using JsonFields::orNull;
    QJsonObject row;
    row.insert(u"id", id);
    row.insert(u"session_id", sessionId);
    row.insert(u"user_id", userId);
    row.insert(u"content", content);
    row.insert(u"role", toString(role));
    row.insert(u"timestamp", timestamp.toIso8601());
    row.insert(u"is_mine", isMine);
    row.insert(u"is_loading", isLoading);
    row.insert(u"has_error", hasError);
    row.insert(u"error_message", orNull(errorMessage));
    row.insert(u"sender_name", orNull(senderName));
    row.insert(u"sender_avatar", orNull(senderAvatar));
    row.insert(u"model_used", orNull(modelUsed));
    row.insert(u"finish_reason", orNull(finishReason));
    row.insert(u"usage_data", orNull(usage));
    row.insert(u"tool_calls", orNull(toolCalls));
    row.insert(u"tool_call_id", orNull(toolCallId));
    row.insert(u"content_type", toString(contentType));
    row.insert(u"images", orNull(images));
    row.insert(u"generated_images", orNull(generatedImages));
    row.insert(u"metadata", orNull(metadata));
    row.insert(u"has_attachments", hasAttachments);
    row.insert(u"is_battle_mode", isBattleMode);
    row.insert(u"is_side_by_side_mode", isSideBySideMode);
    row.insert(u"battle_model_a_id", orNull(battleModelAId));
    row.insert(u"battle_model_b_id", orNull(battleModelBId));
    row.insert(u"battle_model_a_name", orNull(battleModelAName));
    row.insert(u"battle_model_b_name", orNull(battleModelBName));
    row.insert(u"battle_response_a", orNull(battleResponseA));
    row.insert(u"battle_response_b", orNull(battleResponseB));
    row.insert(u"battle_vote_result", orNull(battleVoteResult));
    row.insert(u"battle_winner_id", orNull(battleWinnerId));
    row.insert(u"is_battle_revealed", isBattleRevealed);
    return row;
}
