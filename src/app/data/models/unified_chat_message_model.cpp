#include "data/models/unified_chat_message_model.h"

#include "core/helpers/uuid_generator.h"
#include "core/json/json_fields.h"

#include <exception>

namespace {

// Role texts of gateway answers: "developer" and "tool" both become tool; unknown texts assistant.
ChatRole roleFromGatewayText(const QString& text) {
    const QString lower = text.toLower();
    if (lower == QLatin1String("user")) {
        return ChatRole::user;
    }
    if (lower == QLatin1String("system")) {
        return ChatRole::system;
    }
    if (lower == QLatin1String("tool") || lower == QLatin1String("developer")) {
        return ChatRole::tool;
    }
    return ChatRole::assistant;
}

MessageContentType answerContentType(const std::optional<OpenRouterMessageResponseModel>& message) {
    if (!message) {
        return MessageContentType::text;
    }
    if (message->toolCalls && !message->toolCalls->isEmpty()) {
        return MessageContentType::toolCall;
    }
    if (message->images && !message->images->isEmpty()) {
        return message->content && !message->content->isEmpty() ? MessageContentType::mixed
                                                                : MessageContentType::image;
    }
    return MessageContentType::text;
}

UnifiedChatMessageModel newAssistantMessage(const Clock& clock) {
    return UnifiedChatMessageModel{
        .id = UuidGenerator().v4(),
        .role = ChatRole::assistant,
        .timestamp = clock.now(),
        .isMine = false,
    };
}

}  // namespace

UnifiedChatMessageModel UnifiedChatMessageModel::fromUser(const QString& content,
                                                          const QList<AttachmentModel>& attachments,
                                                          const std::optional<QString>& name,
                                                          const Clock& clock) {
    return UnifiedChatMessageModel{
        .id = UuidGenerator().v4(),
        .content = content,
        .role = ChatRole::user,
        .timestamp = clock.now(),
        .isMine = true,
        .senderName = name,
        .attachments = attachments,
        .hasAttachments = !attachments.isEmpty(),
    };
}

UnifiedChatMessageModel UnifiedChatMessageModel::fromAssistant(const QString& content, bool isLoading,
                                                               bool hasError,
                                                               const std::optional<QString>& errorMessage,
                                                               const QString& name, const Clock& clock) {
    UnifiedChatMessageModel message = newAssistantMessage(clock);
    message.content = content;
    message.isLoading = isLoading;
    message.hasError = hasError;
    message.errorMessage = errorMessage;
    message.senderName = name;
    return message;
}

UnifiedChatMessageModel UnifiedChatMessageModel::fromBattleMode(const QString& id, const QString& modelAId,
                                                                const QString& modelAName,
                                                                const QString& modelBId,
                                                                const QString& modelBName,
                                                                const Clock& clock) {
    UnifiedChatMessageModel message = newAssistantMessage(clock);
    message.id = id;
    message.content = QStringLiteral("Battle Mode Response");
    message.isLoading = true;
    message.isBattleMode = true;
    message.battleModelAId = modelAId;
    message.battleModelAName = modelAName;
    message.battleModelBId = modelBId;
    message.battleModelBName = modelBName;
    return message;
}

UnifiedChatMessageModel UnifiedChatMessageModel::fromCompletionResponse(
    const OpenRouterCompletionResponseModel& response, const QString& conversationId, const Clock& clock) {
    UnifiedChatMessageModel message = newAssistantMessage(clock);
    try {
        if (response.choices && !response.choices->isEmpty()) {
            const OpenRouterCompletionChoiceModel& choice = response.choices->first();
            const std::optional<OpenRouterMessageResponseModel>& answer = choice.message;
            QJsonObject metadata;
            metadata.insert(u"conversation_id", conversationId);
            if (response.id) {
                metadata.insert(u"response_id", *response.id);
            }
            if (response.created) {
                metadata.insert(u"created", *response.created);
            }
            if (response.systemFingerprint) {
                metadata.insert(u"system_fingerprint", *response.systemFingerprint);
            }
            message.content = answer && answer->content ? *answer->content : QString();
            message.role = answer ? roleFromGatewayText(answer->role) : ChatRole::assistant;
            message.modelUsed = response.model;
            message.finishReason = choice.finishReason;
            message.usage = response.usage;
            message.toolCalls = answer ? answer->toolCalls : std::nullopt;
            message.contentType = answerContentType(answer);
            message.generatedImages = answer ? answer->images : std::nullopt;
            message.metadata = metadata;
            return message;
        }
        QJsonObject metadata;
        metadata.insert(u"response_id", JsonFields::orNull(response.id));
        metadata.insert(u"conversation_id", conversationId);
        metadata.insert(u"created", JsonFields::orNull(response.created));
        message.hasError = true;
        message.errorMessage =
            response.failureMessage().value_or(QStringLiteral("No choices in completion response"));
        message.metadata = metadata;
        return message;
    } catch (const std::exception& failure) {
        UnifiedChatMessageModel error = newAssistantMessage(clock);
        QJsonObject metadata;
        metadata.insert(u"conversation_id", conversationId);
        metadata.insert(u"response_id", JsonFields::orNull(response.id));
        error.content = QStringLiteral("Error processing response");
        error.hasError = true;
        error.errorMessage =
            QStringLiteral("Failed to convert completion response: ") + QString::fromUtf8(failure.what());
        error.metadata = metadata;
        return error;
    }
}

