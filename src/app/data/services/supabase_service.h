#pragma once

#include "data/models/prompt_model.h"
#include "platform/backend/backend_auth_types.h"

#include <QList>

#include <QCoroTask>

#include <optional>

class BackendClient;

/// The process's one backend client, its signed-in user and the prompt catalogue read. Holds the client
/// without owning it: the authentication service creates it and hands it over with setClient.
class SupabaseService {
public:
    SupabaseService() = delete;

    /// The client; throws GeneralException when none was set (or it is gone).
    static BackendClient& client();
    /// The user of the client's current session; nothing without a session or a client.
    static std::optional<BackendUser> currentUser();
    /// The prompts not meant for developers, newest first; a row that cannot be read is left out with a
    /// warning. Logs and rethrows a failed read as BackendException.
    static QCoro::Task<QList<PromptModel>> fetchPrompts();

    /// Makes `client` the process's client; null clears it.
    static void setClient(BackendClient* client);
};
