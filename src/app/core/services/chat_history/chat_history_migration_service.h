#pragma once

/// Would convert chats kept in an older local form; holds nothing yet.
class ChatHistoryMigrationService {
public:
    ChatHistoryMigrationService() = default;
};
