/*
 * Builds one entry of a post list as a column of author header, post card and actions row, and
 * keeps it in step with the post it is given. The constructor makes the header and card, then the
 * actions row, then fills in the counts; each step relies on the one before. Later posts arrive
 * through setPost, which rebuilds the header and card only when their content differs and
 * refreshes the actions row every time. Tap handlers read m_post and m_options when the tap
 * happens, so controls that are kept still act on the latest post.
 */
#include "features/community/ui/widgets/post_item.h"

#include "core/errors/detached_task.h"
#include "core/helpers/uuid_generator.h"
#include "core/state/cubit_scope.h"
#include "features/community/ui/widgets/comments_sheet.h"
#include "features/community/ui/widgets/post_card.h"
#include "features/community/ui/widgets/post_painting.h"
#include "features/community/ui/widgets/post_user_header.h"
#include "features/community/ui/widgets/reaction_button.h"
#include "features/home/cubit/home_cubit.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "l10n/localization_watch.h"
#include "platform/config/app_config.h"
#include "platform/config/config_keys.h"
#include "shared/utils/kit_texts.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/share_sheet.h"
#include "shared/widgets/zuno_glyph.h"
#include "start/router/main_route_name.h"
#include "start/router/zuno_router.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int kActionIconSize = 22;
constexpr int kActionHeight = 36;

// Takes the text by value so that the coroutine's own frame holds it while the share sheet is
// awaited; a reference to the caller's temporary would dangle after the first suspension.
QCoro::Task<> sharePostText(QWidget* context, QString text) {
    co_await ShareSheet::shareText(context, std::move(text));
}

// The comments and share controls: an icon and, for comments, the count; without an action a tap does
// nothing.
class PostActionIcon : public QWidget {
public:
    enum class Kind { comments, share };

    // An empty count means no number is drawn or described, as for share; a count of 0 is still
    // shown as "0".
    PostActionIcon(Kind kind, std::optional<qint64> count, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), m_kind(kind), m_count(count), m_onTap(std::move(onTap)) {
        setObjectName(kind == Kind::comments ? QStringLiteral("commentsButton")
                                             : QStringLiteral("shareButton"));
        setAccessibleDescription(countText());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        AccessibleControl::describe(this, QAccessible::Button, [this] {
            if (m_onTap) {
                m_onTap();
            }
        });
        // The name depends on the language, so it is set inside the watch's callback, while the
        // count goes into the description and is kept up by setCount.
        new LocalizationWatch(this, [this] {
            const AppLocalizations& texts = AppLocalizations::of(this);
            setAccessibleName(m_kind == Kind::comments ? texts.comments() : texts.sharePost());
        });
    }

