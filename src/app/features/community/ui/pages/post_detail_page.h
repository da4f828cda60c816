#pragma once

#include "shared/widgets/zuno_widget.h"

#include <QString>

#include <memory>

class PostDetailCubit;
class QLabel;
class QVBoxLayout;
class SupabaseCommunityRepository;
struct CommunityPost;

/// One community post in full with its comments, a field to write one and the more-options sheet. The
/// page makes its own holder for `id` over the container's community repository and loads the post.
class PostDetailPage : public ZunoWidget {
    Q_OBJECT

public:
    explicit PostDetailPage(QString id, QWidget* parent = nullptr);
    ~PostDetailPage() override;

    PostDetailCubit& cubit() const { return *m_cubit; }

private:
    std::shared_ptr<PostDetailCubit> m_cubit;
};

/// The detail page's content, drawn from the state of the holder it is given: the bar, the post with its
/// comments (or what stands in for it while there is none), and the comment bar below.
class PostDetailView : public ZunoWidget {
    Q_OBJECT

public:
    PostDetailView(std::shared_ptr<PostDetailCubit> cubit,
                   std::shared_ptr<SupabaseCommunityRepository> repository, QWidget* parent = nullptr);

protected:
    void applyTheme() override;

private:
    void render();
    void showMessage(const QString& text);
    void showPost(const CommunityPost& post, int scrolled);
    void showMoreOptions(const CommunityPost& post);

    std::shared_ptr<PostDetailCubit> m_cubit;
    std::shared_ptr<SupabaseCommunityRepository> m_repository;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    QWidget* m_commentBar = nullptr;
};
