#include "core/services/cloud_backend_access.h"

#include "core/exceptions/general_exception.h"
#include "platform/backend/backend_client.h"

QString requireSignedInUserId(const BackendClient* client) {
    if (client == nullptr || !client->currentSession() || client->currentSession()->user.id.isEmpty()) {
        throw GeneralException(QStringLiteral("User not authenticated"));
    }
    return client->currentSession()->user.id;
}
