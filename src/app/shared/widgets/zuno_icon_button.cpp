/*
 * Leaves the drawing to a child icon, while the button itself takes the mouse, the cursor and the
 * accessible action. A left release inside the box and a press from a screen reader both end in
 * press(). Size and position of the icon are set in applyTheme() alone, from the display type.
 */
#include "shared/widgets/zuno_icon_button.h"

#include "shared/utils/haptic_utils.h"
#include "shared/widgets/accessible_control.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/layout_helper.h"

#include <QMouseEvent>

ZunoIconButton::ZunoIconButton(Options options, QWidget* parent)
    : ZunoWidget(parent), m_options(std::move(options)) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    ZunoSVGIcon::Options icon;
    icon.glyph = m_options.icon;
    icon.color = m_options.iconColor;
    icon.cursor = Qt::PointingHandCursor;
    m_icon = new ZunoSVGIcon(icon, this);
    // Without this the child icon, lying over the middle of the button, would receive the clicks
    // instead of the button.
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    AccessibleControl::describe(this, QAccessible::Button, [this] { press(); });
    ZunoSVGIcon::nameByGlyph(this, m_options.icon);
    applyTheme();
}

void ZunoIconButton::setIconColor(const QColor& color) {
    m_options.iconColor = color;
    m_icon->setColor(color);
}

double ZunoIconButton::iconSide() const {
    const double base = m_options.iconSize.value_or(24);
    // The default of 24 becomes 16 on mobile.
    return LayoutHelper::isDisplayMobile(this) ? base * 2.0 / 3.0 : base;
}

double ZunoIconButton::boxSide() const {
    if (!m_options.padded) {
        return iconSide();
    }
    return LayoutHelper::isDisplayMobile(this) ? 52.0 / 1.5 : 52.0;
}

void ZunoIconButton::applyTheme() {
    const int box = qRound(boxSide());
    setFixedSize(box, box);
    m_icon->setIconSize(iconSide());
    // Runs after setIconSize(), since the offset needs the icon's new size: an icon 24 wide in a
    // box of 52 starts at 14.
    m_icon->move((box - m_icon->width()) / 2, (box - m_icon->height()) / 2);
    update();
}

void ZunoIconButton::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the widget that took the press, even with the pointer outside it, so
    // dragging off the button cancels.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        press();
        return;
    }
    ZunoWidget::mouseReleaseEvent(event);
}

void ZunoIconButton::press() {
    HapticUtils::lightFeedback();
    if (m_options.onPressed) {
        m_options.onPressed();
    }
}
