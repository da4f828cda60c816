/*
 * Reads and writes a community comment as JSON, handing the nested author to CommunityUser. Every
 * field is optional on the way in, and on the way out each key is present, with null for what is
 * absent.
 */
#include "data/models/community_comment.h"

#include "core/json/json_fields.h"

CommunityComment CommunityComment::fromJson(const QJsonObject& json) {
    // Read ahead of the initialiser because the author is parsed only when the object exists. An
    // absent user stays none instead of becoming a CommunityUser with no fields set, and an error
    // inside the nested object passes on to the caller.
    const std::optional<QJsonObject> user = JsonFields::optionalObject(json, u"user");
    return CommunityComment{
        .id = JsonFields::optionalString(json, u"_id"),
        .content = JsonFields::optionalString(json, u"content"),
        .user = user ? std::optional(CommunityUser::fromJson(*user)) : std::nullopt,
        .replyOn = JsonFields::optionalString(json, u"replyOn"),
        .date = JsonFields::optionalString(json, u"date"),
        .isLiked = JsonFields::optionalBool(json, u"isLiked"),
        .likesCount = JsonFields::optionalInteger(json, u"likesCount"),
    };
}

QJsonObject CommunityComment::toJson() const {
    return QJsonObject{
        {QStringLiteral("_id"), JsonFields::orNull(id)},
        {QStringLiteral("content"), JsonFields::orNull(content)},
        {QStringLiteral("user"), JsonFields::orNull(user)},
        {QStringLiteral("replyOn"), JsonFields::orNull(replyOn)},
        {QStringLiteral("date"), JsonFields::orNull(date)},
        {QStringLiteral("isLiked"), JsonFields::orNull(isLiked)},
        {QStringLiteral("likesCount"), JsonFields::orNull(likesCount)},
    };
}
