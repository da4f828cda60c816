/*
 * Draws one comment as a row of avatar, author, date, text and actions. The widgets are built once
 * from the comment passed in, while the author's name is set by renderName() and can change later,
 * because it depends on who is signed in. That is known only after the row is shown: showEvent()
 * finds the AuthCubit and follows its state. The actions are callbacks of the owner; the row
 * itself changes no comment data.
 */
#include "features/community/ui/widgets/comment_item.h"

#include "core/state/cubit_scope.h"
#include "features/auth/cubit/auth_cubit.h"
#include "features/community/ui/widgets/post_painting.h"
#include "features/community/ui/widgets/post_user_header.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "l10n/localization_watch.h"
#include "platform/time/timestamp.h"
#include "shared/utils/kit_texts.h"
#include "shared/utils/random_nickname_generator.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/image_placeholder_widget.h"
#include "shared/widgets/zuno_image.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kCommentHeartSize = 16;
const QColor kCommentGrey(0x9e, 0x9e, 0x9e);
const QColor kCommentRed(0xf4, 0x43, 0x36);

// The comment's heart: filled red when liked, outlined grey otherwise; a tap runs the like action.
class CommentHeart : public QWidget {
public:
    // The liked state is fixed for the life of the heart, so showing a changed like takes a new
    // one.
    CommentHeart(bool liked, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), m_liked(liked), m_onTap(std::move(onTap)) {
        setObjectName(QStringLiteral("commentHeart"));
        setFixedSize(kCommentHeartSize, kCommentHeartSize);
        // Gives assistive technology the same action as a tap and the liked state as a checked
        // button, which a plain painted widget would not have.
        AccessibleControl::describe(this, QAccessible::Button, [this] {
            if (m_onTap) {
                m_onTap();
            }
        }).checkedBy([this] { return m_liked; });
        new LocalizationWatch(this, [this] { setAccessibleName(AppLocalizations::of(this).likePost()); });
    }

    bool isLiked() const { return m_liked; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Drawn one pixel inside the edges, which leaves room for the outline.
        PostPainting::paintHeart(painter, QRectF(rect()).adjusted(1, 1, -1, -1),
                                 m_liked ? kCommentRed : kCommentGrey, m_liked);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A press that is dragged off the heart and released outside does not count as a tap.
        if (rect().contains(event->position().toPoint()) && m_onTap) {
            m_onTap();
        }
    }

private:
    bool m_liked;
    std::function<void()> m_onTap;
};

// Makes a flat text button for the row under the comment. An empty callback is accepted and leaves
// a button that does nothing; the callback lives as long as the button's connection.
QPushButton* commentAction(const QString& text, const QString& name, std::function<void()> onTap,
                           QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    QObject::connect(button, &QPushButton::clicked, button, [onTap = std::move(onTap)] {
        if (onTap) {
            onTap();
        }
    });
    return button;
}

}  // namespace

