/*
 * Shows a post's author with avatar, name and tag chips, and opens the author's profile on a tap.
 * Two paths fill it: render sets the name and avatar from the author or the signed-in user, and
 * applyTheme sets fonts, colours and chips. followAuth looks up the sign-in state at each show and
 * connects its changes to render. Child widgets either let the mouse through to the header or,
 * like the dots button, keep it for themselves.
 */
#include "features/community/ui/widgets/post_user_header.h"

#include "core/state/cubit_scope.h"
#include "features/auth/cubit/auth_cubit.h"
#include "features/community/ui/widgets/post_painting.h"
#include "features/community/ui/widgets/post_picture.h"
#include "features/community/ui/widgets/post_tags_row.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_watch.h"
#include "shared/utils/random_nickname_generator.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/image_placeholder_widget.h"
#include "shared/widgets/label_text_color.h"
#include "start/router/main_route_name.h"
#include "start/router/zuno_router.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kMoreButtonSize = 32;
const QColor kModelChipBlue(0x21, 0x96, 0xF3);
const QColor kTopicChipPurple(0x9C, 0x27, 0xB0);

// The three dots at the end of the name's line; a tap runs the callback and nothing else.
class MoreOptionsButton : public QWidget {
public:
    MoreOptionsButton(std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), m_onTap(std::move(onTap)) {
        setObjectName(QStringLiteral("postMoreOptions"));
        setFixedSize(kMoreButtonSize, kMoreButtonSize);
        setCursor(Qt::PointingHandCursor);
        AccessibleControl::describe(this, QAccessible::Button, [this] {
            if (m_onTap) {
                m_onTap();
            }
        });
        new LocalizationWatch(this, [this] { setAccessibleName(AppLocalizations::of(this).moreOptions()); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        PostPainting::paintMoreDots(painter, QRectF(rect()),
                                    ZunoContextExtension::colorScheme(this).onSurfaceVariant);
    }
    // Taking the press here keeps it from the header below, which would otherwise see a tap and
    // open the profile.
    void mousePressEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (rect().contains(event->position().toPoint()) && m_onTap) {
            m_onTap();
        }
    }

private:
    std::function<void()> m_onTap;
};

}  // namespace

PostUserHeader::PostUserHeader(CommunityPost post, Author author, std::function<void()> onMoreOptions,
                               QWidget* parent)
    : ZunoWidget(parent),
      m_post(std::move(post)),
      m_author(std::move(author)),
      m_onMoreOptions(std::move(onMoreOptions)) {
    setObjectName(QStringLiteral("postUserHeader"));
    setCursor(Qt::PointingHandCursor);
    // Activation through accessibility takes the same path as a tap with the mouse.
    AccessibleControl::describe(this, QAccessible::Link, [this] { openProfile(); });
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(8, 0, 0, 0);
    m_row->setSpacing(12);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(4);
    m_name = new ElidedLabel(QString(), 1, this);
    m_name->setObjectName(QStringLiteral("postAuthorName"));
    nameRow->addWidget(m_name, 1);
    m_more = new MoreOptionsButton(
        [this] {
            if (m_onMoreOptions) {
                m_onMoreOptions();
            }
        },
        this);
    // Without an action, as on the user's own posts, there is nothing to offer.
    m_more->setVisible(static_cast<bool>(m_onMoreOptions));
    nameRow->addWidget(m_more);
    column->addLayout(nameRow);
    // A lasting holder for the chips, so applyTheme can replace the row inside it without touching
    // the rest of the layout.
    m_chips = new QWidget(this);
    m_chips->setObjectName(QStringLiteral("postHeaderChips"));
    auto* chipsLayout = new QVBoxLayout(m_chips);
    chipsLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_chips);
    m_row->addLayout(column, 1);
    // Comes after the layout is built, because render inserts the avatar into m_row and writes to
    // m_name.
    render();
    applyTheme();
}

PostUserHeader::~PostUserHeader() {
    // Cuts the link to the cubit before the members that render works on are destroyed.
    disconnect(m_authConnection);
}

QString PostUserHeader::shownName(const std::optional<QString>& name, const QString& userId, bool isOwn) {
    if (!name || name->isEmpty() || (!isOwn && name->contains(u'@'))) {
        return RandomNicknameGenerator::generate(userId);
    }
    return *name;
}

bool PostUserHeader::isOwnPost() const {
    // The two branches differ in type, so the result is a temporary copy, which the reference
    // keeps alive to the end of the function. With nobody signed in it is empty and the post
    // counts as someone else's.
    const std::optional<AppUser>& user = m_auth ? m_auth->state().user : std::nullopt;
    return user && user->id == m_author.userId;
}

void PostUserHeader::followAuth() {
    std::shared_ptr<AuthCubit> auth = CubitScope::of<AuthCubit>(this);
    // The same cubit as before keeps its connection, so repeated shows do not connect render
    // twice.
    if (auth == m_auth) {
        return;
    }
    // The old connection goes before m_auth is replaced, so only one cubit drives this header.
    disconnect(m_authConnection);
    m_auth = std::move(auth);
    if (m_auth) {
        m_authConnection = connect(m_auth.get(), &CubitBase::stateChanged, this, &PostUserHeader::render);
    }
    // Also runs when no cubit was found, which brings back the author's own data from the post.
    render();
}

