/*
 * Stacks three pages (spinner, failure text with a retry button, carousel) and shows one of them
 * according to the state of a single cubit that loads the posts. Every state change runs render(),
 * which rebuilds the cards only when the posts differ from those last shown. Without a repository
 * the constructor hides the strip and leaves m_cubit null. render() does not test for that, so
 * whoever calls it must be sure the cubit exists. applyTheme() sets the button text and label
 * colour, then ends in render() as well.
 */
#include "features/home/widgets/featured_posts_strip.h"

#include "core/errors/detached_task.h"
#include "features/community/logic/featured_posts_cubit.h"
#include "features/community/ui/widgets/post_card.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "shared/utils/failure_sentence.h"
#include "shared/utils/kit_texts.h"
#include "shared/widgets/carousel.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_loading.h"
#include "start/router/main_route_name.h"
#include "start/router/zuno_router.h"
#include "start/theme/zuno_context_extension.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

FeaturedPostsStrip::FeaturedPostsStrip(std::shared_ptr<SupabaseCommunityRepository> repository,
                                       QWidget* parent)
    : ZunoWidget(parent) {
    setObjectName(QStringLiteral("featuredPostsStrip"));
    m_pages = new QStackedLayout(this);
    m_loading = new QWidget(this);
    auto* loadingColumn = new QVBoxLayout(m_loading);
    auto* spinner = new ZunoLoading(std::nullopt, m_loading);
    spinner->setObjectName(QStringLiteral("featuredPostsSpinner"));
    loadingColumn->addWidget(spinner, 0, Qt::AlignCenter);
    m_pages->addWidget(m_loading);

    m_failure = new QWidget(this);
    auto* failureColumn = new QVBoxLayout(m_failure);
    failureColumn->addStretch(1);
    m_failureText = new QLabel(m_failure);
    m_failureText->setTextFormat(Qt::PlainText);
    m_failureText->setObjectName(QStringLiteral("featuredPostsFailure"));
    m_failureText->setAlignment(Qt::AlignCenter);
    m_failureText->setWordWrap(true);
    failureColumn->addWidget(m_failureText);
    ZunoButton::Options again;
    again.height = 44;
    again.style = ZunoButtonStyle::outlined;
    // m_cubit is still null when this lambda is made. It is read at the press, and the failure
    // page that holds the button appears only after render() has run with a cubit.
    again.onPressed = [this] { detach(m_cubit->loadFeaturedPosts()); };
    m_tryAgain = new ZunoButton(again, m_failure);
    m_tryAgain->setObjectName(QStringLiteral("featuredPostsTryAgain"));
    failureColumn->addWidget(m_tryAgain, 0, Qt::AlignHCenter);
    failureColumn->addStretch(1);
    m_pages->addWidget(m_failure);

    m_carousel = new Carousel(kCardWidth, kShrunkCardWidth, kCardGap / 2, this);
    m_carousel->setObjectName(QStringLiteral("featuredPostsCarousel"));
    m_pages->addWidget(m_carousel);

    // The pages are built before this return, so the accessors find real widgets even in a strip
    // that stays hidden.
    if (!repository) {
        hide();
        return;
    }
    m_cubit = std::make_shared<FeaturedPostsCubit>(std::move(repository));
    // Connected before the load starts so that no state change is missed; the render() below shows
    // the state the cubit already holds.
    connect(m_cubit.get(), &CubitBase::stateChanged, this, &FeaturedPostsStrip::render);
    detach(m_cubit->loadFeaturedPosts());
    render();
    applyTheme();
}

FeaturedPostsStrip::~FeaturedPostsStrip() {
    if (m_cubit) {
        m_cubit->close();
    }
}

bool FeaturedPostsStrip::showsSpinner() const {
    // The spinner page can stay current while the strip itself is hidden. isVisibleTo() tests for
    // that without needing the parent to be on screen.
    return isVisibleTo(parentWidget()) && m_pages->currentWidget() == m_loading;
}

QString FeaturedPostsStrip::failureText() const {
    return m_pages->currentWidget() == m_failure ? m_failureText->text() : QString();
}

void FeaturedPostsStrip::render() {
    const FeaturedPostsState& state = m_cubit->state();
    // A read that found no published post leaves nothing to wait for: the strip gives way, its spinner
    // stopped, instead of promising posts that are not coming.
    if (state.status == FeaturedPostsStatus::success && state.posts.isEmpty()) {
        // Remembers that the hiding was done here, so a later state shows the strip again only
        // after its own hiding.
        m_gaveWay = true;
        hide();
        return;
    }
    if (m_gaveWay) {
        m_gaveWay = false;
        show();
    }
    // 350 + 2 * 12 = 374 in height; the margins below take 24 of it and leave the pages exactly
    // kHeight.
    setFixedHeight(kHeight + 2 * kVerticalSpace);
    setContentsMargins(0, kVerticalSpace, 0, kVerticalSpace);
    if (state.status == FeaturedPostsStatus::failure) {
        m_failureText->setText(failureSentence(kitTexts(this), state.errorMessage));
        m_pages->setCurrentWidget(m_failure);
        return;
    }
    if (state.status != FeaturedPostsStatus::success) {
        m_pages->setCurrentWidget(m_loading);
        return;
    }
    // Theme changes and repeated states arrive with equal posts and keep the existing cards. The
    // first success always gets past this test, because an empty list has already returned above.
    if (state.posts == m_shownPosts) {
        m_pages->setCurrentWidget(m_carousel);
        return;
    }
    m_shownPosts = state.posts;
    m_cards.clear();
    for (const CommunityPost& post : state.posts) {
        PostCard::Options options;
        options.height = kHeight;
        options.showPrompt = false;
        options.showTags = false;
        options.pictureOpensViewer = false;
        options.pictureWidth = kCardWidth;
        // The id is copied into the closure, as the loop's post is gone by the time of a tap. A
        // tap does nothing if the post has no id, no router is found or the route is not
        // registered.
        options.onTap = [this, id = post.id] {
            ZunoRouter* router = ZunoRouter::of(this);
            if (id && router && router->hasRoute(MainRouteName::communityDetail)) {
                router->pushNamed(MainRouteName::communityDetail, {{QStringLiteral("id"), *id}});
            }
        };
        m_cards.append(new PostCard(post, options));
    }
    m_carousel->setItems(QList<QWidget*>(m_cards.begin(), m_cards.end()));
    m_pages->setCurrentWidget(m_carousel);
}

void FeaturedPostsStrip::applyTheme() {
    // render() needs the cubit, and the texts need a localization scope above this widget; with
    // either missing the whole step is skipped.
    if (!m_cubit || LocalizationScope::find(this) == nullptr) {
        return;
    }
    const AppLocalizations& texts = AppLocalizations::of(this);
    m_tryAgain->setText(texts.tryAgainButton());
    setLabelTextColor(m_failureText, ZunoContextExtension::colorScheme(this).onSurface);
    render();
}
