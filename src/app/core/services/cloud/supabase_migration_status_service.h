#pragma once

/// Would tell how far the cloud migration of the chat history got; holds nothing yet.
class SupabaseMigrationStatusService {
public:
    SupabaseMigrationStatusService() = default;
};