    /// Whether a tap does something.
    void setTappable(bool tappable) {
        // Qt delivers no mouse events to a disabled widget, so this alone keeps taps from reaching
        // m_onTap.
        setEnabled(tappable);
        setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

    QString countText() const { return m_count ? QString::number(*m_count) : QString(); }
    void setCount(qint64 count) {
        m_count = count;
        setAccessibleDescription(countText());
        // The width depends on the digits: going from 9 to 10 needs a wider hint, so the layout
        // must ask again and not just repaint.
        updateGeometry();
        update();
    }

    QSize sizeHint() const override {
        QFont font = this->font();
        font.setPixelSize(14);
        // The text part is a 6 px gap, the digits and 2 px to spare: digits 16 px wide give 22 + 6
        // + 16 + 2 = 46. The font size and the gap must match those in paintEvent, or the count is
        // cut off.
        const int text = m_count ? 6 + QFontMetrics(font).horizontalAdvance(countText()) + 2 : 0;
        return {kActionIconSize + text, kActionHeight};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor color(0x9E, 0x9E, 0x9E);
        // Centres the icon in the row's height: (36 - 22) / 2 leaves 7 px above and below.
        const QRectF icon(0, (height() - kActionIconSize) / 2.0, kActionIconSize, kActionIconSize);
        if (m_kind == Kind::comments) {
            PostPainting::paintBubble(painter, icon.adjusted(1, 1, -1, -1), color);
        } else {
            ZunoGlyphs::paint(painter, ZunoGlyph::share, icon.adjusted(1, 1, -1, -1), color);
        }
        if (m_count) {
            QFont font = this->font();
            font.setPixelSize(14);
            painter.setFont(font);
            painter.setPen(color);
            painter.drawText(QRect(kActionIconSize + 6, 0, width() - kActionIconSize - 6, height()),
                             Qt::AlignLeft | Qt::AlignVCenter, countText());
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (rect().contains(event->position().toPoint())) {
            m_onTap();
        }
    }

private:
    Kind m_kind;
    std::optional<qint64> m_count;
    std::function<void()> m_onTap;
};

// "Try recipe" on a glass pill.
class TryRecipeButton : public QWidget {
public:
    TryRecipeButton(std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), m_onTap(std::move(onTap)) {
        setObjectName(QStringLiteral("tryRecipeButton"));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        AccessibleControl::describe(this, QAccessible::Button, [this] {
            if (m_onTap) {
                m_onTap();
            }
        });
    }

    void setText(const QString& text) {
        m_text = text;
        setAccessibleName(text);
        // A translated caption may have another length, so the layout has to fetch a new size
        // hint.
        updateGeometry();
        update();
    }
    const QString& text() const { return m_text; }
    /// Whether the whole caption fits its pill.
    bool captionFits() const {
        // Uses the same font and padding as paintEvent, so false means that the caption is drawn
        // with an ellipsis.
        return QFontMetrics(captionFont()).horizontalAdvance(m_text) <= width() - 2 * kPad;
    }

    QSize sizeHint() const override {
        // The extra 2 px leave slack beyond what captionFits needs: a 70 px caption asks for 70 +
        // 36 + 2 = 108 px, of which 72 are free for text.
        return {QFontMetrics(captionFont()).horizontalAdvance(m_text) + 2 * kPad + 2, kActionHeight};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps the antialiased edge inside the widget. At 36 px high the
        // face is 35 px, and its radius of 17.5 makes the ends full half circles.
        const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        PostPainting::paintGlass(painter, this, face, face.height() / 2);
        painter.setFont(captionFont());
        painter.setPen(ZunoContextExtension::colorScheme(this).onSurface);
        const QRect room = rect().adjusted(kPad, 0, -kPad, 0);
        painter.drawText(room, Qt::AlignCenter,
                         painter.fontMetrics().elidedText(m_text, Qt::ElideRight, room.width()));
    }
    void mousePressEvent(QMouseEvent* event) override { m_pressed = event->button() == Qt::LeftButton; }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A tap needs a left press that began here and a release still inside; dragging off the
        // button before letting go cancels it.
        const bool tapped = m_pressed && rect().contains(event->position().toPoint());
        // Cleared before the callback runs, so the press is already over whatever the callback
        // does.
        m_pressed = false;
        if (tapped && m_onTap) {
            m_onTap();
        }
    }

private:
    static constexpr int kPad = 18;

    QFont captionFont() const {
        QFont font = this->font();
        font.setPixelSize(14);
        font.setWeight(QFont::DemiBold);
        return font;
    }

    std::function<void()> m_onTap;
    QString m_text;
    bool m_pressed = false;
};

// What the header and the card show: the post without its likes and comments, which the actions row shows.
CommunityPost shownContent(CommunityPost post) {
    // Works on the by-value copy, so the caller's post keeps its values. Two posts that differ
    // only in these fields, say 12 likes against 13, compare equal afterwards.
    post.isLiked.reset();
    post.likesCount.reset();
    post.commentsCount.reset();
    post.comments.reset();
    post.reactions.reset();
    return post;
}

// Calls a copy of `option`: what it does may show the entry another post, which replaces the original.
template <typename Function, typename... Arguments>
void callOption(const Function& option, const Arguments&... arguments) {
    if (const Function copy = option) {
        copy(arguments...);
    }
}

}  // namespace

