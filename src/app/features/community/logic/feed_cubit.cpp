/*
 * Keeps a paged, filtered list of posts in step with the backend. Filter changes and searches go
 * through a restart, which empties the list and starts a fresh load; other loads append the next
 * page or, on refresh, replace the list. A generation count lets a load notice that a newer one
 * has overtaken it. Likes are shown before the backend answers, while blocks and hides reach the
 * list through the repository's change signals.
 */
#include "features/community/logic/feed_cubit.h"

#include "core/errors/detached_task.h"
#include "core/helpers/console_print.h"
#include "core/helpers/exception_text.h"
#include "data/repositories/supabase_community_repository.h"
#include "data/services/backend_failure_text.h"

#include <QPointer>

#include <algorithm>

namespace {

// Gives -1 when no post has the id; callers must test for it before indexing.
qsizetype indexOfPost(const QList<CommunityPost>& posts, const QString& postId) {
    const auto found = std::find_if(posts.cbegin(), posts.cend(),
                                    [&postId](const CommunityPost& post) { return post.id == postId; });
    return found == posts.cend() ? -1 : found - posts.cbegin();
}

}  // namespace

FeedCubit::FeedCubit(std::shared_ptr<SupabaseCommunityRepository> repository, QObject* parent)
    : Cubit(FeedState{}, parent), m_repository(std::move(repository)) {
    CommunityChanges* changes = &m_repository->changes();
    // With this object as context, Qt drops the connection when the cubit is destroyed. A post
    // without a user matches no author and is kept.
    connect(changes, &CommunityChanges::authorBlocked, this, [this](const QString& authorId) {
        keepPosts([&authorId](const CommunityPost& post) { return !post.user || post.user->id != authorId; });
    });
    connect(changes, &CommunityChanges::postHidden, this, [this](const QString& postId) {
        keepPosts([&postId](const CommunityPost& post) { return post.id != postId; });
    });
}

QCoro::Task<> FeedCubit::loadPosts(bool refresh) {
    // Only the published status is tested. A restart sets it back to initial first, which is how a
    // new filter gets past a load that still runs.
    if (state().status == FeedStatus::loading) {
        co_return;
    }
    const bool fresh = state().status == FeedStatus::initial || refresh;
    if (fresh) {
        ++m_generation;
    }
    // Remembered to compare after the wait. If a load starts under 1 and a search raises the count
    // to 2, the first finds 1 != 2 and drops its result.
    const quint64 generation = m_generation;
    FeedState loading = state();
    loading.status = FeedStatus::loading;
    if (fresh) {
        loading.page = 1;
    }
    safeEmit(loading);

    QPointer<FeedCubit> self(this);
    std::shared_ptr<SupabaseCommunityRepository> repository = m_repository;
    // Built from the snapshot just published, so page and filters belong together even if the
    // state changes during the read.
    const CommunityFeedQuery query{
        .categories = loading.selectedCategories,
        .hashtags = loading.selectedHashtags,
        .mode = loading.mode,
        .onlyBookmarked = loading.onlyBookmarked,
        .onlyLiked = loading.onlyLiked,
        .page = loading.page,
        .searchQuery = loading.searchQuery.value_or(QString()),
        .userId = loading.userId,
    };
    std::optional<QList<CommunityPost>> fetched;
    std::optional<QString> failure;
    try {
        QCoro::Task<QList<CommunityPost>> reading = repository->getCommunityFeedList(query);
        fetched = co_await reading;
    } catch (...) {
        failure =
            BackendFailureText::shown(std::current_exception(), QStringLiteral("Error reading the feed"));
    }
    // The pointer must be tested first, since the count is a member of the object that may be
    // gone.
    if (!self || generation != m_generation) {
        co_return;
    }
    // Taken from the present state, not the snapshot, so likes and removals made during the read
    // survive when a page is appended.
    FeedState done = state();
    if (fetched) {
        if (fresh) {
            // A refresh replaces the old posts only here, so they stay visible until the new ones
            // arrive.
            done.posts = *fetched;
        } else {
            done.posts.append(*fetched);
        }
        done.status = FeedStatus::success;
        // The backend fills every page but the last, so a short page is the end of the feed.
        done.hasReachedMax = fetched->size() < SupabaseCommunityRepository::kPageSize;
        // Only a success moves the page on: after page 1 it becomes 2.
        done.page = state().page + 1;
    } else {
        done.status = FeedStatus::failure;
        done.errorMessage = failure;
    }
    safeEmit(done);
}

// Leaves the status alone, so it can run beside a load of posts without blocking it or being
// refused.
QCoro::Task<> FeedCubit::loadHashtags() {
    QPointer<FeedCubit> self(this);
    std::shared_ptr<SupabaseCommunityRepository> repository = m_repository;
    try {
        QCoro::Task<QStringList> reading = repository->getTrendingHashtags();
        const QStringList hashtags = co_await reading;
        if (!self) {
            co_return;
        }
        FeedState next = state();
        next.availableHashtags = hashtags;
        safeEmit(next);
    } catch (...) {
        consolePrint(QStringLiteral("Error loading hashtags: ") + exceptionText(std::current_exception()));
    }
}

