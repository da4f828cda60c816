/*
 * Holds one post and keeps it in step with the backend. A full load moves through the loading
 * status to success or failure, while a quiet refresh swaps the post alone. Comment changes are
 * stored first and then followed by a refresh; a like shows the post its own request returns.
 * Reports, blocks and hides are passed on without touching the state.
 */
#include "features/community/logic/post_detail_cubit.h"

#include "core/helpers/exception_text.h"
#include "core/helpers/log_helper.h"
#include "data/repositories/supabase_community_repository.h"
#include "data/services/backend_failure_text.h"

#include <QPointer>

PostDetailCubit::PostDetailCubit(QString postId, std::shared_ptr<SupabaseCommunityRepository> repository,
                                 QObject* parent)
    : Cubit(PostDetailState{}, parent), m_postId(std::move(postId)), m_repository(std::move(repository)) {}

// Replaces the post alone, so a quiet update neither shows a loading stage nor clears an earlier
// error.
void PostDetailCubit::showPost(CommunityPost post) {
    PostDetailState next = state();
    next.post = std::move(post);
    safeEmit(std::move(next));
}

QCoro::Task<> PostDetailCubit::loadPost() {
    // Copied from the present state, so a post already shown stays in place while it is read
    // again.
    PostDetailState loading = state();
    loading.status = PostDetailStatus::loading;
    safeEmit(std::move(loading));
    QPointer<PostDetailCubit> self(this);
    std::shared_ptr<SupabaseCommunityRepository> repository = m_repository;
    try {
        QCoro::Task<CommunityPost> reading = repository->getCommunityPost(m_postId);
        CommunityPost post = co_await reading;
        if (!self) {
            co_return;
        }
        safeEmit(PostDetailState{PostDetailStatus::success, std::move(post), state().errorMessage});
    } catch (...) {
        if (!self) {
            co_return;
        }
        const std::exception_ptr failure = std::current_exception();
        // Tested before the general failure path. Success with no post is how a missing post is
        // told apart from a failed read, which keeps the post it had.
        if (BackendFailureText::isMissingRow(failure)) {
            // Deleted, unknown or out of the user's sight: there is no post to show, which is no failure.
            logInfo(QStringLiteral("No post to show for ") + m_postId + QStringLiteral(": ") +
                    exceptionText(failure));
            safeEmit(PostDetailState{PostDetailStatus::success, std::nullopt, std::nullopt});
            co_return;
        }
        PostDetailState failed = state();
        failed.status = PostDetailStatus::failure;
        failed.errorMessage = BackendFailureText::shown(failure, QStringLiteral("Error reading the post"));
        safeEmit(std::move(failed));
    }
}

// Lets a failed read through to the caller; both callers in this class catch it.
QCoro::Task<> PostDetailCubit::refresh() {
    QPointer<PostDetailCubit> self(this);
    std::shared_ptr<SupabaseCommunityRepository> repository = m_repository;
    QCoro::Task<CommunityPost> reading = repository->getCommunityPost(m_postId);
    CommunityPost post = co_await reading;
    if (self) {
        showPost(std::move(post));
    }
}

// Three endings: an empty text gives neither stored nor a failure text, a failed store gives the
// text, and a stored comment gives stored even if the read after it fails.
QCoro::Task<CommentSendResult> PostDetailCubit::sendComment(QString text) {
    if (text.isEmpty()) {
        co_return CommentSendResult{};
    }
    QPointer<PostDetailCubit> self(this);
    std::shared_ptr<SupabaseCommunityRepository> repository = m_repository;
    try {
        QCoro::Task<CommunityComment> storing = repository->leaveComment(text, m_postId);
        co_await storing;
    } catch (...) {
        co_return CommentSendResult{.failure = exceptionText(std::current_exception())};
    }
    // Refreshing is a call on this object, so it must still exist. If it is gone, the comment is
    // stored all the same and the result says so.
    if (!self) {
        co_return CommentSendResult{.stored = true};
    }
    // Kept apart from the first try block: a failed read reported as a failed send would invite
    // the user to send the comment twice.
    try {
        QCoro::Task<> refreshing = refresh();
        co_await refreshing;
    } catch (...) {
        // The comment is stored; the next successful read shows it.
    }
    co_return CommentSendResult{.stored = true};
}

// Owns the task passed in, so it lives as long as the wait. A failed change jumps past the
// refresh, and the post stays as last read.
QCoro::Task<> PostDetailCubit::changeThenRefresh(QCoro::Task<> change) {
    QPointer<PostDetailCubit> self(this);
    try {
        co_await change;
        if (self) {
            QCoro::Task<> refreshing = refresh();
            co_await refreshing;
        }
    } catch (...) {
    }
}

QCoro::Task<> PostDetailCubit::deleteComment(QString commentId) {
    // The local copy keeps the repository alive while the change runs, even if the cubit is
    // destroyed.
    std::shared_ptr<SupabaseCommunityRepository> repository = m_repository;
    QCoro::Task<> changing = changeThenRefresh(repository->deleteComment(commentId));
    co_await changing;
}

QCoro::Task<> PostDetailCubit::toggleReaction() {
    QPointer<PostDetailCubit> self(this);
    std::shared_ptr<SupabaseCommunityRepository> repository = m_repository;
    try {
        QCoro::Task<CommunityPost> toggling = repository->toggleReaction(m_postId);
        // The toggle itself returns the updated post, so no second read is needed, unlike the
        // comment changes.
        CommunityPost post = co_await toggling;
        if (self) {
            showPost(std::move(post));
        }
    } catch (...) {
    }
}

QCoro::Task<> PostDetailCubit::toggleCommentLike(QString commentId) {
    std::shared_ptr<SupabaseCommunityRepository> repository = m_repository;
    QCoro::Task<> changing = changeThenRefresh(repository->toggleCommentLike(commentId));
    co_await changing;
}

// Works on the id given, not on the post this cubit holds. The repository takes the reason first
// and the id second.
QCoro::Task<> PostDetailCubit::reportPost(QString postId, QString reason) {
    std::shared_ptr<SupabaseCommunityRepository> repository = m_repository;
    QCoro::Task<> reporting = repository->reportCommunityPost(reason, postId);
    co_await reporting;
}

// No member is used after the wait, so the cubit may go away meanwhile; the same holds for
// reporting and hiding.
QCoro::Task<> PostDetailCubit::blockUser(QString authorId) {
    std::shared_ptr<SupabaseCommunityRepository> repository = m_repository;
    QCoro::Task<> blocking = repository->blockUser(authorId);
    co_await blocking;
}

QCoro::Task<> PostDetailCubit::hidePost(QString postId) {
    std::shared_ptr<SupabaseCommunityRepository> repository = m_repository;
    QCoro::Task<> hiding = repository->hidePost(postId);
    co_await hiding;
}
