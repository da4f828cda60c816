#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

/// The author shown on community posts and comments.
struct CommunityUser {
    /// The backend's profile id.
    std::optional<QString> id{};
    std::optional<QString> displayName{};
    std::optional<QString> avatarUrl{};

    /// Reads "_id", "displayName" and "avatarUrl"; missing or null keys give none. Throws JsonReadError
    /// on a value that is not text.
    static CommunityUser fromJson(const QJsonObject& json);
    /// The same keys, absent values as null.
    QJsonObject toJson() const;

    bool operator==(const CommunityUser&) const = default;
};
