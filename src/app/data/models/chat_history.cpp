/*
 * Builds, names, reads, writes and checks the chats kept on the device. Reading demands the
 * required keys but does not judge the content: a history with an empty name still loads, and only
 * validationErrors or validated reports it. The methods that change something work on a copy and
 * leave the original as it was. Message texts missing from older answers are filled in by a
 * separate step that the caller has to ask for.
 */
#include "data/models/chat_history.h"

#include "core/helpers/text_shortening.h"
#include "core/json/json_fields.h"
#include "data/models/open_router_message_response_model.h"

#include <QDateTime>
#include <QRegularExpression>

#include <stdexcept>

ChatHistory ChatHistory::create(const QString& chatId, const QList<UnifiedChatMessageModel>& messages,
                                const QJsonObject& metadata, const QString& name, const Clock& clock) {
    // One clock reading serves both times, so a new history has exactly equal times and cannot
    // fail the check that creation is not after the update.
    const Timestamp now = clock.now();
    return ChatHistory{
        .chatId = chatId,
        .isPrivate = true,
        .messages = messages,
        .createdAt = now,
        .updatedAt = now,
        .name = name,
        .metadata = metadata,
    };
}

QString ChatHistory::nameFromMessages(const QList<UnifiedChatMessageModel>& messages, Timestamp now) {
    const UnifiedChatMessageModel* source = nullptr;
    for (const UnifiedChatMessageModel& message : messages) {
        // Empty user messages, such as one that carries only an attachment, are passed over, so a
        // later user text can still give the name.
        if (message.role == ChatRole::user && !message.content.isEmpty()) {
            source = &message;
            break;
        }
    }
    if (source == nullptr && !messages.isEmpty()) {
        source = &messages.first();
    }
    if (source != nullptr && source->role == ChatRole::user && !source->content.isEmpty()) {
        static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
        // The text is shortened before its white space is collapsed, so the limit counts the raw
        // characters. A 60-character text becomes 47 characters plus "...", 50 in all, and can end
        // up shorter still when it holds line breaks or double blanks in a row.
        return shortenText(source->content.trimmed(), 50, 47).replace(whiteSpace, QStringLiteral(" "));
    }
    const QDateTime local = now.toDateTime().toLocalTime();
    // Only the minute is padded, to two digits: five past two in the afternoon on 9 March gives
    // "9/3/2025 14:05".
    return QStringLiteral("Chat %1/%2/%3 %4:%5")
        .arg(local.date().day())
        .arg(local.date().month())
        .arg(local.date().year())
        .arg(local.time().hour())
        .arg(local.time().minute(), 2, 10, QLatin1Char('0'));
}

ChatHistory ChatHistory::fromJson(const QJsonObject& json) {
    return ChatHistory{
        .chatId = JsonFields::requireString(json, u"chatId"),
        .isPrivate = JsonFields::requireBool(json, u"private"),
        .messages = JsonFields::requireObjectList(json, u"messages", &UnifiedChatMessageModel::fromJson),
        .createdAt = JsonFields::requireTimestamp(json, u"createdAt"),
        .updatedAt = JsonFields::requireTimestamp(json, u"updatedAt"),
        .name = JsonFields::requireString(json, u"name"),
        .metadata = JsonFields::optionalObject(json, u"metadata").value_or(QJsonObject()),
    };
}

QJsonObject ChatHistory::toJson() const {
    QJsonObject json;
    json.insert(u"chatId", chatId);
    json.insert(u"private", isPrivate);
    json.insert(u"messages", JsonFields::toJsonValue(messages));
    json.insert(u"createdAt", createdAt.toIso8601());
    json.insert(u"updatedAt", updatedAt.toIso8601());
    json.insert(u"name", name);
    json.insert(u"metadata", metadata);
    return json;
}

// All checks run even after one fails, so the caller gets the complete list at once.
QStringList ChatHistory::validationErrors() const {
    QStringList errors;
    if (chatId.isEmpty()) {
        errors.append(QStringLiteral("Chat ID cannot be empty"));
    }
    if (name.isEmpty()) {
        errors.append(QStringLiteral("Chat name cannot be empty"));
    }
    // Equal times pass, as every newly created history has them.
    if (createdAt > updatedAt) {
        errors.append(QStringLiteral("Created date cannot be after updated date"));
    }
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const QStringList messageErrors = messages[i].validationErrors();
        if (!messageErrors.isEmpty()) {
            // The number is the zero-based index, so a fault in the first message reads "Message 0
            // is invalid: ...".
            errors.append(QStringLiteral("Message %1 is invalid: %2")
                              .arg(i)
                              .arg(messageErrors.join(QStringLiteral(", "))));
        }
    }
    return errors;
}

// Returns a reference to this same object, not a copy, so it must not outlive the history it was
// called on.
const ChatHistory& ChatHistory::validated() const {
    const QStringList errors = validationErrors();
    if (!errors.isEmpty()) {
        throw std::invalid_argument(
            (QStringLiteral("Invalid ChatHistory: ") + errors.join(QStringLiteral(", "))).toStdString());
    }
    return *this;
}

// User messages and image answers keep their empty content; every other role, system and tool
// included, gets the line that fits its finish reason.
ChatHistory ChatHistory::withMissingAnswerTextsFilledIn() const {
    ChatHistory filled = *this;
    for (qsizetype index = 0; index < messages.size(); ++index) {
        const UnifiedChatMessageModel& message = messages.at(index);
        // Only a message that needs it detaches the list: the chat on screen shares the stored one's.
        if (message.role != ChatRole::user && message.content.isEmpty() &&
            message.contentType != MessageContentType::image) {
            // The non-const index makes the copy's list separate on the first write. The loop
            // reads from this object's own list, so `message` stays valid and both lists keep the
            // same indexes.
            filled.messages[index].content = OpenRouterMessageResponseModel::noTextLine(message.finishReason);
        }
    }
    return filled;
}

QList<AttachmentModel> ChatHistory::allAttachments() const {
    QList<AttachmentModel> result;
    for (const UnifiedChatMessageModel& message : messages) {
        result.append(message.attachments);
    }
    return result;
}

// Goes by each message's flag and not by its attachment list, so the answer can differ from
// whether allAttachments is empty.
bool ChatHistory::hasAttachments() const {
    for (const UnifiedChatMessageModel& message : messages) {
        if (message.hasAttachments) {
            return true;
        }
    }
    return false;
}

std::optional<UnifiedChatMessageModel> ChatHistory::lastMessage() const {
    if (messages.isEmpty()) {
        return std::nullopt;
    }
    return messages.last();
}

Timestamp ChatHistory::lastActivity() const {
    if (messages.isEmpty()) {
        return updatedAt;
    }
    const Timestamp last = messages.last().timestamp;
    // `updatedAt` wins when it is later, for instance after a metadata change made since the last
    // message.
    return last > updatedAt ? last : updatedAt;
}

ChatHistory ChatHistory::updateMetadata(const QJsonObject& changes, const Clock& clock) const {
    ChatHistory updated = *this;
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        // The merge is shallow: an existing key is overwritten whole, nested objects included, and
        // keys not named in `changes` stay. A null value is stored as null and does not remove the
        // key.
        updated.metadata.insert(it.key(), it.value());
    }
    updated.updatedAt = clock.now();
    return updated;
}
