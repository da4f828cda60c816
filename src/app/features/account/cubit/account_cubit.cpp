/*
 * Loads the signed-in user's community data and publishes it as one state. init emits loading,
 * waits for loadProfileData and then emits success. loadProfileData logs its own failures and
 * keeps them to itself, so a failed read still ends in success with the figures unchanged. The
 * cubit may be destroyed during a wait, so both check a QPointer before touching it again.
 */
#include "features/account/cubit/account_cubit.h"

#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "core/services/auth/auth_service.h"
#include "data/repositories/supabase_community_repository.h"
#include "data/services/backend_failure_text.h"

#include <QPointer>

AccountCubit::AccountCubit(std::shared_ptr<AuthService> auth,
                           std::shared_ptr<SupabaseCommunityRepository> community, QObject* parent)
    : Cubit(AccountState{}, parent), m_auth(std::move(auth)), m_community(std::move(community)) {}

QCoro::Task<> AccountCubit::init() {
    QPointer<AccountCubit> self(this);
    try {
        // Starting from the current state keeps the figures already loaded while the status
        // changes.
        AccountState loading = state();
        loading.status = AccountStatus::loading;
        safeEmit(loading);
        if (const std::optional<AppUser>& user = m_auth->currentUser()) {
            QCoro::Task<> loadingProfile = loadProfileData(user->id);
            co_await loadingProfile;
            if (!self) {
                co_return;
            }
        }
        AccountState done = state();
        done.status = AccountStatus::success;
        safeEmit(done);
    } catch (...) {
        if (!self) {
            co_return;
        }
        AccountState failed = state();
        failed.status = AccountStatus::failure;
        failed.errorMessage =
            BackendFailureText::shown(std::current_exception(), QStringLiteral("Error loading the account"));
        safeEmit(failed);
    }
}

// Takes the id by value, so it outlives the caller's user object during the reads.
QCoro::Task<> AccountCubit::loadProfileData(QString userId) {
    QPointer<AccountCubit> self(this);
    // Keeps the repository alive through the waits even if the cubit goes.
    std::shared_ptr<SupabaseCommunityRepository> community = m_community;
    try {
        // The seven reads run side by side; each is awaited once they are all on their way.
        QCoro::Task<QList<CommunityPost>> mixables = community->getUserMixables(userId);
        QCoro::Task<int> posts = community->getUserPostsCount(userId);
        QCoro::Task<int> recipes = community->getUserRecipesCount(userId);
        QCoro::Task<int> tagged = community->getTaggedPostsCount();
        QCoro::Task<int> fromRecipes = community->getPostsFromRecipesCount();
        QCoro::Task<int> liked = community->getLikedPostsCount(userId);
        QCoro::Task<int> bookmarked = community->getBookmarkedRecipesCount();
        // Collected aside and published in one go: if one read fails, none of the others is shown.
        AccountState loaded;
        loaded.mixables = co_await mixables;
        loaded.postsCount = co_await posts;
        loaded.recipesCount = co_await recipes;
        loaded.taggedPostsCount = co_await tagged;
        loaded.postsFromRecipesCount = co_await fromRecipes;
        loaded.likedPostsCount = co_await liked;
        loaded.bookmarkedRecipesCount = co_await bookmarked;
        if (!self) {
            co_return;
        }
        // Taken after the waits. The fresh object's own status is initial and would otherwise
        // replace loading.
        loaded.status = state().status;
        loaded.errorMessage = state().errorMessage;
        safeEmit(loaded);
    } catch (...) {
        logError(QStringLiteral("Failed to load profile data: ") + exceptionText(std::current_exception()));
    }
}
