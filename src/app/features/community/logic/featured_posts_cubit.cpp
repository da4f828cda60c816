/*
 * Loads the featured posts and publishes each stage of the load as a whole new state. The loading
 * status doubles as the lock that turns away a second call.
 */
#include "features/community/logic/featured_posts_cubit.h"

#include "data/repositories/supabase_community_repository.h"
#include "data/services/backend_failure_text.h"

#include <QPointer>

FeaturedPostsCubit::FeaturedPostsCubit(std::shared_ptr<SupabaseCommunityRepository> repository,
                                       QObject* parent)
    : Cubit(FeaturedPostsState{}, parent), m_repository(std::move(repository)) {}

QCoro::Task<> FeaturedPostsCubit::loadFeaturedPosts() {
    if (state().status == FeaturedPostsStatus::loading) {
        co_return;
    }
    // The earlier posts travel along, so they stay visible during a reload and are there to keep
    // if it fails.
    safeEmit(FeaturedPostsState{FeaturedPostsStatus::loading, state().posts, std::nullopt});
    QPointer<FeaturedPostsCubit> self(this);
    std::shared_ptr<SupabaseCommunityRepository> repository = m_repository;
    try {
        QCoro::Task<QList<CommunityPost>> reading = repository->getFeaturedPosts();
        QList<CommunityPost> posts = co_await reading;
        // The cubit may be gone after the wait, so its state is touched only behind this check.
        if (self) {
            safeEmit(FeaturedPostsState{FeaturedPostsStatus::success, std::move(posts), std::nullopt});
        }
    } catch (...) {
        if (self) {
            safeEmit(FeaturedPostsState{
                FeaturedPostsStatus::failure, state().posts,
                BackendFailureText::shown(std::current_exception(),
                                          QStringLiteral("Error reading the featured posts"))});
        }
    }
}