void PostUserHeader::showEvent(QShowEvent* event) {
    // Done before the base class handles the show, so the name and avatar already fit the sign-in.
    followAuth();
    ZunoWidget::showEvent(event);
}

void PostUserHeader::render() {
    // isOwnPost is true only when m_auth is set, which makes the access behind it valid.
    const std::optional<AppUser> user = isOwnPost() ? m_auth->state().user : std::nullopt;
    const bool own = user.has_value();
    std::optional<QString> name = m_author.displayName;
    std::optional<QString> picture = m_author.avatarUrl;
    // On an own post the account's values replace the post's even where they are missing;
    // shownName then falls back to the nickname.
    if (user) {
        name = user->displayName;
        picture = user->photoUrl;
    }
    m_name->setFullText(shownName(name, m_author.userId, own));
    setAccessibleName(m_name->fullText());

    // The key names what the avatar is built from, an address or the name for the placeholder. The
    // first character keeps an address and a name with equal text apart, and it makes the key
    // non-empty, so the first render builds an avatar.
    const QString avatarKey =
        picture && !picture->isEmpty() ? u'>' + *picture : u'?' + name.value_or(QString());
    // An unchanged key keeps the widget, so a sign-in update that leaves the picture alone does
    // not load it again.
    if (avatarKey == m_avatarKey) {
        return;
    }
    m_avatarKey = avatarKey;
    // Null on the first run. Later, deleting the child also takes it out of the row's layout.
    delete m_avatar;
    if (picture && !picture->isEmpty()) {
        PostPicture::Options options;
        // The smaller of 30 and 48 / 2 is 24, which makes the avatar a full circle.
        options.radius = std::min(kAvatarRadius, kAvatarSize / 2.0);
        options.decodeBound = QSize(kAvatarSize, kAvatarSize);
        auto* avatar = new PostPicture(options, this);
        avatar->setUrl(*picture);
        m_avatar = avatar;
    } else {
        m_avatar =
            new ImagePlaceholderWidget(kAvatarSize / 2.0, name.value_or(QString()), kAvatarRadius, this);
    }
    m_avatar->setObjectName(QStringLiteral("postAuthorAvatar"));
    m_avatar->setFixedSize(kAvatarSize, kAvatarSize);
    // Taps on the avatar fall through to the header and open the profile.
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Index 0 keeps a replaced avatar in front of the text column.
    m_row->insertWidget(0, m_avatar, 0, Qt::AlignTop);
}

void PostUserHeader::applyTheme() {
    const ZunoThemeData& theme = ZunoContextExtension::theme(this);
    QFont nameFont = ZunoContextExtension::font(this, theme.textTheme.titleMedium);
    nameFont.setBold(true);
    m_name->setFont(nameFont);
    setLabelTextColor(m_name, theme.colorScheme.onSurface);

    QList<PostTagsRow::Tag> chips;
    if (m_post.modelName && !m_post.modelName->isEmpty()) {
        chips.append({*m_post.modelName, kModelChipBlue, true});
    }
    const QStringList topics = m_post.topics.value_or(QStringList());
    if (!topics.isEmpty()) {
        chips.append({topics.first(), kTopicChipPurple, true});
    }
    // At most two hashtags, and mid copes with shorter lists: a, b and c give #a and #b.
    for (const QString& hashtag : m_post.hashtags.value_or(QStringList()).mid(0, 2)) {
        chips.append({u'#' + hashtag, theme.colorScheme.primary, false});
    }
    QLayout* chipsLayout = m_chips->layout();
    // A layout item taken out belongs to the caller and does not own its widget, so both are
    // deleted.
    while (QLayoutItem* old = chipsLayout->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    // Hidden when there are no chips, so the empty holder takes no space under the name.
    m_chips->setVisible(!chips.isEmpty());
    if (!chips.isEmpty()) {
        // The row stores its colours when built, so a theme change needs a new one to pick up the
        // primary colour.
        auto* row = new PostTagsRow(chips, 4, 4, m_chips);
        row->setAttribute(Qt::WA_TransparentForMouseEvents);
        chipsLayout->addWidget(row);
    }
    update();
}

void PostUserHeader::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
}

void PostUserHeader::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged out of the header before release does not count.
    const bool tapped = m_pressed && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (tapped) {
        openProfile();
    }
}

void PostUserHeader::openProfile() {
    ZunoRouter* router = ZunoRouter::of(this);
    // Without a router, or while the route is not registered, a tap does nothing.
    if (router && router->hasRoute(MainRouteName::profileFeed)) {
        router->pushNamed(MainRouteName::profileFeed, {}, {},
                          QVariantMap{{QStringLiteral("userId"), m_author.userId}});
    }
}