PostItem::PostItem(CommunityPost post, Options options, QWidget* parent)
    : ZunoWidget(parent), m_post(std::move(post)), m_options(std::move(options)) {
    setObjectName(QStringLiteral("postItem"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Tells the parent's layout that the entry's height follows from its width; heightForWidth
    // supplies the value.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, kBottomGap);
    m_column->setSpacing(0);
    buildContent();
    buildActions();
    updateActions();
}

void PostItem::setPost(CommunityPost post, Options options) {
    // A like's answer and its read-back change only what the actions row shows: the entry keeps every
    // control, so a click on one of them at that moment still lands.
    const bool sameContent = shownContent(m_post) == shownContent(post) &&
                             bool(m_options.onMoreOptions) == bool(options.onMoreOptions) &&
                             bool(m_options.onTap) == bool(options.onTap) &&
                             m_options.showTags == options.showTags;
    m_post = std::move(post);
    m_options = std::move(options);
    if (!sameContent) {
        buildContent();
    }
    updateActions();
}

void PostItem::buildContent() {
    const std::optional<CommunityUser>& author = m_post.user;
    // A post without a user, or a user without an id, gives an empty userId, while a missing name
    // or avatar stays unset.
    PostUserHeader::Author shownAuthor{
        .userId = author ? author->id.value_or(QString()) : QString(),
        .displayName = author ? author->displayName : std::nullopt,
        .avatarUrl = author ? author->avatarUrl : std::nullopt,
    };
    std::function<void()> onMoreOptions;
    if (m_options.onMoreOptions) {
        // Wrapped instead of passed on directly, so a callback replaced by setPost takes effect
        // without a new header. With none set, the header gets an empty function.
        onMoreOptions = [this] { callOption(m_options.onMoreOptions); };
    }
    auto* header = new PostUserHeader(m_post, shownAuthor, std::move(onMoreOptions), this);
    PostCard::Options cardOptions;
    if (m_options.onTap) {
        cardOptions.onTap = [this] { callOption(m_options.onTap); };
    }
    cardOptions.showPrompt = true;
    cardOptions.showTags = m_options.showTags;
    auto* card = new PostCard(m_post, cardOptions, this);
    // Only the first call adds to the column. It runs before buildActions, which is what puts the
    // actions row beneath the card.
    if (m_header == nullptr) {
        m_column->addWidget(header);
        m_column->addSpacing(kHeaderGap);
        m_column->addWidget(card);
        m_column->addSpacing(kActionsGap);
    } else {
        for (const auto& [old, shown] : {std::pair<QWidget*, QWidget*>{m_header, header}, {m_card, card}}) {
            // The layout hands back the item that held the old widget, and the caller owns it.
            // Deleting the item leaves the widget itself alive; the new one takes its exact place,
            // so the spacings stay as they are.
            delete m_column->replaceWidget(old, shown);
            // Gone later: a tap on the old header or card may be what showed this post.
            old->hide();
            old->deleteLater();
        }
    }
    m_header = header;
    m_card = card;
}

void PostItem::buildActions() {
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(8, 0, 0, 0);
    actions->setSpacing(18);
    // The state passed here and to the comments control is set again by updateActions, which is
    // also how later posts reach these kept controls.
    m_reaction = new ReactionButton(
        m_post.likesCount.value_or(0), m_post.isLiked.value_or(false),
        [this] { callOption(m_options.onReaction, kHeartReaction); }, this);
    actions->addWidget(m_reaction);
    m_comments = new PostActionIcon(
        PostActionIcon::Kind::comments, m_post.commentsCount.value_or(0),
        [this] {
            // The id is read at tap time, so after setPost the sheet opens for the post now shown.
            if (m_post.id) {
                CommentsSheet::show(this, *m_post.id);
            }
        },
        this);
    actions->addWidget(m_comments);
    m_share = new PostActionIcon(
        PostActionIcon::Kind::share, std::nullopt,
        [this] {
            const QString siteUrl = AppConfig::current().value(ConfigKeys::kCommunitySiteUrl);
            if (m_post.id && !siteUrl.isEmpty()) {
                detach(sharePostText(this, kitTexts(this).sharePostMessage(postLink(siteUrl, *m_post.id))));
            }
        },
        this);
    actions->addWidget(m_share);
    actions->addStretch(1);
    auto* tryRecipe = new TryRecipeButton([this] { this->tryRecipe(); }, this);
    m_tryRecipe = tryRecipe;
    actions->addWidget(tryRecipe);
    m_column->addLayout(actions);
    // Comes last because applyTheme dereferences m_tryRecipe, which must exist by then.
    applyTheme();
}

void PostItem::updateActions() {
    m_reaction->setState(m_post.likesCount.value_or(0), m_post.isLiked.value_or(false));
    // The header exposes these controls as plain QWidget, as their class is local to this source;
    // the casts hold because buildActions is the only place that sets them.
    auto* comments = static_cast<PostActionIcon*>(m_comments);
    comments->setCount(m_post.commentsCount.value_or(0));
    comments->setTappable(m_post.id.has_value());
    const bool sharable = !AppConfig::current().value(ConfigKeys::kCommunitySiteUrl).isEmpty();
    auto* share = static_cast<PostActionIcon*>(m_share);
    // Sharing needs both the site and a post id; with a site but no id the control stays visible
    // but disabled.
    share->setTappable(sharable && m_post.id);
    // Without the community site there is no link to share.
    share->setVisible(sharable);
}

QString PostItem::postLink(const QString& siteUrl, const QString& postId) {
    QString base = siteUrl;
    // Strips every trailing slash, so a base ending in "//" still yields a single slash before
    // "post".
    while (base.endsWith(u'/')) {
        base.chop(1);
    }
    // Encoding keeps an id within one path segment: "a/b" becomes "a%2Fb". The encoded bytes are
    // plain ASCII, so fromLatin1 loses nothing.
    return base + QStringLiteral("/post/") + QString::fromLatin1(QUrl::toPercentEncoding(postId));
}

std::optional<Recipe> PostItem::createRecipeFromPost(const CommunityPost& post) {
    if (!post.ingredients || !post.userPrompt) {
        return std::nullopt;
    }
    // A fresh id is generated on each call, so trying the same post twice gives two distinct
    // recipes.
    return Recipe::fromTemplate(UuidGenerator().v4(), *post.userPrompt, *post.ingredients,
                                Recipe::PictureValues::clear);
}

void PostItem::tryRecipe() {
    const std::shared_ptr<HomeCubit> home = CubitScope::of<HomeCubit>(this);
    const std::optional<Recipe> recipe = createRecipeFromPost(m_post);
    // A recipe runs in a flow and a chat of its own with the post's image model; only a post that makes
    // no recipe is taken up by the open chat.
    if (home && recipe && m_post.modelId) {
        // A recipe without a model id falls through both branches and leaves the home cubit
        // untouched.
        home->selectImageModel(*m_post.modelId);
    } else if (home && !recipe) {
        home->remixPost(m_post);
    }
    ZunoRouter* router = ZunoRouter::of(this);
    // The cubit has been updated by this point, so without a router only the navigation is
    // skipped.
    if (!router) {
        return;
    }
    if (!recipe) {
        router->goNamed(MainRouteName::home);
    } else {
        // The recipe travels with the route as a QVariant copy, independent of this entry and its
        // post.
        router->pushNamed(MainRouteName::recipe, {}, {}, QVariant::fromValue(*recipe));
    }
}

bool PostItem::tryRecipeCaptionFits() const {
    return static_cast<const TryRecipeButton*>(m_tryRecipe)->captionFits();
}

int PostItem::heightForWidth(int width) const {
    // The total includes the column's margins, and so kBottomGap. If nothing in the column depends
    // on width, the plain size hint is used.
    return m_column->hasHeightForWidth() ? m_column->totalHeightForWidth(width)
                                         : m_column->totalSizeHint().height();
}

void PostItem::applyTheme() {
    // Outside a localization scope there are no texts to read, so the caption stays as it was.
    if (LocalizationScope::find(this) != nullptr) {
        static_cast<TryRecipeButton*>(m_tryRecipe)->setText(AppLocalizations::of(this).tryRecipeButton());
    }
    update();
}
