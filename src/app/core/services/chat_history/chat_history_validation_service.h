#pragma once

#include "core/services/chat_history/validation_result.h"

#include <QCoroTask>

struct ChatHistory;

/// Checks a chat before the local store saves it. Stateless.
class ChatHistoryValidationService {
public:
    /// The record's own faults and blank name or id as errors; more than 10,000 messages, an estimated
    /// size above 100 MB and attachments that cannot be reached as warnings. Looks at the file system.
    QCoro::Task<ValidationResult> validateForSave(ChatHistory chat) const;

    /// The size estimate behind the size warning, in bytes: four per character of the name and of every
    /// message's content, plus the stored size of every attachment.
    static qint64 calculateTotalSize(const ChatHistory& chat);
};
