#pragma once

#include "data/models/community_post.h"

#include <QList>
#include <QString>

#include <optional>

enum class AccountStatus { initial, loading, success, failure };

/// "AccountStatus." followed by the name.
QString toString(AccountStatus status);

/// The account page's community data: the user's mixables and the counts of its lists.
struct AccountState {
    AccountStatus status = AccountStatus::initial;
    /// The failure's text when it is one the user may read.
    std::optional<QString> errorMessage;
    QList<CommunityPost> mixables;
    int postsCount = 0;
    int recipesCount = 0;
    int taggedPostsCount = 0;
    int postsFromRecipesCount = 0;
    int likedPostsCount = 0;
    int bookmarkedRecipesCount = 0;

    bool operator==(const AccountState&) const = default;
};
