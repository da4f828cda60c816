/*
 * Writes a shared chat as one flat JSON object, in this direction only. Both times become ISO-8601
 * text, and the counters go out as held, with netVoteScore not worked out anew from the other
 * counts.
 */
#include "data/models/public_chat.h"

#include "core/json/json_fields.h"

QJsonObject PublicChat::toJson() const {
    QJsonObject json;
    json.insert(u"id", id);
    json.insert(u"chatId", chatId);
    json.insert(u"title", title);
    json.insert(u"preview", preview);
    json.insert(u"authorId", authorId);
    json.insert(u"authorName", authorName);
    json.insert(u"authorAvatar", JsonFields::orNull(authorAvatar));
    json.insert(u"voteCount", voteCount);
    json.insert(u"upvoteCount", upvoteCount);
    json.insert(u"downvoteCount", downvoteCount);
    json.insert(u"netVoteScore", netVoteScore);
    json.insert(u"commentCount", commentCount);
    json.insert(u"createdAt", createdAt.toIso8601());
    json.insert(u"madePublicAt", madePublicAt.toIso8601());
    // A set vote is written as its toString text; a default QJsonValue is JSON null, so an unset
    // vote still keeps its key.
    json.insert(u"userVoteType", userVoteType ? QJsonValue(toString(*userVoteType)) : QJsonValue());
    json.insert(u"isVotedByCurrentUser", isVotedByCurrentUser);
    json.insert(u"tags", QJsonArray::fromStringList(tags));
    json.insert(u"isActive", isActive);
    json.insert(u"approve", approve);
    return json;
}
