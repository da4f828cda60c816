/*
 * Writes the cache state as one flat JSON object, with the refresh time as ISO-8601 text.
 */
#include "data/models/public_chat_cache_metadata.h"

QJsonObject PublicChatCacheMetadata::toJson() const {
    QJsonObject json;
    json.insert(u"lastRefresh", lastRefresh.toIso8601());
    json.insert(u"totalPages", totalPages);
    json.insert(u"hasMorePages", hasMorePages);
    json.insert(u"expiryMinutes", expiryMinutes);
    json.insert(u"version", version);
    return json;
}