// Builds the row from left to right and sets the name last. onReply and onDelete move into their
// buttons, while onLike is kept as a member that the heart's callback looks up at each tap.
CommentItem::CommentItem(CommunityComment comment, std::function<void()> onDelete,
                         std::function<void()> onReply, std::function<void()> onLike, QWidget* parent)
    : ZunoWidget(parent), m_comment(std::move(comment)), m_onLike(std::move(onLike)) {
    setObjectName(QStringLiteral("commentItem"));
    const AppLocalizations& texts = kitTexts(this);
    const std::optional<CommunityUser>& author = m_comment.user;
    const QString avatarUrl = author ? author->avatarUrl.value_or(QString()) : QString();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    // A missing author and an author without a picture address both end in the placeholder, which
    // gets the display name, or "?" when that is missing or empty.
    if (!avatarUrl.isEmpty()) {
        ZunoImage::Options picture;
        picture.imageUrl = avatarUrl;
        picture.radius = kAvatarRadius;
        picture.borderWidth = 0;
        m_avatar = new ZunoImage(picture, this);
    } else {
        const QString name = author ? author->displayName.value_or(QString()) : QString();
        m_avatar = new ImagePlaceholderWidget(kAvatarSize / 2.0, name.isEmpty() ? QStringLiteral("?") : name,
                                              kAvatarRadius, this);
    }
    m_avatar->setObjectName(QStringLiteral("commentAvatar"));
    m_avatar->setFixedSize(kAvatarSize, kAvatarSize);
    row->addWidget(m_avatar, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    // Created empty; renderName() supplies the text at the end of the constructor and again as the
    // session changes.
    m_name = new ElidedLabel(QString(), 1, this);
    m_name->setObjectName(QStringLiteral("commentAuthorName"));
    // As wide as the name when there is room, so the date follows it; narrower, it is cut.
    m_name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    heading->addWidget(m_name, 0);
    // The language comes from the nearest localization scope above the parent, with English when
    // there is none, so the month name matches the app's language and not the system's.
    const QString languageTag = [this] {
        const LocalizationScope* scope = LocalizationScope::find(parentWidget());
        return scope ? scope->locale().toLanguageTag() : QStringLiteral("en");
    }();
    m_date = new QLabel(m_comment.date ? shownDate(*m_comment.date, QLocale(languageTag)) : QString(), this);
    m_date->setTextFormat(Qt::PlainText);
    m_date->setObjectName(QStringLiteral("commentDate"));
    // A missing or unreadable date leaves the text empty; hiding the label also removes its
    // spacing from the heading.
    m_date->setVisible(!m_date->text().isEmpty());
    heading->addWidget(m_date, 0);
    heading->addStretch(1);
    column->addLayout(heading);

    m_content = new QLabel(m_comment.content.value_or(QString()), this);
    m_content->setObjectName(QStringLiteral("commentContent"));
    m_content->setWordWrap(true);
    m_content->setTextFormat(Qt::PlainText);
    column->addWidget(m_content);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(16);
    m_reply = commentAction(texts.reply(), QStringLiteral("commentReplyButton"), std::move(onReply), this);
    actions->addWidget(m_reply);
    // Tested before the callback is moved away. An empty one means this comment may not be deleted
    // here, so m_delete stays null and applyTheme() has to check it.
    if (onDelete) {
        m_delete =
            commentAction(texts.delete_(), QStringLiteral("commentDeleteButton"), std::move(onDelete), this);
        actions->addWidget(m_delete);
    }
    actions->addStretch(1);
    m_like = new QWidget(this);
    m_like->setObjectName(QStringLiteral("commentLikeControl"));
    auto* likeRow = new QHBoxLayout(m_like);
    likeRow->setContentsMargins(0, 0, 0, 0);
    likeRow->setSpacing(4);
    likeRow->addWidget(new CommentHeart(
        m_comment.isLiked.value_or(false),
        [this] {
            if (m_onLike) {
                m_onLike();
            }
        },
        m_like));
    // A missing count is taken as 0, and for 0 or less the number is hidden, leaving just the
    // heart.
    const qint64 likes = m_comment.likesCount.value_or(0);
    m_likes = new QLabel(likes > 0 ? QString::number(likes) : QString(), m_like);
    m_likes->setTextFormat(Qt::PlainText);
    m_likes->setObjectName(QStringLiteral("commentLikesCount"));
    m_likes->setVisible(likes > 0);
    likeRow->addWidget(m_likes);
    actions->addWidget(m_like);
    column->addLayout(actions);
    row->addLayout(column, 1);
    // No session is known yet, so the comment is first named as somebody else's.
    renderName();
}

CommentItem::~CommentItem() {
    // Cut here because QObject drops its connections only after this class's members are
    // destroyed; a state change in between would run renderName() on them.
    QObject::disconnect(m_authConnection);
}

// Gives day and short month in the reader's own time zone, so half past eleven at night UTC on the
// 5th is shown as the 6th to a reader one hour ahead. Text that is not a valid ISO 8601 time gives
// an empty string, which hides the date label.
QString CommentItem::shownDate(const QString& date, const QLocale& locale) {
    const std::optional<Timestamp> when = Timestamp::parseIso8601(date);
    if (!when) {
        return {};
    }
    return locale.toString(when->toDateTime().toLocalTime(), QStringLiteral("d MMM"));
}

// Looks for the session when shown, as by then the row sits in its final widget tree. Once found
// it is kept, so hiding and showing again adds no second connection; if none is found, the next
// showing tries again.
void CommentItem::showEvent(QShowEvent* event) {
    ZunoWidget::showEvent(event);
    if (m_auth) {
        return;
    }
    m_auth = CubitScope::of<AuthCubit>(this);
    if (m_auth) {
        m_authConnection = connect(m_auth.get(), &CubitBase::stateChanged, this, [this] { renderName(); });
    }
    renderName();
}

// Chooses the name from the comment's author and the signed-in user, and runs at construction, on
// showing and on each session change.
void CommentItem::renderName() {
    const std::optional<CommunityUser>& author = m_comment.user;
    const std::optional<QString> authorId = author ? author->id : std::nullopt;
    // The two branches differ in type, so the result is a temporary copy, which the reference
    // keeps alive to the end of the method.
    const std::optional<AppUser>& user = m_auth ? m_auth->state().user : std::nullopt;
    // Both ids must be there: a signed-out reader or a comment without author id never counts as
    // own.
    const bool isOwn = user && authorId && user->id == *authorId;
    // A comment without author id gets a nickname drawn afresh each time.
    m_name->setFullText(authorId ? PostUserHeader::shownName(author->displayName, *authorId, isOwn)
                                 : RandomNicknameGenerator::generate());
    // The label's preferred width follows the name, so the layout has to be told to measure again,
    // or the date would keep its old place.
    m_name->updateGeometry();
}

void CommentItem::applyTheme() {
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& type = ZunoContextExtension::textTheme(this);
    m_name->setFont(ZunoContextExtension::font(this, type.titleSmall));
    m_name->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.onSurface.name()));
    // A different font changes the width of the same name, which calls for another measurement as
    // in renderName().
    m_name->updateGeometry();
    m_date->setFont(ZunoContextExtension::font(this, type.bodySmall));
    m_date->setStyleSheet(QStringLiteral("color: %1;").arg(kCommentGrey.name()));
    m_content->setFont(ZunoContextExtension::font(this, type.bodyMedium));
    m_content->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.onSurface.name()));
    // Shared by both buttons and filled in with a colour for each: grey for reply, red for delete.
    // Without padding and border they line up with the comment's text.
    const QString action =
        QStringLiteral("QPushButton { color: %1; border: none; padding: 0; background: transparent; }");
    m_reply->setFont(ZunoContextExtension::font(this, type.labelMedium));
    m_reply->setStyleSheet(action.arg(kCommentGrey.name()));
    if (m_delete) {
        m_delete->setFont(ZunoContextExtension::font(this, type.labelMedium));
        m_delete->setStyleSheet(action.arg(kCommentRed.name()));
    }
    m_likes->setFont(ZunoContextExtension::font(this, type.labelMedium));
    m_likes->setStyleSheet(QStringLiteral("color: %1;").arg(kCommentGrey.name()));
    ZunoWidget::applyTheme();
}