UnifiedChatMessageModel UnifiedChatMessageModel::fromJson(const QJsonObject& json) {
    UnifiedChatMessageModel message;
    message.id = JsonFields::requireString(json, u"id");
    message.content = JsonFields::requireString(json, u"content");
    message.role = JsonFields::requireEnum(json, u"role", chatRoleNames());
    message.timestamp = JsonFields::requireTimestamp(json, u"timestamp");
    message.isMine = JsonFields::requireBool(json, u"isMine");
    message.isLoading = JsonFields::boolOr(json, u"isLoading", false);
    message.hasError = JsonFields::boolOr(json, u"hasError", false);
    message.errorMessage = JsonFields::optionalString(json, u"errorMessage");
    message.senderName = JsonFields::optionalString(json, u"senderName");
    message.senderAvatar = JsonFields::optionalString(json, u"senderAvatar");
    message.modelUsed = JsonFields::optionalString(json, u"modelUsed");
    message.finishReason = JsonFields::optionalString(json, u"finishReason");
    if (const auto usage = JsonFields::optionalObject(json, u"usage")) {
        message.usage = OpenRouterUsageModel::fromJson(*usage);
    }
    message.toolCalls =
        JsonFields::optionalObjectList(json, u"toolCalls", &OpenRouterToolCallModel::fromJson);
    message.toolCallId = JsonFields::optionalString(json, u"toolCallId");
    message.contentType =
        JsonFields::enumOr(json, u"contentType", messageContentTypeNames(), MessageContentType::text);
    message.images = JsonFields::optionalObjectList(json, u"images", &OpenRouterImageContentModel::fromJson);
    message.generatedImages =
        JsonFields::optionalObjectList(json, u"generatedImages", &OpenRouterImageModel::fromJson);
    message.metadata = JsonFields::optionalObject(json, u"metadata");
    message.attachments = JsonFields::optionalObjectList(json, u"attachments", &AttachmentModel::fromJson)
                              .value_or(QList<AttachmentModel>());
    message.hasAttachments = JsonFields::boolOr(json, u"hasAttachments", false);
    message.isBattleMode = JsonFields::boolOr(json, u"isBattleMode", false);
    message.isSideBySideMode = JsonFields::boolOr(json, u"isSideBySideMode", false);
    message.battleModelAId = JsonFields::optionalString(json, u"battleModelAId");
    message.battleModelBId = JsonFields::optionalString(json, u"battleModelBId");
    message.battleModelAName = JsonFields::optionalString(json, u"battleModelAName");
    message.battleModelBName = JsonFields::optionalString(json, u"battleModelBName");
    message.battleResponseA = JsonFields::optionalString(json, u"battleResponseA");
    message.battleResponseB = JsonFields::optionalString(json, u"battleResponseB");
    message.battleVoteResult = JsonFields::optionalString(json, u"battleVoteResult");
    message.battleWinnerId = JsonFields::optionalString(json, u"battleWinnerId");
    message.isBattleRevealed = JsonFields::boolOr(json, u"isBattleRevealed", false);
    return message;
}

