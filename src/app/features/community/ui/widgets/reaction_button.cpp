/*
 * Paints a heart with a count and reports taps through a callback. A tap does not change the count
 * or the liked state here: the owner must answer it with setState, which stores the new values,
 * updates accessibility and asks for a new size and repaint.
 */
#include "features/community/ui/widgets/reaction_button.h"

#include "features/community/ui/widgets/post_painting.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_watch.h"
#include "shared/widgets/accessible_control.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kHeartSize = 22;
constexpr int kReactionGap = 6;
const QColor kLikedRed(0xF4, 0x43, 0x36);

}  // namespace

ReactionButton::ReactionButton(qint64 count, bool isLiked, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), m_count(count), m_isLiked(isLiked), m_onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("reactionButton"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The checked state is read from m_isLiked when asked for, so it follows setState without
    // being stored twice.
    AccessibleControl::describe(this, QAccessible::Button, [this] {
        if (m_onTap) {
            m_onTap();
        }
    }).checkedBy([this] { return m_isLiked; });
    new LocalizationWatch(this, [this] { setAccessibleName(AppLocalizations::of(this).likePost()); });
    // The members already hold these values, so this sets the description without announcing a
    // toggle.
    setState(count, isLiked);
}

void ReactionButton::setState(qint64 count, bool isLiked) {
    // Compared before m_isLiked is overwritten. A change of the count alone does not announce a
    // new checked state.
    const bool toggled = isLiked != m_isLiked;
    m_count = count;
    m_isLiked = isLiked;
    setAccessibleDescription(countText());
    if (toggled) {
        AccessibleControl::checkedChanged(this);
    }
    // The size policy is fixed, so a count with more digits gets its room only through a new size
    // hint.
    updateGeometry();
    update();
}

QFont ReactionButton::countFont() const {
    QFont font = this->font();
    font.setPixelSize(14);
    font.setWeight(m_isLiked ? QFont::Bold : QFont::Normal);
    return font;
}

QSize ReactionButton::sizeHint() const {
    // Measured in bold even when not liked, so liking does not change the width. A count 18 wide
    // gives 22 + 6 + 18 + 4 = 50.
    QFont bold = countFont();
    bold.setWeight(QFont::Bold);
    return {kHeartSize + kReactionGap + QFontMetrics(bold).horizontalAdvance(countText()) + 4, 36};
}

void ReactionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor color = m_isLiked ? kLikedRed : QColor(0x9E, 0x9E, 0x9E);
    const QRectF heart(0, (height() - kHeartSize) / 2.0, kHeartSize, kHeartSize);
    PostPainting::paintHeart(painter, heart.adjusted(1, 1, -1, -1), color, m_isLiked);
    painter.setFont(countFont());
    painter.setPen(color);
    painter.drawText(QRect(kHeartSize + kReactionGap, 0, width() - kHeartSize - kReactionGap, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, countText());
}

void ReactionButton::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the button cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
        m_onTap();
    }
}
