#pragma once

#include "data/models/community_post.h"
#include "shared/widgets/zuno_widget.h"

#include <QList>

#include <memory>

class FeaturedPostsCubit;
class PostCard;
class QHBoxLayout;
class QLabel;
class QStackedLayout;
class SupabaseCommunityRepository;
class ZunoButton;

/// The strip of featured community posts in the empty Imagine chat: a holder of its own loads them once
/// and the strip shows a spinner while they load, a carousel of post cards when there are some, the
/// failure with a button to load again, and nothing at all for an empty result or without a repository.
class FeaturedPostsStrip : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 350;
    static constexpr int kCardWidth = 320;
    static constexpr int kVerticalSpace = 12;

    explicit FeaturedPostsStrip(std::shared_ptr<SupabaseCommunityRepository> repository,
                                QWidget* parent = nullptr);
    ~FeaturedPostsStrip() override;

    /// The cards shown, in the order of the posts.
    const QList<PostCard*>& cards() const { return m_cards; }
    bool showsSpinner() const;
    /// The failure's text while it shows, else empty.
    QString failureText() const;
    ZunoButton* tryAgainButton() const { return m_tryAgain; }

protected:
    void applyTheme() override;

private:
    void render();

    std::shared_ptr<FeaturedPostsCubit> m_cubit;
    QStackedLayout* m_pages = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_failure = nullptr;
    QLabel* m_failureText = nullptr;
    ZunoButton* m_tryAgain = nullptr;
    QWidget* m_carousel = nullptr;
    QHBoxLayout* m_row = nullptr;
    QList<PostCard*> m_cards;
    QList<CommunityPost> m_shownPosts;
};
