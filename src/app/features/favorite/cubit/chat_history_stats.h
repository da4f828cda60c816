#pragma once

/// Counts over every loaded chat of the history list, filters aside.
struct ChatHistoryStats {
    int totalChats = 0;
    int privateChats = 0;
    int totalMessages = 0;
    /// Chats in which at least one message carries attachments.
    int chatsWithAttachments = 0;

    bool operator==(const ChatHistoryStats&) const = default;
};
