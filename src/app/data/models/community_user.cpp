/*
 * Reads and writes the author part of posts and comments; CommunityPost and CommunityComment call
 * it for their nested "user" object. An empty object is valid and gives a user with all fields
 * unset.
 */
#include "data/models/community_user.h"

#include "core/json/json_fields.h"

CommunityUser CommunityUser::fromJson(const QJsonObject& json) {
    return CommunityUser{
        .id = JsonFields::optionalString(json, u"_id"),
        .displayName = JsonFields::optionalString(json, u"displayName"),
        .avatarUrl = JsonFields::optionalString(json, u"avatarUrl"),
    };
}

QJsonObject CommunityUser::toJson() const {
    return QJsonObject{
        {QStringLiteral("_id"), JsonFields::orNull(id)},
        {QStringLiteral("displayName"), JsonFields::orNull(displayName)},
        {QStringLiteral("avatarUrl"), JsonFields::orNull(avatarUrl)},
    };
}
