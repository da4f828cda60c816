/*
 * Builds the sample values that tests compare after a round trip through JSON, and turns JSON text
 * into objects for them. The message builders take their times from the two fixed timestamps, and
 * the full message embeds the full attachment, so a change to either one reaches the tests that
 * use the larger record. Nothing is shared or cached: each call returns a fresh value that a test
 * may alter freely.
 */
#pragma once

#include "data/models/attachment_model.h"
#include "data/models/unified_chat_message_model.h"
#include "platform/time/timestamp.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <string>

// Records with every field set to something other than its default, for round trips.
namespace fixtures {

// 2025-03-07T14:05:09.123456Z
inline Timestamp microsTime() {
    // The last 456 microseconds are lost if a format keeps only milliseconds, so this value
    // exposes truncation that millisTime() would let through.
    return Timestamp::fromMicrosecondsSinceEpoch(1'741'356'309'123'456);
}

// 2025-03-07T14:05:09.120Z, no microsecond part.
inline Timestamp millisTime() {
    return Timestamp::fromMicrosecondsSinceEpoch(1'741'356'309'120'000);
}

// A syntax error is reported through a non-fatal expectation, so the test carries on with an empty
// object. Valid JSON whose root is an array also gives an empty object, but without a failure.
inline QJsonObject parse(const char* text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << " in " << text;
    return document.object();
}

// Through the text form and back, as the stores do.
inline QJsonObject reparsed(const QJsonObject& json) {
    return QJsonDocument::fromJson(QJsonDocument(json).toJson(QJsonDocument::Compact)).object();
}

// The explicit length of 4 in thumbnailData is needed because the first byte is zero: without it
// the literal would be read as an empty string. base64Data encodes the same four bytes, 00 01 7f
// ff, as AAF//w==.
inline AttachmentModel fullAttachment() {
    return AttachmentModel{
        .id = "att-1",
        .name = "photo.png",
        .path = "/tmp/photo.png",
        .size = 2048,
        .mimeType = "image/png",
        .type = AttachmentType::image,
        .createdAt = microsTime(),
        .thumbnailPath = "/tmp/photo-thumb.png",
        .thumbnailData = QByteArray("\x00\x01\x7f\xff", 4),
        .base64Data = "data:image/png;base64,AAF//w==",
        .cloudUrl = "https://cdn.example.test/photo.png",
        .storageType = AttachmentStorageType::both,
        .isAvailable = false,
    };
}

inline UnifiedChatMessageModel fullMessage() {
    QJsonObject metadata;
    metadata.insert(u"conversation_id", "chat-1");
    QJsonObject three;
    // Qt's JSON containers are values, so each inner object is filled before it is inserted; later
    // changes to it would not reach the metadata.
    three.insert(u"three", 3);
    QJsonObject nested;
    nested.insert(u"list", QJsonArray{1, "two", three});
    metadata.insert(u"nested", nested);
    return UnifiedChatMessageModel{
        .id = "msg-1",
        .content = "Here you go",
        .role = ChatRole::assistant,
        .timestamp = microsTime(),
        .isMine = true,
        .isLoading = true,
        .hasError = true,
        .errorMessage = "partial",
        .senderName = "Assistant",
        .senderAvatar = "avatar.png",
        .modelUsed = "openai/gpt-5-mini",
        .finishReason = "stop",
        .usage = OpenRouterUsageModel{.promptTokens = 12, .completionTokens = 34, .totalTokens = 46},
        .toolCalls = QList{OpenRouterToolCallModel{
            .id = "call-1",
            .type = "function",
            .function = {.name = "search", .arguments = R"({"q":"qt"})"},
        }},
        .toolCallId = "call-0",
        .contentType = MessageContentType::mixed,
        .images = QList{OpenRouterImageContentModel{
            .imageUrl = {.url = "https://img.test/a.png", .detail = "high"}}},
        .generatedImages = QList{OpenRouterImageModel{.imageUrl = {.url = "data:image/png;base64,iVBO"}}},
        .metadata = metadata,
        .attachments = {fullAttachment()},
        .hasAttachments = true,
        .isBattleMode = true,
        .isSideBySideMode = true,
        .battleModelAId = "a/model",
        .battleModelBId = "b/model",
        .battleModelAName = "Model A",
        .battleModelBName = "Model B",
        .battleResponseA = "answer A",
        .battleResponseB = "answer B",
        .battleVoteResult = "variantA",
        .battleWinnerId = "a/model",
        .isBattleRevealed = true,
    };
}

// A sound user message with text only.
inline UnifiedChatMessageModel textMessage(const QString& id = "msg-text", const QString& content = "Hello") {
    // Fields not named here keep their default values.
    return UnifiedChatMessageModel{
        .id = id,
        .content = content,
        .role = ChatRole::user,
        .timestamp = millisTime(),
        .isMine = true,
    };
}

// Serves as the name generator for parameterised tests. The parameter type needs a name member
// that converts to std::string, and GoogleTest requires the names to be unique within a suite,
// non-empty and made of letters, digits or underscores.
template <typename Info>
std::string rowName(const Info& info) {
    return std::string(info.param.name);
}

}  // namespace fixtures
