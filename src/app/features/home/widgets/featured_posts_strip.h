#pragma once

#include "data/models/community_post.h"
#include "shared/widgets/zuno_widget.h"

#include <QList>

#include <memory>

class Carousel;
class FeaturedPostsCubit;
class PostCard;
class QLabel;
class QStackedLayout;
class SupabaseCommunityRepository;
class ZunoButton;

/// The strip of featured community posts in the empty Imagine chat: a holder of its own loads them once
/// and the strip shows a spinner while they load, a carousel of post cards when there are some (each
/// kCardWidth wide, the ones at the ends of the view squeezed down to kShrunkCardWidth), the failure with
/// a button to load again, and nothing at all when none is published or without a repository.
class FeaturedPostsStrip : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 350;
    /// A card's place in the carousel, its gap to the next included.
    static constexpr int kCardWidth = 320;
    static constexpr int kShrunkCardWidth = 220;
    static constexpr int kCardGap = 12;
    static constexpr int kVerticalSpace = 12;

    explicit FeaturedPostsStrip(std::shared_ptr<SupabaseCommunityRepository> repository,
                                QWidget* parent = nullptr);
    ~FeaturedPostsStrip() override;

    /// The cards shown, in the order of the posts.
    const QList<PostCard*>& cards() const { return m_cards; }
    Carousel* carousel() const { return m_carousel; }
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
    Carousel* m_carousel = nullptr;
    QList<PostCard*> m_cards;
    QList<CommunityPost> m_shownPosts;
    bool m_gaveWay = false;
};
