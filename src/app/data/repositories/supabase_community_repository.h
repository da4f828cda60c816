#pragma once

#include "data/models/community_comment.h"
#include "data/models/community_post.h"
#include "data/repositories/community_changes.h"
#include "data/repositories/community_feed_query.h"
#include "data/repositories/community_post_draft.h"
#include "platform/backend/backend_auth_types.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>

class BackendClient;
class BackendQuery;
class Clock;

/// The one gateway between the community features and the backend's community tables. Failed
/// requests throw BackendException and rows that cannot be read JsonReadError; an operation that needs
/// a signed-in user throws GeneralException "User not authenticated" before it sends anything.
class SupabaseCommunityRepository {
public:
    static constexpr int kPageSize = 10;
    static constexpr int kFeaturedLimit = 20;
    static constexpr int kMixablesLimit = 10;
    static constexpr int kTrendingPostsLimit = 50;

    /// Without `client` every operation uses SupabaseService::client() at the moment it runs (which
    /// throws GeneralException when none is set). New rows are stamped by `clock`.
    explicit SupabaseCommunityRepository(BackendClient* client = nullptr);
    SupabaseCommunityRepository(BackendClient* client, Clock& clock);
    virtual ~SupabaseCommunityRepository() = default;

    /// One page of published posts, at most ten, newest first, with counts and the user's likes.
    /// Empty at once for bookmarks, and for liked posts while signed out or liking nothing.
    QCoro::Task<QList<CommunityPost>> getCommunityFeedList(CommunityFeedQuery query);
    /// The twenty newest published posts with counts and the user's likes.
    QCoro::Task<QList<CommunityPost>> getFeaturedPosts();
    /// The post with its comments, counts and the user's likes; fails when no row matches.
    QCoro::Task<CommunityPost> getCommunityPost(QString postId);
    /// The user's ten newest published posts with a picture, with counts, none marked liked.
    QCoro::Task<QList<CommunityPost>> getUserMixables(QString userId);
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
    /// The hashtags of the fifty newest published posts, each once, in the order met. Never throws: a
    /// failure is logged and gives an empty list.
    QCoro::Task<QStringList> getTrendingHashtags();
    /// The user of the client's current session; nothing while signed out.
    std::optional<BackendUser> currentUser() const;
    /// Whether a user is signed in and wrote `post`.
    bool isOwnPost(const CommunityPost& post) const;

    /// Stores a post of the signed-in user; a mix post without ingredients fails with "Ingredients are
    /// required for recipe posts" before the sign-in is looked at.
    QCoro::Task<CommunityPost> createCommunityPost(CommunityPostDraft draft);
    /// Publishes one of the user's own posts to the world, with `topics` and `hashtags` when given; fails
    /// when no such post changed.
    QCoro::Task<CommunityPost> publishPost(QString postId, std::optional<QStringList> topics = std::nullopt,
                                           std::optional<QStringList> hashtags = std::nullopt);
    /// Deletes one of the user's own posts; fails when none was deleted.
    QCoro::Task<> deletePost(QString postId);
    QCoro::Task<CommunityComment> leaveComment(QString content, QString postId);
    /// Deletes one of the user's own comments; fails when none was deleted.
    QCoro::Task<> deleteComment(QString commentId);
    /// Likes the post or takes the like back; answers the post as read afterwards.
    QCoro::Task<CommunityPost> toggleReaction(QString postId);
    QCoro::Task<> toggleCommentLike(QString commentId);
    QCoro::Task<> reportCommunityPost(QString reason, QString postId);
    /// Keeps the author's posts out of the user's reads from now on; the backend refuses the user
    /// themselves. Once stored, `changes()` tells every open list.
    QCoro::Task<> blockUser(QString userId);
    /// Keeps the post out of the user's reads from now on; once stored, `changes()` tells every open list.
    QCoro::Task<> hidePost(QString postId);

    CommunityChanges& changes() { return m_changes; }

private:
    BackendClient& backend() const;
    std::optional<QString> signedInUserId() const;
    /// The signed-in user's id; throws GeneralException "User not authenticated" without one.
    QString requireUserId() const;
    QCoro::Task<QList<CommunityPost>> readPostList(BackendQuery query, bool withLikedSet);
    QCoro::Task<QSet<QString>> likedIds(QString table, QString column, QStringList ids);
    /// Adds the user's row to `table` (`key` = `id`) or, when there is one, deletes it.
    QCoro::Task<> toggleOwnRow(QString table, QString key, QString id);
    QCoro::Task<> removeOwnRow(QString table, QString id, QString notFound);
    QCoro::Task<> storeOwnRow(QString table, QString key, QString id);

    BackendClient* m_client = nullptr;
    Clock& m_clock;
    CommunityChanges m_changes;
};
