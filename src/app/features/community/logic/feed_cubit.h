#pragma once

#include "core/state/cubit.h"
#include "features/community/logic/feed_state.h"

#include <QCoroTask>

#include <memory>
#include <optional>

class SupabaseCommunityRepository;

/// The holder behind a browsed list of community posts: pages, filters, trending hashtags and the
/// per-post actions. A load that a filter change, a search or a refresh overtook publishes nothing when
/// it ends, and nothing is published after close.
class FeedCubit final : public Cubit<FeedState> {
    Q_OBJECT

public:
    static constexpr qint64 kMaxLikesShown = 999'999;

    explicit FeedCubit(std::shared_ptr<SupabaseCommunityRepository> repository, QObject* parent = nullptr);

    /// Loads the first page (when nothing was loaded yet or `refresh` is set) or the next one; refused
    /// while a load runs. A failure becomes the failure state. Never throws.
    QCoro::Task<> loadPosts(bool refresh = false);
    /// Fills the trending hashtags; a failure is printed and changes nothing. Never throws.
    QCoro::Task<> loadHashtags();
    /// Replaces the category and hashtag selections and loads afresh.
    void updateFilters(QStringList categories, QStringList hashtags);
    /// Sets the owner and kind restrictions that are given, keeps the others, and loads afresh.
    void setFilters(std::optional<QString> userId = std::nullopt, std::optional<QString> mode = std::nullopt,
                    std::optional<bool> onlyLiked = std::nullopt,
                    std::optional<bool> onlyBookmarked = std::nullopt);
    /// Loads afresh for `text` (already trimmed) unless it is the present search text.
    void search(const QString& text);
    /// Flips the post's like at once, then takes the stored post, or puts the post back as it was when
    /// the toggle fails. Never throws.
    QCoro::Task<> toggleReaction(QString postId);
    /// Stores the block; this list, as every open one, then drops every post of the author. A failure
    /// reaches the caller.
    QCoro::Task<> blockUser(QString authorId);
    /// Stores the hide; this list, as every open one, then drops the post. A failure reaches the caller.
    QCoro::Task<> hidePost(QString postId);
    /// Files the report, then drops the post; a failure reaches the caller.
    QCoro::Task<> reportPost(QString postId, QString reason);
    /// Whether the signed-in user wrote `post`: they neither report, hide nor block it.
    bool isOwnPost(const CommunityPost& post) const;

private:
    /// Publishes `next` emptied back to its first page and starts a fresh load.
    void restart(FeedState next);
    /// Publishes the posts of the present state that `keep` accepts.
    template <typename Keep>
    void keepPosts(Keep keep);

    std::shared_ptr<SupabaseCommunityRepository> m_repository;
    /// Counts fresh loads; a load that ends under a newer count is outdated.
    quint64 m_generation = 0;
};
