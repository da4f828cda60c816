#pragma once

#include "data/models/attachment_model.h"
#include "data/models/chat_role.h"
#include "data/models/message_content_type.h"
#include "data/models/open_router_completion_response_model.h"
#include "data/models/open_router_image_content_model.h"
#include "data/models/open_router_image_model.h"
#include "data/models/open_router_message_model.h"
#include "data/models/open_router_tool_call_model.h"
#include "data/models/open_router_usage_model.h"
#include "platform/time/clock.h"
#include "platform/time/timestamp.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

/// One message of a chat of any kind: the user's prompts, answers, the loading placeholder, errors and
/// the placeholders of the two comparison modes.
struct UnifiedChatMessageModel {
    QString id{};
    QString content{};
    ChatRole role = ChatRole::user;
    Timestamp timestamp{};
    bool isMine = false;
    bool isLoading = false;
    bool hasError = false;
    std::optional<QString> errorMessage{};
    std::optional<QString> senderName{};
    std::optional<QString> senderAvatar{};
    std::optional<QString> modelUsed{};
    std::optional<QString> finishReason{};
    std::optional<OpenRouterUsageModel> usage{};
    std::optional<QList<OpenRouterToolCallModel>> toolCalls{};
    std::optional<QString> toolCallId{};
    MessageContentType contentType = MessageContentType::text;
    /// Image parts of the message's own content, sent with it.
    std::optional<QList<OpenRouterImageContentModel>> images{};
    /// Images the gateway returned with an answer.
    std::optional<QList<OpenRouterImageModel>> generatedImages{};
    /// The metadata key under which the message's backend row keeps its generated images, so the
    /// history shows the pictures the user made.
    static constexpr char kGeneratedImagesMetadataKey[] = "generated_images";
    std::optional<QJsonObject> metadata{};
    QList<AttachmentModel> attachments{};
    bool hasAttachments = false;
    bool isBattleMode = false;
    bool isSideBySideMode = false;
    std::optional<QString> battleModelAId{};
    std::optional<QString> battleModelBId{};
    std::optional<QString> battleModelAName{};
    std::optional<QString> battleModelBName{};
    std::optional<QString> battleResponseA{};
    std::optional<QString> battleResponseB{};
    /// The vote, as a value name of BattleVoteResult.
    std::optional<QString> battleVoteResult{};
    std::optional<QString> battleWinnerId{};
    bool isBattleRevealed = false;

    // Factories. Each draws a fresh random UUID and stamps the clock's current time.

    static UnifiedChatMessageModel fromUser(const QString& content,
                                            const QList<AttachmentModel>& attachments = {},
                                            const std::optional<QString>& name = std::nullopt,
                                            const Clock& clock = Clock::system());
    static UnifiedChatMessageModel fromAssistant(const QString& content, bool isLoading = false,
                                                 bool hasError = false,
                                                 const std::optional<QString>& errorMessage = std::nullopt,
                                                 const QString& name = QStringLiteral("Assistant"),
                                                 const Clock& clock = Clock::system());
    /// The assistant message for a gateway answer. Never throws: an answer without choices, or with
    /// only the gateway's error object, becomes an error message carrying the gateway's message.
    static UnifiedChatMessageModel fromCompletionResponse(const OpenRouterCompletionResponseModel& response,
                                                          const QString& conversationId,
                                                          const Clock& clock = Clock::system());
    /// The loading placeholder of a comparison between model A and model B, under the given id.
    static UnifiedChatMessageModel fromBattleMode(const QString& id, const QString& modelAId,
                                                  const QString& modelAName, const QString& modelBId,
                                                  const QString& modelBName,
                                                  const Clock& clock = Clock::system());

    /// The stored form. Needs `id`, `content`, `timestamp` (ISO-8601), `role` and `isMine`; other keys
    /// missing or null take their defaults. Throws JsonReadError for a missing required key, a value of
    /// the wrong kind or an enumeration text that is not a value name.
    static UnifiedChatMessageModel fromJson(const QJsonObject& json);
    /// All 32 keys, absent values as null.
    QJsonObject toJson() const;

    /// A message from a `chat_messages` row and the attachments read from their own rows; unknown role
    /// and content-type texts fall back to `assistant` and `text`. `hasAttachments` follows the given
    /// attachments, so a row read without them never claims attachments it does not carry.
    /// Throws JsonReadError for a malformed row.
    static UnifiedChatMessageModel fromSupabaseJson(const QJsonObject& row,
                                                    const QList<AttachmentModel>& attachments = {});
    /// The `chat_messages` row: all 33 columns, nulls included; attachments go in rows of their own.
    QJsonObject toSupabaseJson(const QString& sessionId, const QString& userId) const;

    /// The faults of this message, in a fixed order; empty for a sound one.
    QStringList validationErrors() const;
    bool isValid() const { return validationErrors().isEmpty(); }

    QList<AttachmentModel> getAttachmentsByType(AttachmentType type) const;
    QList<AttachmentModel> imageAttachments() const { return getAttachmentsByType(AttachmentType::image); }
    bool hasImageAttachments() const { return !imageAttachments().isEmpty(); }
    QList<AttachmentModel> availableImageAttachments() const;
    bool hasAvailableImages() const { return !availableImageAttachments().isEmpty(); }

    /// The gateway message of the text and the stored image parts; never throws.
    OpenRouterMessageModel toOpenRouterMessage() const;
    /// The gateway message with the attachments the gateway takes inline (images as image parts, other
    /// files as file parts). Reads attachment files; never throws.
    OpenRouterMessageModel toOpenRouterMessageWithAttachments() const;
    /// The text part (when there is text) and one part per attachment that can travel; attachments
    /// whose part cannot be built are left out.
    QList<OpenRouterContentPart> createMixedContent() const;
    /// {"type": "image_url", "image_url": {"url": data URL}}. Throws GeneralException for an attachment
    /// that is no image or whose data URL cannot be made.
    static QJsonObject formatImageAttachment(const AttachmentModel& attachment);
    /// {"type": "file", "file": {"filename", "file_data": data URL}}. Throws GeneralException when the
    /// data URL cannot be made.
    static QJsonObject formatPdfAttachment(const AttachmentModel& attachment);

    bool operator==(const UnifiedChatMessageModel&) const = default;
};
