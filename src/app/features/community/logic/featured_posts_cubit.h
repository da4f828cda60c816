#pragma once

#include "core/state/cubit.h"
#include "features/community/logic/featured_posts_state.h"

#include <QCoroTask>

#include <memory>

class SupabaseCommunityRepository;

/// Loads the featured community posts once for the empty imagine chat. Nothing is published after
/// close.
class FeaturedPostsCubit final : public Cubit<FeaturedPostsState> {
    Q_OBJECT

public:
    explicit FeaturedPostsCubit(std::shared_ptr<SupabaseCommunityRepository> repository,
                                QObject* parent = nullptr);

    /// Loads the posts unless a load runs; a failure keeps the earlier posts. Never throws.
    QCoro::Task<> loadFeaturedPosts();

private:
    std::shared_ptr<SupabaseCommunityRepository> m_repository;
};
