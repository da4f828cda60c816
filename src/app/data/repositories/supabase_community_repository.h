#pragma once

#include "data/models/community_post.h"

#include <QList>
#include <QString>

#include <QCoroTask>

class BackendClient;

/// The signed-in user's community activity as the account page reads it: the mixables and the exact
/// counts of posts, recipes and likes, from the backend's `community_posts` and `community_likes`.
/// The reads throw BackendException when the backend refuses or cannot be reached.
class SupabaseCommunityRepository {
public:
    static constexpr int kMixablesLimit = 10;

    /// Without `client` every read uses SupabaseService::client() at the moment it runs.
    explicit SupabaseCommunityRepository(BackendClient* client = nullptr);
    virtual ~SupabaseCommunityRepository() = default;

    /// The user's published posts with an image, newest first, at most ten; each as the address of its
    /// picture.
    QCoro::Task<QList<CommunityPost>> getCommunityPosts(QString userId);
    /// The number of the user's published posts.
    QCoro::Task<int> getUserPostsCount(QString userId);
    /// The number of the user's published posts in the mode "mix".
    QCoro::Task<int> getUserRecipesCount(QString userId);
    /// The number of posts the user liked.
    QCoro::Task<int> getLikedPostsCount(QString userId);
    /// Posts the user is tagged in, posts made from the user's recipes and bookmarked recipes: nothing
    /// records them, so each is 0.
    QCoro::Task<int> getTaggedPostsCount();
    QCoro::Task<int> getPostsFromRecipesCount();
    QCoro::Task<int> getBookmarkedRecipesCount();

private:
    BackendClient& backend() const;

    BackendClient* m_client = nullptr;
};
