#pragma once

#include "data/models/attachment_model.h"
#include "data/models/unified_chat_message_model.h"
#include "platform/time/clock.h"
#include "platform/time/timestamp.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

/// A chat as it is kept on the device.
struct ChatHistory {
    QString chatId{};
    /// Stored under the JSON key "private".
    bool isPrivate = true;
    QList<UnifiedChatMessageModel> messages{};
    Timestamp createdAt{};
    Timestamp updatedAt{};
    QString name{};
    QJsonObject metadata{};

    /// A new private history, created and updated now.
    static ChatHistory create(const QString& chatId, const QList<UnifiedChatMessageModel>& messages,
                              const QJsonObject& metadata, const QString& name,
                              const Clock& clock = Clock::system());
    /// A chat's display name from its messages: the first user text, trimmed, cut to 47 characters and
    /// "..." when longer than 50, runs of white space made one blank; without user text "Chat " and
    /// the local date and time of `now` ("9/3/2025 14:05").
    static QString nameFromMessages(const QList<UnifiedChatMessageModel>& messages, Timestamp now);

    /// Needs `chatId`, `private`, `messages`, `createdAt`, `updatedAt` and `name`; `metadata` missing or
    /// null reads as empty. Throws JsonReadError, also when a message fails to read.
    static ChatHistory fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    /// The faults of this history and of its messages, in a fixed order; empty for a sound one.
    QStringList validationErrors() const;
    bool isValid() const { return validationErrors().isEmpty(); }
    /// This history when it is valid. Throws std::invalid_argument "Invalid ChatHistory: " and the
    /// faults joined with ", " otherwise.
    const ChatHistory& validated() const;
    /// This history with OpenRouterMessageResponseModel::noTextLine as the text of each answer stored
    /// without one (answers were once kept with empty content), so that it opens and saves.
    ChatHistory withMissingAnswerTextsFilledIn() const;

    /// The attachments of all messages, in message order.
    QList<AttachmentModel> allAttachments() const;
    /// Whether some message has its attachment flag set.
    bool hasAttachments() const;
    qsizetype messageCount() const { return messages.size(); }
    std::optional<UnifiedChatMessageModel> lastMessage() const;
    /// The later of the last message's time and `updatedAt`.
    Timestamp lastActivity() const;

    /// A copy with `changes` merged into the metadata and `updatedAt` now.
    ChatHistory updateMetadata(const QJsonObject& changes, const Clock& clock = Clock::system()) const;

    bool operator==(const ChatHistory&) const = default;
};
