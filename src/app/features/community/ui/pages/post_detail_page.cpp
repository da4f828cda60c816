/*
 * Shows one community post with its comments and carries out the actions offered on it. The page
 * creates the PostDetailCubit, gives it to the view and then starts loading; the view redraws its
 * content on each stateChanged. Reactions, comment deletion and the sheet's actions go to the
 * cubit as detached tasks, and hiding or blocking also leaves the page once done. As render()
 * replaces the content widgets, the view keeps no pointers to them and finds them again by object
 * name.
 */
#include "features/community/ui/pages/post_detail_page.h"

#include "core/di/service_locator.h"
#include "core/errors/detached_task.h"
#include "data/repositories/supabase_community_repository.h"
#include "features/community/logic/post_detail_cubit.h"
#include "features/community/ui/widgets/comment_bar.h"
#include "features/community/ui/widgets/comment_item.h"
#include "features/community/ui/widgets/community_app_bar.h"
#include "features/community/ui/widgets/post_item.h"
#include "features/discovery/widgets/discovery_overlays.h"
#include "l10n/app_localizations.h"
#include "shared/utils/kit_texts.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/zuno_loading.h"
#include "start/router/zuno_router.h"
#include "start/theme/zuno_context_extension.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int kMessageSideMargin = 24;

// The guarded pointer is null once the page has been destroyed, for instance when the user left
// while the request ran. Nothing is popped then, so the page now on screen stays.
void closePage(const QPointer<QWidget>& page) {
    if (ZunoRouter* router = page ? ZunoRouter::of(page) : nullptr) {
        router->pop();
    }
}

// Hiding and blocking close the page once the backend has them; a failure reaches the sheet's toast.
QCoro::Task<> hideThenClose(std::shared_ptr<PostDetailCubit> cubit, QString postId, QPointer<QWidget> page) {
    co_await cubit->hidePost(std::move(postId));
    closePage(page);
}

// Follows the same course as hideThenClose(), with the author's id in place of the post's.
QCoro::Task<> blockThenClose(std::shared_ptr<PostDetailCubit> cubit, QString authorId,
                             QPointer<QWidget> page) {
    co_await cubit->blockUser(std::move(authorId));
    closePage(page);
}

}  // namespace

PostDetailView::PostDetailView(std::shared_ptr<PostDetailCubit> cubit,
                               std::shared_ptr<SupabaseCommunityRepository> repository, QWidget* parent)
    : ZunoWidget(parent), m_cubit(std::move(cubit)), m_repository(std::move(repository)) {
    setObjectName(QStringLiteral("postDetailView"));
    const AppLocalizations& texts = kitTexts(this);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_content = new QWidget(body);
    m_content->setObjectName(QStringLiteral("postDetailContent"));
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_content, 1);
    // Lives outside m_content, so a half-written comment survives the rebuilding of the content in
    // render(). It shares the cubit and sends through it directly.
    m_commentBar = new CommentBar(m_cubit, CommentBar::Field::singleLine, texts.writeCommentHint(), body);
    column->addWidget(m_commentBar);

    CommunityAppBar::frame(this, body, texts.postDetailsTitle())
        ->setObjectName(QStringLiteral("postDetailAppBar"));

    // Connected before the page starts loading, so the view hears of the result; the direct call
    // draws the state the cubit starts with.
    connect(m_cubit.get(), &CubitBase::stateChanged, this, [this] { render(); });
    render();
}

void PostDetailView::applyTheme() {
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& type = ZunoContextExtension::textTheme(this);
    // The search also reaches labels inside the post and comment widgets, which style themselves,
    // so any name other than the two used here is skipped.
    for (QLabel* label : m_content->findChildren<QLabel*>()) {
        if (label->objectName() == u"commentsHeading") {
            label->setFont(ZunoContextExtension::font(this, type.titleMedium));
        } else if (label->objectName() == u"postDetailMessage") {
            label->setFont(ZunoContextExtension::font(this, type.bodyLarge));
        } else {
            continue;
        }
        label->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.onSurface.name()));
    }
    // Exists just while a post is shown; in the other states the search finds nothing.
    if (auto* divider = m_content->findChild<QFrame*>(QStringLiteral("postDetailDivider"))) {
        divider->setStyleSheet(QStringLiteral("background: %1;").arg(scheme.outlineVariant.name()));
    }
    ZunoWidget::applyTheme();
}

void PostDetailView::showMessage(const QString& text) {
    auto* label = new QLabel(text, m_content);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("postDetailMessage"));
    label->setContentsMargins(kMessageSideMargin, 0, kMessageSideMargin, 0);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    m_contentLayout->addWidget(label, 1);
}

