#pragma once

#include "core/state/cubit.h"
#include "features/community/logic/post_detail_state.h"

#include <QCoroTask>

#include <memory>

class SupabaseCommunityRepository;

/// How sending a comment ended.
struct CommentSendResult {
    bool stored = false;
    /// Why the comment was not stored; empty when it was, or when there was nothing to send.
    QString failure{};
};

/// The holder of one community post: every change is made on the backend and then shown by reading the
/// post again. Nothing is published after close.
class PostDetailCubit final : public Cubit<PostDetailState> {
    Q_OBJECT

public:
    PostDetailCubit(QString postId, std::shared_ptr<SupabaseCommunityRepository> repository,
                    QObject* parent = nullptr);

    const QString& postId() const { return m_postId; }

    /// Reads the post; a failure becomes the failure state with its text. Never throws.
    QCoro::Task<> loadPost();
    /// Stores a comment on the post (an empty text sends nothing) and reads the post again. Never throws.
    QCoro::Task<CommentSendResult> sendComment(QString text);
    /// These change the backend and read the post again; failures change nothing. Never throw.
    QCoro::Task<> deleteComment(QString commentId);
    QCoro::Task<> toggleReaction();
    QCoro::Task<> toggleCommentLike(QString commentId);
    /// File a report, a block or a hide; the state stays as it is and a failure reaches the caller.
    QCoro::Task<> reportPost(QString postId, QString reason);
    QCoro::Task<> blockUser(QString authorId);
    QCoro::Task<> hidePost(QString postId);

private:
    /// Reads the post again and publishes it, status and error kept.
    QCoro::Task<> refresh();
    /// Awaits `change`, then refreshes; swallows a failure of either.
    QCoro::Task<> changeThenRefresh(QCoro::Task<> change);
    void showPost(CommunityPost post);

    QString m_postId;
    std::shared_ptr<SupabaseCommunityRepository> m_repository;
};
