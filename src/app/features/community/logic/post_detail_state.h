#pragma once

#include "data/models/community_post.h"

#include <QString>

#include <optional>

enum class PostDetailStatus { initial, loading, success, failure };

/// One community post with its comments, as the detail page and the comments sheet show it.
struct PostDetailState {
    /// Stage of the last load.
    PostDetailStatus status = PostDetailStatus::initial;
    /// With its comments, counts and like as last read.
    std::optional<CommunityPost> post;
    /// Text of the last load failure.
    std::optional<QString> errorMessage;

    bool operator==(const PostDetailState&) const = default;
};