// Rebuilds the content from scratch: it notes the scroll position, empties the layout, builds what
// the status calls for and styles the result.
void PostDetailView::render() {
    // Has to be read before the old widgets are deleted. Without it, deleting a comment far down
    // the list would throw the reader back to the top.
    QScrollArea* previous = m_content->findChild<QScrollArea*>(QStringLiteral("postDetailScroll"));
    const int scrolled = previous ? previous->verticalScrollBar()->value() : 0;
    // takeAt() passes the item to the caller, and a layout item does not own its widget, so both
    // are deleted. An empty layout returns null, which ends the loop.
    while (QLayoutItem* item = m_contentLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const PostDetailState& state = m_cubit->state();
    const AppLocalizations& texts = kitTexts(this);
    if (state.status == PostDetailStatus::loading) {
        auto* spinner = new ZunoLoading(std::nullopt, m_content);
        spinner->setObjectName(QStringLiteral("postDetailSpinner"));
        m_contentLayout->addWidget(spinner, 1, Qt::AlignCenter);
    } else if (state.status == PostDetailStatus::failure) {
        // An error text in the state goes first; the general sentence stands in when there is
        // none.
        showMessage(state.errorMessage.value_or(texts.errorLoadingPost()));
    } else if (!state.post) {
        showMessage(texts.postNotFound());
    } else {
        showPost(*state.post, scrolled);
    }
    // A comment needs a post to go under: without one the backend refuses it.
    m_commentBar->setVisible(state.status != PostDetailStatus::loading &&
                             state.status != PostDetailStatus::failure && state.post);
    // The widgets just built have neither font nor colour yet, and a redraw is no theme change
    // that would bring them.
    applyTheme();
}

// Lays out the post, a divider, the heading with the number of comments and one row per comment
// inside a new scroll area, then returns to the given scroll position.
void PostDetailView::showPost(const CommunityPost& post, int scrolled) {
    auto* scroll = new QScrollArea(m_content);
    scroll->setObjectName(QStringLiteral("postDetailScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The post's text and its comments take no focus, so the page takes it to scroll by keys.
    AccessibleControl::describeNamed(scroll, QAccessible::Pane, &AppLocalizations::postDetailsTitle);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(12, 8, 12, 16);
    rows->setSpacing(0);

    PostItem::Options options;
    options.showTags = true;
    options.onReaction = [this](const QString&) { detach(m_cubit->toggleReaction()); };
    // The user's own post gets no handler for the more-options sheet with its hide, block and
    // report actions.
    if (!m_repository->isOwnPost(post)) {
        // Copies the post, since the reference passed in belongs to the state and need not live
        // until the tap.
        options.onMoreOptions = [this, post] { showMoreOptions(post); };
    }
    rows->addWidget(new PostItem(post, options, list));
    auto* divider = new QFrame(list);
    divider->setObjectName(QStringLiteral("postDetailDivider"));
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_StyledBackground);
    rows->addWidget(divider);
    rows->addSpacing(12);

    // A post without a comment list is treated as one with an empty list, so the heading ends in
    // (0).
    const QList<CommunityComment> comments = post.comments.value_or(QList<CommunityComment>());
    auto* heading =
        new QLabel(QStringLiteral("%1 (%2)").arg(kitTexts(this).comments()).arg(comments.size()), list);
    heading->setTextFormat(Qt::PlainText);
    heading->setObjectName(QStringLiteral("commentsHeading"));
    rows->addWidget(heading);
    const std::optional<BackendUser> user = m_repository->currentUser();
    for (const CommunityComment& comment : comments) {
        std::function<void()> onDelete;
        // Deleting is offered when a user is signed in, is the comment's author and the comment
        // has an id to delete by. If one of these is missing, onDelete stays empty and CommentItem
        // builds no delete button.
        if (user && comment.user && comment.user->id == user->id && comment.id) {
            onDelete = [this, id = *comment.id] { detach(m_cubit->deleteComment(id)); };
        }
        rows->addWidget(new CommentItem(
            comment, onDelete, [] {}, {}, list));
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    m_contentLayout->addWidget(scroll, 1);
    // The scroll bar limits the value to its range, so a position beyond the end of a shortened
    // list lands at the end.
    scroll->verticalScrollBar()->setValue(scrolled);
}

// The sheet's callbacks hold the cubit by shared pointer and the page by guarded pointer, because
// they may still be running after this view is gone. Reporting gets no page, as it leaves the post
// open.
void PostDetailView::showMoreOptions(const CommunityPost& post) {
    QPointer<QWidget> page(this);
    std::shared_ptr<PostDetailCubit> cubit = m_cubit;
    PostActions actions{
        .hide = [cubit, page](QString postId) { return hideThenClose(cubit, std::move(postId), page); },
        .block = [cubit, page](QString authorId) { return blockThenClose(cubit, std::move(authorId), page); },
        .report = [cubit](
                      QString postId,
                      QString reason) { return cubit->reportPost(std::move(postId), std::move(reason)); }};
    detach(DiscoveryOverlays::showMoreOptions(this, post, std::move(actions),
                                              DiscoveryOverlayTexts::localized(kitTexts(this))));
}

PostDetailPage::PostDetailPage(QString id, QWidget* parent) : ZunoWidget(parent) {
    setObjectName(QStringLiteral("postDetailPage"));
    std::shared_ptr<SupabaseCommunityRepository> repository =
        serviceLocator().get<SupabaseCommunityRepository>();
    m_cubit = std::make_shared<PostDetailCubit>(std::move(id), repository);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PostDetailView(m_cubit, std::move(repository), this));
    // Comes last, once the view is connected and can follow the load from its beginning.
    detach(m_cubit->loadPost());
}

PostDetailPage::~PostDetailPage() {
    // The view and its comment bar share the cubit and are deleted after this body, so they still
    // hold it, closed, for a moment.
    m_cubit->close();
}
