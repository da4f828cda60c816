/*
 * Collects the findings about a chat in one result instead of stopping at the first. The record's
 * own errors come first, the checks for blanks add to them, and the limits and unreachable
 * attachments add warnings that leave the error list alone. The size limit relies on
 * calculateTotalSize, which needs no state and can be used without a service.
 */
#include "core/services/chat_history/chat_history_validation_service.h"

#include "data/models/chat_history.h"

namespace {

constexpr qsizetype kChatHistoryMessageWarningLimit = 10000;
constexpr qint64 kChatHistorySizeWarningBytes = 100LL * 1024 * 1024;

int countInaccessibleAttachments(const ChatHistory& chat) {
    int inaccessible = 0;
    for (const UnifiedChatMessageModel& message : chat.messages) {
        for (const AttachmentModel& attachment : message.attachments) {
            if (!attachment.isAccessible()) {
                ++inaccessible;
            }
        }
    }
    return inaccessible;
}

}  // namespace

QCoro::Task<ValidationResult> ChatHistoryValidationService::validateForSave(ChatHistory chat) const {
    ValidationResult result;
    result.errors = chat.validationErrors();
    if (chat.name.trimmed().isEmpty()) {
        result.errors.append(QStringLiteral("Chat name cannot be empty or whitespace only"));
    }
    if (chat.chatId.trimmed().isEmpty()) {
        result.errors.append(QStringLiteral("Chat ID cannot be empty or whitespace only"));
    }
    // Both limits are exclusive: a chat of exactly 10,000 messages gets no warning, one of 10,001
    // does.
    if (chat.messages.size() > kChatHistoryMessageWarningLimit) {
        result.warnings.append(
            QStringLiteral("Chat history has more than 10,000 messages, which may impact performance"));
    }
    if (calculateTotalSize(chat) > kChatHistorySizeWarningBytes) {
        result.warnings.append(
            QStringLiteral("Chat history size exceeds 100MB, which may impact performance"));
    }
    const int inaccessible = countInaccessibleAttachments(chat);
    if (inaccessible > 0) {
        result.warnings.append(QStringLiteral("%1 attachment(s) are not accessible").arg(inaccessible));
    }
    co_return result;
}

qint64 ChatHistoryValidationService::calculateTotalSize(const ChatHistory& chat) {
    // Multiplying in qint64 keeps long texts from overflowing. A name of 5, one message of 10 and
    // an attachment of 1000 bytes give 20 + 40 + 1000 = 1060.
    qint64 total = 4 * qint64(chat.name.size());
    for (const UnifiedChatMessageModel& message : chat.messages) {
        total += 4 * qint64(message.content.size());
        for (const AttachmentModel& attachment : message.attachments) {
            total += attachment.size;
        }
    }
    return total;
}
