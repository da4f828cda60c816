#pragma once

#include <QString>
#include <QStringList>

#include <optional>

/// What one page of the community feed is filtered by.
struct CommunityFeedQuery {
    /// Topic labels; a post matches when it carries at least one of them.
    QStringList categories{};
    /// A post matches when it carries at least one of them.
    QStringList hashtags{};
    /// A chat mode name, for example "mix".
    std::optional<QString> mode{};
    bool onlyBookmarked = false;
    /// Only the posts the signed-in user likes.
    bool onlyLiked = false;
    /// Counted from 1.
    int page = 1;
    /// Matched anywhere in the headline or the prompt, ignoring case; empty for none.
    QString searchQuery{};
    /// Only this author's posts.
    std::optional<QString> userId{};

    bool operator==(const CommunityFeedQuery&) const = default;
};
