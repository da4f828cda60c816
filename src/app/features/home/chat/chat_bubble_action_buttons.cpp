/*
 * Paints small icon buttons with a hover background and lines them up in a row for one message. A
 * mouse click and an accessibility press end in the same method, which gives haptic feedback and
 * then runs the callback it was given. The row creates its buttons once, with their labels, and
 * pushes them to the side the message sits on.
 */
#include "features/home/chat/chat_bubble_action_buttons.h"

#include "l10n/app_localizations.h"
#include "shared/utils/haptic_utils.h"
#include "shared/widgets/accessible_control.h"
#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kActionIconSize = 16;
constexpr double kActionCorner = 6;
constexpr int kActionGap = 6;

}  // namespace

ChatBubbleActionButton::ChatBubbleActionButton(ZunoGlyph glyph, const QString& label,
                                               std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), m_glyph(glyph), m_onTap(std::move(onTap)) {
    setFixedSize(kSize, kSize);
    setToolTip(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // Offers the widget to assistive tools as a button; their press takes the same path as a
    // click.
    AccessibleControl::describe(this, QAccessible::Button, [this] { press(); });
}

void ChatBubbleActionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor text = ZunoContextExtension::colorScheme(this).onSurface;
    if (m_hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(text, 0.1));
        painter.drawRoundedRect(rect(), kActionCorner, kActionCorner);
    }
    // Dividing by 2.0 keeps the half pixel when the space around the icon is odd, so it stays
    // centred.
    const QRectF icon((width() - kActionIconSize) / 2.0, (height() - kActionIconSize) / 2.0, kActionIconSize,
                      kActionIconSize);
    ZunoGlyphs::paint(painter, m_glyph, icon, withOpacity(text, 0.7));
}

void ChatBubbleActionButton::enterEvent(QEnterEvent*) {
    m_hovered = true;
    // The hover state is only read while painting, so each change has to ask for a repaint.
    update();
}

void ChatBubbleActionButton::leaveEvent(QEvent*) {
    m_hovered = false;
    update();
}

void ChatBubbleActionButton::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the button cancels the click, and other mouse buttons do nothing.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        return;
    }
    press();
}

void ChatBubbleActionButton::press() {
    HapticUtils::lightFeedback();
    // Calling an empty std::function would throw, so a button without a callback gives just the
    // feedback.
    if (m_onTap) {
        m_onTap();
    }
}

ChatBubbleActionButtons::ChatBubbleActionButtons(const Actions& actions, bool isMine, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("chatBubbleActions"));
    const AppLocalizations& texts = AppLocalizations::of(parent);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kActionGap);
    // A stretch in front pushes the buttons to the right for the user's own messages; the one at
    // the end keeps them left for others.
    if (isMine) {
        row->addStretch();
    }
    const auto add = [&](const char* name, ZunoGlyph glyph, const QString& label,
                         const std::function<void()>& onTap) {
        auto* button = new ChatBubbleActionButton(glyph, label, onTap, this);
        button->setObjectName(QString::fromLatin1(name));
        row->addWidget(button);
    };
    add("copyAsMarkdownButton", ZunoGlyph::markdown, texts.copyAsMarkdown(), actions.copyAsMarkdown);
    add("copyAsTextButton", ZunoGlyph::copy, texts.copyAsText(), actions.copyAsText);
    add("saveMessageButton", ZunoGlyph::bookmark, texts.saveMessage(), actions.saveMessage);
    add("saveAsBuildingBlockButton", ZunoGlyph::buildingBlock, texts.saveAsBuildingBlock(),
        actions.saveAsBuildingBlock);
    if (!isMine) {
        row->addStretch();
    }
}
