/*
 * Shows a feed as one of four stacked pages: a spinner, an error text, the post list or a search
 * page with a grid. State flows one way: buttons, row callbacks, scrolling and F5 call the feed,
 * its stateChanged signal runs render(), and render() picks the page and hands the posts to the
 * list. The list and the search grid are given the same feed, so leaving search mode also resets
 * the feed's search text. Coroutines started from plain callbacks go through detach(), as those
 * callbacks cannot await.
 */
#include "features/discovery/widgets/prompts_discovery_content.h"

#include "core/errors/detached_task.h"
#include "features/community/logic/feed_cubit.h"
#include "features/community/ui/widgets/post_item.h"
#include "features/discovery/widgets/discovery_grid_view.h"
#include "features/discovery/widgets/post_list_view.h"
#include "shared/utils/failure_sentence.h"
#include "shared/utils/kit_texts.h"
#include "shared/widgets/label_text_color.h"
#include "shared/widgets/pull_to_refresh.h"
#include "shared/widgets/zuno_icon_button.h"
#include "shared/widgets/zuno_loading.h"
#include "shared/widgets/zuno_text_field.h"
#include "start/router/main_route_name.h"
#include "start/router/zuno_router.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

constexpr int kRefreshIndicatorSize = 24;

ZunoIconButton* iconButton(ZunoGlyph glyph, const QString& name, const QString& label,
                           std::function<void()> onPressed, QWidget* parent) {
    ZunoIconButton::Options options;
    options.icon = glyph;
    options.onPressed = std::move(onPressed);
    auto* button = new ZunoIconButton(options, parent);
    button->setObjectName(name);
    // The button shows just a glyph, so the label is what a screen reader gets to announce.
    button->setAccessibleName(label);
    return button;
}

}  // namespace

PromptsDiscoveryContent::PromptsDiscoveryContent(std::shared_ptr<FeedCubit> feed, QWidget* parent)
    : ZunoWidget(parent), m_feed(std::move(feed)) {
    setObjectName(QStringLiteral("promptsDiscoveryContent"));
    m_pages = new QStackedLayout(this);

    m_loading = new QWidget(this);
    auto* loadingColumn = new QVBoxLayout(m_loading);
    auto* spinner = new ZunoLoading(std::nullopt, m_loading);
    spinner->setObjectName(QStringLiteral("discoverySpinner"));
    loadingColumn->addWidget(spinner, 0, Qt::AlignCenter);
    m_pages->addWidget(m_loading);

    m_error = new QLabel(this);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setObjectName(QStringLiteral("discoveryError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_pages->addWidget(m_error);

    // The list calls this whenever an entry is given a post, including a recycled one. The
    // callbacks hold copies of the id or the post, so they keep working on that post after the
    // feed has replaced its list.
    m_list = new PostListView(makeToolbar(), [this](const CommunityPost& post) {
        PostItem::Options options;
        options.showTags = false;
        // A post without an id still gets this callback, but a reaction to it does nothing.
        options.onReaction = [this, id = post.id](const QString&) {
            if (id) {
                detach(m_feed->toggleReaction(*id));
            }
        };
        options.onTap = [this, id = post.id] {
            ZunoRouter* router = ZunoRouter::of(this);
            // A tap is ignored unless the post has an id, a router is found from this widget and
            // the detail route is registered.
            if (id && router && router->hasRoute(MainRouteName::communityDetail)) {
                router->pushNamed(MainRouteName::communityDetail, {{QStringLiteral("id"), *id}});
            }
        };
        // Ownership is decided when the entry gets its options, not at the tap; the user's own
        // posts get no handler for more options.
        if (!m_feed->isOwnPost(post)) {
            options.onMoreOptions = [this, post] {
                detach(DiscoveryOverlays::showMoreOptions(this, post, m_feed, m_texts));
            };
        }
        return options;
    });
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        const FeedState& state = m_feed->state();
        // Asks for the next page once the scroll value reaches the share kNextPageAt of its
        // maximum. One drag emits many values, so the loading check keeps them from asking again
        // while a load is running, and hasReachedMax ends the paging.
        if (value >= kNextPageAt * m_list->verticalScrollBar()->maximum() &&
            state.status != FeedStatus::loading && !state.hasReachedMax) {
            detach(m_feed->loadPosts());
        }
    });
    new PullToRefresh(m_list, [this] { detach(refresh()); });
    // F5 belongs to the list wherever the keyboard is, as long as the list shows: after a post's page
    // closes, nothing of the list has the keyboard yet.
    auto* refreshKey = new QShortcut(QKeySequence(Qt::Key_F5), m_list);
    refreshKey->setContext(Qt::WindowShortcut);
    connect(refreshKey, &QShortcut::activated, this, [this] { detach(refresh()); });
    // A child of the list itself and not of its viewport, so it stays in place while the rows
    // scroll beneath it.
    m_refreshIndicator = new ZunoLoading(kRefreshIndicatorSize / 2.0, m_list);
    m_refreshIndicator->setObjectName(QStringLiteral("discoveryRefreshIndicator"));
    m_refreshIndicator->hide();
    m_pages->addWidget(m_list);

    m_search = makeSearchBar();
    m_pages->addWidget(m_search);

    // The signal reports later changes only, so render() is also called once by hand to show the
    // state the feed already has. With this widget as receiver, Qt drops the connection when the
    // widget goes, even if the feed is still held elsewhere.
    connect(m_feed.get(), &CubitBase::stateChanged, this, &PromptsDiscoveryContent::render);
    render();
}

