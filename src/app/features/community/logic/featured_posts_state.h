#pragma once

#include "data/models/community_post.h"

#include <QList>
#include <QString>

#include <optional>

enum class FeaturedPostsStatus { initial, loading, success, failure };

/// The strip of recent community posts. Without value equality, so every published state is shown.
struct FeaturedPostsState {
    FeaturedPostsStatus status = FeaturedPostsStatus::initial;
    QList<CommunityPost> posts;
    std::optional<QString> errorMessage;
};
