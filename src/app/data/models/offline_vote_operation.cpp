/*
 * Writes a queued vote as JSON, with the operation as text, the queue time as ISO-8601 and an
 * absent last error as null.
 */
#include "data/models/offline_vote_operation.h"

#include "core/json/json_fields.h"

QJsonObject OfflineVoteOperation::toJson() const {
    QJsonObject json;
    json.insert(u"id", id);
    json.insert(u"chatId", chatId);
    json.insert(u"operation", toString(operation));
    json.insert(u"queuedAt", queuedAt.toIso8601());
    json.insert(u"retryCount", retryCount);
    json.insert(u"maxRetries", maxRetries);
    json.insert(u"lastError", JsonFields::orNull(lastError));
    return json;
}