// The initial status must be out before the load starts: it both passes the loading check and
// makes the load a fresh one. The load is detached because the callers do not wait, and it turns
// its own read failures into state.
void FeedCubit::restart(FeedState next) {
    next.status = FeedStatus::initial;
    next.posts.clear();
    next.page = 1;
    safeEmit(std::move(next));
    detach(loadPosts());
}

void FeedCubit::updateFilters(QStringList categories, QStringList hashtags) {
    FeedState next = state();
    next.selectedCategories = std::move(categories);
    next.selectedHashtags = std::move(hashtags);
    restart(std::move(next));
}

// An absent argument means keep, so a user or mode can be replaced here but not cleared, while the
// two flags can be switched off with false.
void FeedCubit::setFilters(std::optional<QString> userId, std::optional<QString> mode,
                           std::optional<bool> onlyLiked, std::optional<bool> onlyBookmarked) {
    FeedState next = state();
    if (userId) {
        next.userId = std::move(userId);
    }
    if (mode) {
        next.mode = std::move(mode);
    }
    next.onlyLiked = onlyLiked.value_or(next.onlyLiked);
    next.onlyBookmarked = onlyBookmarked.value_or(next.onlyBookmarked);
    restart(std::move(next));
}

void FeedCubit::search(const QString& text) {
    // An unset search differs from an empty text, so a first search for an empty text still
    // reloads.
    if (state().searchQuery == text) {
        return;
    }
    FeedState next = state();
    next.searchQuery = text;
    restart(std::move(next));
}

QCoro::Task<> FeedCubit::toggleReaction(QString postId) {
    QList<CommunityPost> posts = state().posts;
    const qsizetype index = indexOfPost(posts, postId);
    if (index < 0) {
        co_return;
    }
    const CommunityPost before = posts.at(index);
    const bool liked = before.isLiked.value_or(false);
    const qint64 count = before.likesCount.value_or(0);
    // With 5 likes, an unlike shows 4 and a like shows 6; an unlike at 0 stays at 0.
    const qint64 shown = liked ? std::clamp<qint64>(count - 1, 0, kMaxLikesShown) : count + 1;
    posts[index] = before.copyWith({.isLiked = !liked, .likesCount = shown});
    FeedState flipped = state();
    flipped.posts = std::move(posts);
    safeEmit(std::move(flipped));

    QPointer<FeedCubit> self(this);
    std::shared_ptr<SupabaseCommunityRepository> repository = m_repository;
    // Stays empty when the toggle fails, which later selects the post as it was before the flip.
    std::optional<CommunityPost> stored;
    try {
        QCoro::Task<CommunityPost> toggling = repository->toggleReaction(postId);
        stored = co_await toggling;
    } catch (...) {
    }
    if (!self) {
        co_return;
    }
    FeedState next = state();
    // The list may have been reloaded, extended or filtered during the wait, so the old index no
    // longer holds; a post that has left the list is not put back.
    const qsizetype now = indexOfPost(next.posts, postId);
    if (now < 0) {
        co_return;
    }
    next.posts[now] = stored.value_or(before);
    safeEmit(std::move(next));
}

// The template can be defined here because it is private and used only in this source file.
template <typename Keep>
void FeedCubit::keepPosts(Keep keep) {
    FeedState next = state();
    next.posts.removeIf([&keep](const CommunityPost& post) { return !keep(post); });
    safeEmit(std::move(next));
}

// Touches no member after the wait, so it needs no guarded pointer. The list itself changes
// through the authorBlocked connection.
QCoro::Task<> FeedCubit::blockUser(QString authorId) {
    std::shared_ptr<SupabaseCommunityRepository> repository = m_repository;
    QCoro::Task<> blocking = repository->blockUser(authorId);
    co_await blocking;
}

QCoro::Task<> FeedCubit::hidePost(QString postId) {
    std::shared_ptr<SupabaseCommunityRepository> repository = m_repository;
    QCoro::Task<> hiding = repository->hidePost(postId);
    co_await hiding;
}

bool FeedCubit::isOwnPost(const CommunityPost& post) const {
    return m_repository->isOwnPost(post);
}

QCoro::Task<> FeedCubit::reportPost(QString postId, QString reason) {
    QPointer<FeedCubit> self(this);
    std::shared_ptr<SupabaseCommunityRepository> repository = m_repository;
    // The reason goes before the id, the reverse of this method's own order; both are strings, so
    // a swap would still compile.
    QCoro::Task<> reporting = repository->reportCommunityPost(reason, postId);
    co_await reporting;
    if (self) {
        // Unlike a block or a hide, a report removes the post directly, from this list only.
        keepPosts([&postId](const CommunityPost& post) { return post.id != postId; });
    }
}
