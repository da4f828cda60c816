/*
 * Builds chat messages from user input, assistant texts and gateway completions, reads and writes
 * them as JSON, and checks them. The device's JSON and the table rows share readMessage and
 * writeMessage, where a MessageForm picks the keys and the few differences, so a new field has to
 * be added to both to survive a round trip. Assistant messages start from newAssistantMessage,
 * which supplies an ID and the clock's time. A row's attachments travel apart from it and are
 * handed to fromSupabaseJson. None of the factories or readers calls validationErrors; that is
 * left to the caller.
 */
#include "data/models/unified_chat_message_model.h"

#include "core/helpers/uuid_generator.h"
#include "core/json/json_fields.h"

#include <cstddef>
#include <exception>

namespace {

// Role texts of gateway answers: "developer" and "tool" both become tool; unknown texts assistant.
ChatRole roleFromGatewayText(const QString& text) {
    // Lower-casing first makes the comparison ignore case, so "Developer" becomes tool too.
    // Unknown texts fall through to the last return instead of failing the whole answer.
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

// The order of the checks sets the precedence: an answer with both tool calls and pictures counts
// as a tool call. Lists that are present but empty count as absent.
MessageContentType answerContentType(const std::optional<OpenRouterMessageResponseModel>& message) {
    if (!message) {
        return MessageContentType::text;
    }
    if (message->toolCalls && !message->toolCalls->isEmpty()) {
        return MessageContentType::toolCall;
    }
    if (message->images && !message->images->isEmpty()) {
        // Pictures with text are mixed, pictures alone are image. fromCompletionResponse depends
        // on the difference, as it fills in a text for every type but image.
        return message->content && !message->content->isEmpty() ? MessageContentType::mixed
                                                                : MessageContentType::image;
    }
    return MessageContentType::text;
}

// The common start of assistant messages: a fresh random ID, the clock's time and isMine false.
// Fields not named here keep the model's defaults until the caller sets them.
UnifiedChatMessageModel newAssistantMessage(const Clock& clock) {
    return UnifiedChatMessageModel{
        .id = UuidGenerator().v4(),
        .role = ChatRole::assistant,
        .timestamp = clock.now(),
        .isMine = false,
    };
}

// A message is stored in two forms that carry the same fields under different keys: the device's own
// JSON (camelCase) and a `chat_messages` row (snake_case), which keeps its attachments in rows of
// their own and reads unknown enumeration texts leniently.
enum class MessageForm { stored, row };

template <std::size_t N, std::size_t M>
JsonKey messageKey(MessageForm form, const char16_t (&storedKey)[N], const char16_t (&rowKey)[M]) {
    // Both keys are taken as references to arrays, so only string literals or other char16_t
    // arrays fit, not pointers.
    return form == MessageForm::stored ? JsonKey(storedKey) : JsonKey(rowKey);
}

// Reads both forms field by field. `id`, `content`, `role`, `timestamp` and the isMine flag are
// required in either form; the other fields have a fallback or stay unset.
UnifiedChatMessageModel readMessage(const QJsonObject& json, MessageForm form) {
    // The parameters must stay references: taken by value, the literals would decay to pointers
    // and no longer match messageKey.
    const auto key = [form](const auto& storedKey, const auto& rowKey) {
        return messageKey(form, storedKey, rowKey);
    };
    const bool stored = form == MessageForm::stored;
    UnifiedChatMessageModel message;
    message.id = JsonFields::requireString(json, u"id");
    message.content = JsonFields::requireString(json, u"content");
    // The device form takes only a known role name. A row must hold a text as well, but case is
    // ignored and an unknown role reads as assistant, so such a row still loads.
    message.role = stored ? JsonFields::requireEnum(json, u"role", chatRoleNames())
                          : chatRoleNames()
                                .valueOfIgnoringCase(JsonFields::requireString(json, u"role"))
                                .value_or(ChatRole::assistant);
    message.timestamp = JsonFields::requireTimestamp(json, u"timestamp");
    message.isMine = JsonFields::requireBool(json, key(u"isMine", u"is_mine"));
    message.isLoading = JsonFields::boolOr(json, key(u"isLoading", u"is_loading"), false);
    message.hasError = JsonFields::boolOr(json, key(u"hasError", u"has_error"), false);
    message.errorMessage = JsonFields::optionalString(json, key(u"errorMessage", u"error_message"));
    message.senderName = JsonFields::optionalString(json, key(u"senderName", u"sender_name"));
    message.senderAvatar = JsonFields::optionalString(json, key(u"senderAvatar", u"sender_avatar"));
    message.modelUsed = JsonFields::optionalString(json, key(u"modelUsed", u"model_used"));
    message.finishReason = JsonFields::optionalString(json, key(u"finishReason", u"finish_reason"));
    if (const auto usage = JsonFields::optionalObject(json, key(u"usage", u"usage_data"))) {
        message.usage = OpenRouterUsageModel::fromJson(*usage);
    }
    message.toolCalls = JsonFields::optionalObjectList(json, key(u"toolCalls", u"tool_calls"),
                                                       &OpenRouterToolCallModel::fromJson);
    message.toolCallId = JsonFields::optionalString(json, key(u"toolCallId", u"tool_call_id"));
    if (stored) {
        // Without a content type the device form falls back to text, while a row leaves the
        // model's default untouched. A row's unknown text also reads as text.
        message.contentType =
            JsonFields::enumOr(json, u"contentType", messageContentTypeNames(), MessageContentType::text);
    } else if (const auto contentType = JsonFields::optionalString(json, u"content_type")) {
        message.contentType =
            messageContentTypeNames().valueOfIgnoringCase(*contentType).value_or(MessageContentType::text);
    }
    message.images = JsonFields::optionalObjectList(json, u"images", &OpenRouterImageContentModel::fromJson);
    message.generatedImages = JsonFields::optionalObjectList(
        json, key(u"generatedImages", u"generated_images"), &OpenRouterImageModel::fromJson);
    message.metadata = JsonFields::optionalObject(json, u"metadata");
    // A row's attachments and has_attachments are not read here; fromSupabaseJson sets both fields
    // from the list it is given. In the device form the flag is read as stored, so it can disagree
    // with the list, which validationErrors reports.
    if (stored) {
        message.attachments = JsonFields::optionalObjectList(json, u"attachments", &AttachmentModel::fromJson)
                                  .value_or(QList<AttachmentModel>());
        message.hasAttachments = JsonFields::boolOr(json, u"hasAttachments", false);
    }
    message.isBattleMode = JsonFields::boolOr(json, key(u"isBattleMode", u"is_battle_mode"), false);
    message.isSideBySideMode =
        JsonFields::boolOr(json, key(u"isSideBySideMode", u"is_side_by_side_mode"), false);
    message.battleModelAId = JsonFields::optionalString(json, key(u"battleModelAId", u"battle_model_a_id"));
    message.battleModelBId = JsonFields::optionalString(json, key(u"battleModelBId", u"battle_model_b_id"));
    message.battleModelAName =
        JsonFields::optionalString(json, key(u"battleModelAName", u"battle_model_a_name"));
    message.battleModelBName =
        JsonFields::optionalString(json, key(u"battleModelBName", u"battle_model_b_name"));
    message.battleResponseA = JsonFields::optionalString(json, key(u"battleResponseA", u"battle_response_a"));
    message.battleResponseB = JsonFields::optionalString(json, key(u"battleResponseB", u"battle_response_b"));
    message.battleVoteResult =
        JsonFields::optionalString(json, key(u"battleVoteResult", u"battle_vote_result"));
    message.battleWinnerId = JsonFields::optionalString(json, key(u"battleWinnerId", u"battle_winner_id"));
    message.isBattleRevealed =
        JsonFields::boolOr(json, key(u"isBattleRevealed", u"is_battle_revealed"), false);
    return message;
}

// Writes every field, absent values as null; a row leaves the attachments out.
void writeMessage(const UnifiedChatMessageModel& message, MessageForm form, QJsonObject& json) {
    using JsonFields::orNull;
    // Picks the key through the same messageKey as the reader, so the pair of names given here
    // must equal the pair in readMessage, or the field is lost on the way back.
    const auto put = [form, &json](const auto& storedKey, const auto& rowKey, const QJsonValue& value) {
        json.insert(messageKey(form, storedKey, rowKey).primary, value);
    };
    // Keys that are spelled alike in both forms are inserted directly; the rest go through put.
    // The object is extended rather than replaced, which lets toSupabaseJson add columns of its
    // own.
    json.insert(u"id", message.id);
    json.insert(u"content", message.content);
    json.insert(u"role", toString(message.role));
    json.insert(u"timestamp", message.timestamp.toIso8601());
    put(u"isMine", u"is_mine", message.isMine);
    put(u"isLoading", u"is_loading", message.isLoading);
    put(u"hasError", u"has_error", message.hasError);
    put(u"errorMessage", u"error_message", orNull(message.errorMessage));
    put(u"senderName", u"sender_name", orNull(message.senderName));
    put(u"senderAvatar", u"sender_avatar", orNull(message.senderAvatar));
    put(u"modelUsed", u"model_used", orNull(message.modelUsed));
    put(u"finishReason", u"finish_reason", orNull(message.finishReason));
    put(u"usage", u"usage_data", orNull(message.usage));
    put(u"toolCalls", u"tool_calls", orNull(message.toolCalls));
    put(u"toolCallId", u"tool_call_id", orNull(message.toolCallId));
    put(u"contentType", u"content_type", toString(message.contentType));
    json.insert(u"images", orNull(message.images));
    put(u"generatedImages", u"generated_images", orNull(message.generatedImages));
    json.insert(u"metadata", orNull(message.metadata));
    if (form == MessageForm::stored) {
        json.insert(u"attachments", JsonFields::toJsonValue(message.attachments));
    }
    // Written in both forms, though only the device form reads it back; for a row it records that
    // attachments exist elsewhere.
    put(u"hasAttachments", u"has_attachments", message.hasAttachments);
    put(u"isBattleMode", u"is_battle_mode", message.isBattleMode);
    put(u"isSideBySideMode", u"is_side_by_side_mode", message.isSideBySideMode);
    put(u"battleModelAId", u"battle_model_a_id", orNull(message.battleModelAId));
    put(u"battleModelBId", u"battle_model_b_id", orNull(message.battleModelBId));
    put(u"battleModelAName", u"battle_model_a_name", orNull(message.battleModelAName));
    put(u"battleModelBName", u"battle_model_b_name", orNull(message.battleModelBName));
    put(u"battleResponseA", u"battle_response_a", orNull(message.battleResponseA));
    put(u"battleResponseB", u"battle_response_b", orNull(message.battleResponseB));
    put(u"battleVoteResult", u"battle_vote_result", orNull(message.battleVoteResult));
    put(u"battleWinnerId", u"battle_winner_id", orNull(message.battleWinnerId));
    put(u"isBattleRevealed", u"is_battle_revealed", message.isBattleRevealed);
}

}  // namespace

UnifiedChatMessageModel UnifiedChatMessageModel::fromUser(const QString& content,
                                                          const QList<AttachmentModel>& attachments,
                                                          const std::optional<QString>& name,
                                                          const Clock& clock) {
    // hasAttachments is derived from the list, so the two agree from the start, as
    // validationErrors demands.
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
    // The texts and flags are taken as passed: hasError and errorMessage are not matched against
    // each other, so the caller has to keep them consistent.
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
    // Replaces the random ID from newAssistantMessage with the caller's, so the message can be
    // found again under an ID known beforehand.
    message.id = id;
    // Fixed placeholder text; the two answers have fields of their own, battleResponseA and
    // battleResponseB, which are not set here.
    message.content = QStringLiteral("Battle Mode Response");
    message.isLoading = true;
    message.isBattleMode = true;
    message.battleModelAId = modelAId;
    message.battleModelAName = modelAName;
    message.battleModelBId = modelBId;
    message.battleModelBName = modelBName;
    return message;
}

// Turns a gateway answer into one message and reports failures inside it: without choices, or when
// a standard exception is thrown in the try block, the result has hasError set and an
// errorMessage.
UnifiedChatMessageModel UnifiedChatMessageModel::fromCompletionResponse(
    const OpenRouterCompletionResponseModel& response, const QString& conversationId, const Clock& clock) {
    UnifiedChatMessageModel message = newAssistantMessage(clock);
    try {
        if (response.choices && !response.choices->isEmpty()) {
            // Only the first choice is used; further ones are ignored. The reference points into
            // `response`, so nothing is copied until the fields are assigned.
            const OpenRouterCompletionChoiceModel& choice = response.choices->first();
            const std::optional<OpenRouterMessageResponseModel>& answer = choice.message;
            QJsonObject metadata;
            metadata.insert(u"conversation_id", conversationId);
            // On this path unknown values leave their key out, whereas the two failure paths write
            // response_id as null. Readers of the metadata must cope with both.
            if (response.id) {
                metadata.insert(u"response_id", *response.id);
            }
            if (response.created) {
                metadata.insert(u"created", *response.created);
            }
            if (response.systemFingerprint) {
                metadata.insert(u"system_fingerprint", *response.systemFingerprint);
            }
            // Has to be set before the content, because the next check depends on it.
            message.contentType = answerContentType(answer);
            // An answer without text (a refusal, or a model that spent its tokens before writing) shows
            // why instead of an empty bubble; only a picture stands on its own.
            if (message.contentType != MessageContentType::image) {
                // With no message at all there is nothing to ask for a text, so the line is made
                // from the finish reason alone.
                message.content = answer ? answer->textOrReason(choice.finishReason)
                                         : OpenRouterMessageResponseModel::noTextLine(choice.finishReason);
            }
            // The role follows the gateway's text and may differ from assistant, while isMine
            // stays false from newAssistantMessage.
            message.role = answer ? roleFromGatewayText(answer->role) : ChatRole::assistant;
            message.modelUsed = response.model;
            message.finishReason = choice.finishReason;
            message.usage = response.usage;
            message.toolCalls = answer ? answer->toolCalls : std::nullopt;
            // The answer's pictures go to generatedImages, not to images, which is why
            // validationErrors accepts either list.
            message.generatedImages = answer ? answer->images : std::nullopt;
            message.metadata = metadata;
            return message;
        }
        QJsonObject metadata;
        metadata.insert(u"response_id", JsonFields::orNull(response.id));
        metadata.insert(u"conversation_id", conversationId);
        metadata.insert(u"created", JsonFields::orNull(response.created));
        message.hasError = true;
        // The response's own failure message has priority; the fixed text is used only when it
        // gives none.
        message.errorMessage =
            response.failureMessage().value_or(QStringLiteral("No choices in completion response"));
        message.metadata = metadata;
        return message;
    } catch (const std::exception& failure) {
        // Starts over with a new message, since the one outside the try block may already be
        // partly filled when the exception arrives. The error therefore has another ID.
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
    return readMessage(json, MessageForm::stored);
}

QJsonObject UnifiedChatMessageModel::toJson() const {
    QJsonObject json;
    writeMessage(*this, MessageForm::stored, json);
    return json;
}

// The row alone is not enough for a full message: load its attachments first and pass them in.
// They decide hasAttachments, whatever has_attachments says in the row.
UnifiedChatMessageModel UnifiedChatMessageModel::fromSupabaseJson(const QJsonObject& row,
                                                                  const QList<AttachmentModel>& attachments) {
    UnifiedChatMessageModel message = readMessage(row, MessageForm::row);
    message.attachments = attachments;
    message.hasAttachments = !attachments.isEmpty();
    return message;
}

QJsonObject UnifiedChatMessageModel::toSupabaseJson(const QString& sessionId, const QString& userId) const {
    QJsonObject row;
    // These two columns exist only in the row; readMessage does not read them, so a caller that
    // needs them must keep them itself. writeMessage uses neither key and cannot overwrite them.
    row.insert(u"session_id", sessionId);
    row.insert(u"user_id", userId);
    // The attachments themselves are not in the result and have to be saved separately.
    writeMessage(*this, MessageForm::row, row);
    return row;
}

// Collects every broken rule instead of stopping at the first; an empty list means that none was
// broken. The message is not changed.
QStringList UnifiedChatMessageModel::validationErrors() const {
    // Answers carry their pictures in generatedImages, so either list satisfies the image checks.
    const bool hasAnyImage =
        (images && !images->isEmpty()) || (generatedImages && !generatedImages->isEmpty());
    QStringList errors;
    if (id.isEmpty()) {
        errors.append(QStringLiteral("Message ID cannot be empty"));
    }
    // Only the image type may lack text. A tool call without content is reported too.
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
    // This check and the next keep the flag and the list in step: both set or both empty. Code
    // that edits the attachments has to update hasAttachments as well.
    if (hasAttachments && attachments.isEmpty()) {
        errors.append(QStringLiteral("hasAttachments is true but attachments list is empty"));
    }
    if (!hasAttachments && !attachments.isEmpty()) {
        errors.append(QStringLiteral("hasAttachments is false but attachments list is not empty"));
    }
    for (qsizetype i = 0; i < attachments.size(); ++i) {
        const QStringList attachmentErrors = attachments[i].validationErrors();
        if (!attachmentErrors.isEmpty()) {
            // The index counts from 0, so a fault in the first attachment reads "Attachment 0 is
            // invalid: ...", with all its errors joined by commas.
            errors.append(QStringLiteral("Attachment %1 is invalid: %2")
                              .arg(i)
                              .arg(attachmentErrors.join(QStringLiteral(", "))));
        }
    }
    return errors;
}

// Returns copies in list order, so changing them leaves the message as it is; no match gives an
// empty list.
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
        // Stricter than getAttachmentsByType(AttachmentType::image): an image whose isAvailable is
        // false is left out, so the two lists can differ in length.
        if (attachment.type == AttachmentType::image && attachment.isAvailable) {
            result.append(attachment);
        }
    }
    return result;
}
