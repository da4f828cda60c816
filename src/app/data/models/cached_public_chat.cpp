/*
 * Writes a cached chat as JSON, with the original vote values beside the chat's own object.
 */
#include "data/models/cached_public_chat.h"

#include "core/json/json_fields.h"

QJsonObject CachedPublicChat::toJson() const {
    QJsonObject json;
    json.insert(u"chat", chat.toJson());
    json.insert(u"cachedAt", cachedAt.toIso8601());
    json.insert(u"page", page);
    json.insert(u"isModified", isModified);
    json.insert(u"originalVoteCount", JsonFields::orNull(originalVoteCount));
    json.insert(u"originalIsVoted", JsonFields::orNull(originalIsVoted));
    json.insert(u"originalUpvoteCount", JsonFields::orNull(originalUpvoteCount));
    json.insert(u"originalDownvoteCount", JsonFields::orNull(originalDownvoteCount));
    // The vote type is written by name, so it needs its own null case; a default QJsonValue is
    // null, which keeps the key present.
    json.insert(u"originalUserVoteType",
                originalUserVoteType ? QJsonValue(toString(*originalUserVoteType)) : QJsonValue());
    return json;
}