QWidget* PromptsDiscoveryContent::makeToolbar() {
    // Made without a parent because PostListView takes the toolbar over and puts it in its
    // viewport.
    auto* toolbar = new QWidget;
    toolbar->setObjectName(QStringLiteral("discoveryToolbar"));
    toolbar->setFixedHeight(kToolbarHeight);
    auto* row = new QHBoxLayout(toolbar);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(iconButton(
        ZunoGlyph::search, QStringLiteral("discoverySearchButton"), QStringLiteral("Search"),
        [this] { setSearchMode(true); }, toolbar));
    row->addWidget(iconButton(
        ZunoGlyph::filter, QStringLiteral("discoveryFilterButton"), QStringLiteral("Filters"),
        [this] { detach(DiscoveryOverlays::showFilterSheet(this, m_feed, m_texts)); }, toolbar));
    return toolbar;
}

// Besides building the page, this sets m_field, m_clear and m_grid, which the callbacks below use.
QWidget* PromptsDiscoveryContent::makeSearchBar() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("discoverySearchPage"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(page);
    bar->setObjectName(QStringLiteral("discoverySearchBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(4);
    row->addWidget(iconButton(
        ZunoGlyph::back, QStringLiteral("searchBackButton"), QStringLiteral("Back"),
        [this] { setSearchMode(false); }, bar));
    ZunoTextField::Options field;
    field.hintText = QStringLiteral("Tap to search...");
    field.maxLines = 1;
    // m_clear is created after the field, so the callback looks it up through the member when the
    // text changes.
    field.onChanged = [this](const QString& text) { m_clear->setVisible(!text.isEmpty()); };
    // Typing alone starts no search; Enter and the search button do, both with the surrounding
    // spaces removed, so "  cat " searches for "cat".
    field.onSubmitted = [this] { search(m_field->text().trimmed()); };
    m_field = new ZunoTextField(field, nullptr, bar);
    m_field->setObjectName(QStringLiteral("discoverySearchField"));
    row->addWidget(m_field, 1);
    m_clear = iconButton(
        ZunoGlyph::close, QStringLiteral("searchClearButton"), QStringLiteral("Clear"),
        [this] {
            m_field->setText(QString());
            // Hidden here directly, so the result does not depend on setText() reporting a change
            // through onChanged.
            m_clear->hide();
            search(QString());
        },
        bar);
    m_clear->hide();
    row->addWidget(m_clear);
    row->addWidget(iconButton(
        ZunoGlyph::search, QStringLiteral("searchSubmitButton"), QStringLiteral("Search"),
        [this] { search(m_field->text().trimmed()); }, bar));
    column->addWidget(bar);
    m_grid = new DiscoveryGridView(m_feed, page);
    column->addWidget(m_grid, 1);
    return page;
}

void PromptsDiscoveryContent::search(const QString& text) {
    m_feed->search(text);
}

void PromptsDiscoveryContent::setSearchMode(bool on) {
    // A repeated request ends here, so asking to leave twice does not reset the feed's search
    // twice.
    if (on == m_searchMode) {
        return;
    }
    // Set before the search, because a state change from the feed runs render(), which reads this
    // flag to pick the page.
    m_searchMode = on;
    if (!on) {
        // The list shows the posts of the same feed, so it must not be left on the results of the
        // last search.
        search(QString());
    }
    render();
}

QCoro::Task<> PromptsDiscoveryContent::refresh() {
    // Pulling and F5 both come here; a second request during a refresh is dropped.
    if (m_refreshing) {
        co_return;
    }
    // The widget may be destroyed while the load is awaited. The pointer turns null then, and the
    // local copy of the feed keeps the feed alive until the load is done.
    QPointer self(this);
    std::shared_ptr<FeedCubit> feed = m_feed;
    m_refreshing = true;
    // Centred by the list's width at this moment: a list 700 wide puts it at (700 - 24) / 2 = 338.
    m_refreshIndicator->move((m_list->width() - kRefreshIndicatorSize) / 2, 12);
    m_refreshIndicator->show();
    m_refreshIndicator->raise();
    co_await feed->loadPosts(true);
    // No member may be touched before this check, since after the await the widget can be gone.
    if (!self) {
        co_return;
    }
    m_refreshing = false;
    m_refreshIndicator->hide();
}

QString PromptsDiscoveryContent::errorText() const {
    // The label keeps its last message after another page takes over, so the text counts only
    // while its page is current.
    return m_pages->currentWidget() == m_error ? m_error->text() : QString();
}

bool PromptsDiscoveryContent::showsSpinner() const {
    // True for the full-page spinner alone, not for the small indicator of a refresh.
    return m_pages->currentWidget() == m_loading;
}

void PromptsDiscoveryContent::render() {
    const FeedState& state = m_feed->state();
    setLabelTextColor(m_error, ZunoContextExtension::colorScheme(this).onSurface);
    // Search mode wins over the feed's status, so loading or failing during a search does not
    // switch to the spinner or error page. The list is not updated meanwhile; setSearchMode()
    // renders again on the way out.
    if (m_searchMode) {
        m_pages->setCurrentWidget(m_search);
        return;
    }
    // The spinner and the error page need an empty feed. With 20 posts loaded, loading or failing
    // to get more leaves the list on screen.
    if (state.status == FeedStatus::loading && state.posts.isEmpty()) {
        m_pages->setCurrentWidget(m_loading);
    } else if (state.status == FeedStatus::failure && state.posts.isEmpty()) {
        m_error->setText(failureSentence(kitTexts(this), state.errorMessage));
        m_pages->setCurrentWidget(m_error);
    } else {
        m_list->setPosts(state.posts);
        m_pages->setCurrentWidget(m_list);
    }
}
