#pragma once

#include "data/models/community_user.h"

#include <QJsonObject>
#include <QString>

#include <optional>

/// One comment on a community post.
struct CommunityComment {
    std::optional<QString> id{};
    std::optional<QString> content{};
    std::optional<CommunityUser> user{};
    /// Id of the comment this one answers.
    std::optional<QString> replyOn{};
    /// Creation time as the backend wrote it (ISO 8601), kept as text.
    std::optional<QString> date{};
    /// Whether the signed-in user likes the comment.
    std::optional<bool> isLiked{};
    std::optional<qint64> likesCount{};

    /// Reads "_id", "content", "user" (an object), "replyOn", "date", "isLiked" and "likesCount" (any
    /// number, its fraction dropped); missing or null keys give none. Throws JsonReadError on a value of
    /// the wrong kind.
    static CommunityComment fromJson(const QJsonObject& json);
    /// The same keys, absent values as null.
    QJsonObject toJson() const;

    bool operator==(const CommunityComment&) const = default;
};
