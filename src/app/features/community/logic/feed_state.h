#pragma once

#include "data/models/community_post.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

enum class FeedStatus { initial, loading, success, failure };

/// One browsed list of community posts with its filters.
struct FeedState {
    /// Phase of the last load.
    FeedStatus status = FeedStatus::initial;
    /// In the order the backend gave them, pages appended.
    QList<CommunityPost> posts;
    /// Set when the last successful load brought fewer posts than a page holds.
    bool hasReachedMax = false;
    /// Text of the last load failure.
    std::optional<QString> errorMessage;
    /// The next page to ask for, counted from 1.
    int page = 1;
    /// Topic labels such as "Sci-Fi".
    QStringList selectedCategories;
    /// Without the leading "#".
    QStringList selectedHashtags;
    /// Trending hashtags the filter sheet offers.
    QStringList availableHashtags;
    std::optional<QString> searchQuery;
    /// Only this author's posts.
    std::optional<QString> userId;
    /// Only posts of this chat mode, for example "mix".
    std::optional<QString> mode;
    bool onlyLiked = false;
    bool onlyBookmarked = false;

    bool operator==(const FeedState&) const = default;
};