QJsonObject UnifiedChatMessageModel::toJson() const {
    using JsonFields::orNull;
    QJsonObject json;
    json.insert(u"id", id);
    json.insert(u"content", content);
    json.insert(u"role", toString(role));
    json.insert(u"timestamp", timestamp.toIso8601());
    json.insert(u"isMine", isMine);
    json.insert(u"isLoading", isLoading);
    json.insert(u"hasError", hasError);
    json.insert(u"errorMessage", orNull(errorMessage));
    json.insert(u"senderName", orNull(senderName));
    json.insert(u"senderAvatar", orNull(senderAvatar));
    json.insert(u"modelUsed", orNull(modelUsed));
    json.insert(u"finishReason", orNull(finishReason));
    json.insert(u"usage", orNull(usage));
    json.insert(u"toolCalls", orNull(toolCalls));
    json.insert(u"toolCallId", orNull(toolCallId));
    json.insert(u"contentType", toString(contentType));
    json.insert(u"images", orNull(images));
    json.insert(u"generatedImages", orNull(generatedImages));
    json.insert(u"metadata", orNull(metadata));
    json.insert(u"attachments", JsonFields::toJsonValue(attachments));
    json.insert(u"hasAttachments", hasAttachments);
    json.insert(u"isBattleMode", isBattleMode);
    json.insert(u"isSideBySideMode", isSideBySideMode);
    json.insert(u"battleModelAId", orNull(battleModelAId));
    json.insert(u"battleModelBId", orNull(battleModelBId));
    json.insert(u"battleModelAName", orNull(battleModelAName));
    json.insert(u"battleModelBName", orNull(battleModelBName));
    json.insert(u"battleResponseA", orNull(battleResponseA));
    json.insert(u"battleResponseB", orNull(battleResponseB));
    json.insert(u"battleVoteResult", orNull(battleVoteResult));
    json.insert(u"battleWinnerId", orNull(battleWinnerId));
    json.insert(u"isBattleRevealed", isBattleRevealed);
    return json;
}

QStringList UnifiedChatMessageModel::validationErrors() const {
    // Answers carry their pictures in generatedImages, so either list satisfies the image checks.
    const bool hasAnyImage =
        (images && !images->isEmpty()) || (generatedImages && !generatedImages->isEmpty());
    QStringList errors;
    if (id.isEmpty()) {
        errors.append(QStringLiteral("Message ID cannot be empty"));
    }
    if (content.isEmpty() && contentType != MessageContentType::image) {
        errors.append(QStringLiteral("Message content cannot be empty for non-image messages"));
    }
    if (contentType == MessageContentType::image && !hasAnyImage) {
        errors.append(QStringLiteral("Image messages must have at least one image"));
    }
    if (contentType == MessageContentType::mixed && !hasAnyImage) {
        errors.append(QStringLiteral("Mixed content messages must have at least one image"));
    }
    if (contentType == MessageContentType::toolCall && (!toolCalls || toolCalls->isEmpty())) {
        errors.append(QStringLiteral("Tool call messages must have at least one tool call"));
    }
    if (contentType == MessageContentType::toolResponse && !toolCallId) {
        errors.append(QStringLiteral("Tool response messages must have a tool call ID"));
    }
    if (hasAttachments && attachments.isEmpty()) {
        errors.append(QStringLiteral("hasAttachments is true but attachments list is empty"));
    }
    if (!hasAttachments && !attachments.isEmpty()) {
        errors.append(QStringLiteral("hasAttachments is false but attachments list is not empty"));
    }
    for (qsizetype i = 0; i < attachments.size(); ++i) {
        const QStringList attachmentErrors = attachments[i].validationErrors();
        if (!attachmentErrors.isEmpty()) {
            errors.append(QStringLiteral("Attachment %1 is invalid: %2")
                              .arg(i)
                              .arg(attachmentErrors.join(QStringLiteral(", "))));
        }
    }
    return errors;
}

QList<AttachmentModel> UnifiedChatMessageModel::getAttachmentsByType(AttachmentType type) const {
    QList<AttachmentModel> result;
    for (const AttachmentModel& attachment : attachments) {
        if (attachment.type == type) {
            result.append(attachment);
        }
    }
    return result;
}

QList<AttachmentModel> UnifiedChatMessageModel::availableImageAttachments() const {
    QList<AttachmentModel> result;
    for (const AttachmentModel& attachment : attachments) {
        if (attachment.type == AttachmentType::image && attachment.isAvailable) {
            result.append(attachment);
        }
    }
    return result;
}
