/*
 * Shows a scrollable list of community posts narrowed by a filter, with a header that leads back.
 * The filter is read from the loosely typed map that comes with the route, then handed to a feed
 * cubit that the page creates for itself. The constructor builds the fixed frame once; after that,
 * each state change of the cubit empties the inner column and fills it again from the current
 * state. Taps on a post go back to the cubit as reactions or to the router as navigation.
 */
#include "features/account/page/profile_feed_page.h"

#include "core/di/service_locator.h"
#include "core/errors/detached_task.h"
#include "data/repositories/supabase_community_repository.h"
#include "features/community/logic/feed_cubit.h"
#include "features/community/ui/widgets/post_item.h"
#include "l10n/app_localizations.h"
#include "platform/config/app_config.h"
#include "platform/config/config_keys.h"
#include "shared/utils/failure_sentence.h"
#include "shared/utils/kit_texts.h"
#include "shared/widgets/zuno_header.h"
#include "shared/widgets/zuno_loading.h"
#include "shared/widgets/zuno_scaffold.h"
#include "start/router/main_route_name.h"
#include "start/router/zuno_router.h"
#include "start/theme/zuno_context_extension.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

// Reads each key on its own, so a missing one leaves that field at its initial value. For example,
// {userId: "u1", onlyLiked: true} sets those two, keeps the initial title and mode, and gives
// onlyBookmarked false. A variant that holds no map converts to an empty one.
ProfileFeedPage::Filter ProfileFeedPage::Filter::fromExtra(const QVariant& extra) {
    const QVariantMap map = extra.toMap();
    Filter filter;
    if (map.contains(QStringLiteral("title"))) {
        filter.title = map.value(QStringLiteral("title")).toString();
    }
    for (auto [key, field] : {std::pair{QStringLiteral("userId"), &filter.userId},
                              std::pair{QStringLiteral("mode"), &filter.mode}}) {
        // A key that is present but null counts as absent here.
        if (map.contains(key) && !map.value(key).isNull()) {
            *field = map.value(key).toString();
        }
    }
    // A missing key yields an invalid variant, which converts to false.
    filter.onlyLiked = map.value(QStringLiteral("onlyLiked")).toBool();
    filter.onlyBookmarked = map.value(QStringLiteral("onlyBookmarked")).toBool();
    return filter;
}

ProfileFeedPage::ProfileFeedPage(Filter filter, QWidget* parent)
    : ZunoWidget(parent),
      m_filter(std::move(filter)),
      m_cubit(std::make_shared<FeedCubit>(serviceLocator().get<SupabaseCommunityRepository>())) {
    setObjectName(QStringLiteral("profileFeedPage"));
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("profileFeedScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Only lays out its controls, which take the focus themselves; it scrolls to the focused one.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(m_scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ZunoHeader::Options header;
    header.title = m_filter.title;
    header.automaticallyImplyLeading = true;
    header.imageUrl = AppConfig::current().value(ConfigKeys::kDiscoveryEmojiUrl);
    // The router is looked up at the moment of the click; without one the click does nothing.
    header.onBack = [this] {
        if (ZunoRouter* router = ZunoRouter::of(this)) {
            router->pop();
        }
    };
    auto* title = new ZunoHeader(header, content);
    title->setObjectName(QStringLiteral("profileFeedHeader"));
    title->setFixedHeight(ZunoHeader::kExpandedHeight);
    column->addWidget(title);
    auto* feed = new QWidget(content);
    m_feed = new QVBoxLayout(feed);
    m_feed->setContentsMargins(12, 8, 12, 16);
    m_feed->setSpacing(0);
    // The stretch gives the feed the height left under the header, so a spinner or message can sit
    // in its middle.
    column->addWidget(feed, 1);
    m_scroll->setWidget(content);

    ZunoScaffold::Options frame;
    frame.body = m_scroll;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ZunoScaffold(frame, this));

    // Connected before the filters are set, so a state change emitted during that call is already
    // drawn.
    connect(m_cubit.get(), &CubitBase::stateChanged, this, [this] { render(); });
    m_cubit->setFilters(m_filter.userId, m_filter.mode, m_filter.onlyLiked, m_filter.onlyBookmarked);
    // Draws the current state even if setting the filters emitted nothing. A repeated run adds no
    // duplicates, as render() clears the column first.
    render();
}

ProfileFeedPage::~ProfileFeedPage() {
    m_cubit->close();
}

void ProfileFeedPage::render() {
    // takeAt() only detaches the item, so the widget and the item must each be deleted. The
    // trailing stretch has no widget, and deleting null is harmless.
    while (QLayoutItem* item = m_feed->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const FeedState& state = m_cubit->state();
    const AppLocalizations& texts = kitTexts(this);
    QWidget* parent = m_feed->parentWidget();
    auto message = [this, parent](const QString& text) {
        auto* label = new QLabel(text, parent);
        // Keeps any markup in the text from being interpreted.
        label->setTextFormat(Qt::PlainText);
        label->setObjectName(QStringLiteral("profileFeedMessage"));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        m_feed->addWidget(label, 1);
    };
    // Posts take precedence over the status: with 20 posts held and a reload running, the 20 stay
    // visible and no spinner appears.
    if (state.posts.isEmpty()) {
        if (state.status == FeedStatus::loading) {
            auto* spinner = new ZunoLoading(std::nullopt, parent);
            spinner->setObjectName(QStringLiteral("profileFeedSpinner"));
            m_feed->addWidget(spinner, 1, Qt::AlignCenter);
        } else if (state.status == FeedStatus::failure) {
            message(failureSentence(texts, state.errorMessage));
        } else {
            message(texts.noPostsFound());
        }
        applyTheme();
        return;
    }
    for (const CommunityPost& post : state.posts) {
        PostItem::Options options;
        options.showTags = false;
        // The id is captured by copy because post refers into the cubit's state, which may have
        // changed by the time of the tap. A post without an id ignores it.
        options.onReaction = [this, id = post.id](const QString&) {
            if (id) {
                detach(m_cubit->toggleReaction(*id));
            }
        };
        options.onTap = [this, id = post.id] {
            ZunoRouter* router = ZunoRouter::of(this);
            if (id && router) {
                router->pushNamed(MainRouteName::communityDetail, {{QStringLiteral("id"), *id}});
            }
        };
        options.onMoreOptions = [] {};
        m_feed->addWidget(new PostItem(post, options, parent));
    }
    // Takes up the spare height, so a short list stays at the top.
    m_feed->addStretch(1);
    applyTheme();
}

// Finds the message label by object name because render() recreates it; render() therefore calls
// this after each rebuild.
void ProfileFeedPage::applyTheme() {
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& type = ZunoContextExtension::textTheme(this);
    for (QLabel* label : findChildren<QLabel*>(QStringLiteral("profileFeedMessage"))) {
        label->setFont(ZunoContextExtension::font(this, type.bodyLarge));
        label->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.onSurface.name()));
    }
    ZunoWidget::applyTheme();
}
