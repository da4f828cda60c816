/*
 * Draws a text-only button and sizes it from its caption. Mouse release and the accessible action
 * both end in press, so they give the same haptic feedback and run the same callback. Hover and
 * keyboard focus share one look, a faint wash of the caption's colour behind the text.
 */
#include "shared/widgets/zuno_text_button.h"

#include "shared/utils/haptic_utils.h"
#include "shared/widgets/accessible_control.h"
#include "start/theme/zuno_context_extension.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kPaddingX = 12;
constexpr int kHeight = 36;
// Half the height, which makes the ends of the wash full semicircles.
constexpr double kRadius = 18;
constexpr float kHoverOpacity = 0.08f;

}  // namespace

ZunoTextButton::ZunoTextButton(QString text, std::function<void()> onPressed, QWidget* parent)
    : ZunoWidget(parent), m_text(std::move(text)), m_onPressed(std::move(onPressed)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(m_text);
    AccessibleControl::describe(this, QAccessible::Button, [this] { press(); }).showsOwnFocus();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ZunoTextButton::setColor(std::optional<QColor> color) {
    m_color = std::move(color);
    update();
}

QColor ZunoTextButton::captionColor() const {
    return m_color.value_or(ZunoContextExtension::colorScheme(this).primary);
}

QSize ZunoTextButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // A caption 40 wide gives 40 + 2 * 12 + 1 = 65.
    return {metrics.horizontalAdvance(m_text) + 2 * kPaddingX + 1, kHeight};
}

void ZunoTextButton::applyTheme() {
    setFont(ZunoContextExtension::font(this, ZunoContextExtension::textTheme(this).labelLarge));
    // The size hint is measured with the font just set, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void ZunoTextButton::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = captionColor();
    if (m_hovered || hasFocus()) {
        QColor wash = color;
        wash.setAlphaF(kHoverOpacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
    }
    painter.setPen(color);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}

void ZunoTextButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    ZunoWidget::enterEvent(event);
}

void ZunoTextButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    ZunoWidget::leaveEvent(event);
}

void ZunoTextButton::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the button does nothing, so a press can be abandoned by moving away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        press();
    }
}

void ZunoTextButton::press() {
    HapticUtils::lightFeedback();
    // The callback may be empty; the feedback above is given even then.
    if (m_onPressed) {
        m_onPressed();
    }
}
