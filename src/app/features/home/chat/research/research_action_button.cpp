/*
 * Paints an outlined push button with a glyph before its caption and runs a callback on a left
 * click or through the accessible description. sizeHint and paintEvent share the padding constants
 * and captionFont, so the measured width matches what is drawn. A theme change measures again,
 * while new colours only repaint.
 */
#include "features/home/chat/research/research_action_button.h"

#include "shared/widgets/accessible_control.h"
#include "start/theme/zuno_context_extension.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

constexpr double kResearchActionIconSize = 16;
constexpr int kResearchActionPadding = 12;
constexpr int kResearchActionGap = 6;

}  // namespace

ResearchActionButton::ResearchActionButton(ZunoGlyph icon, QString text, std::function<void()> onPressed,
                                           QWidget* parent)
    : ZunoWidget(parent), m_icon(icon), m_text(std::move(text)), m_onPressed(std::move(onPressed)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(m_text);
    setAccessibleName(m_text);
    // Gives assistive tools the same callback as the mouse; an empty callback makes the action do
    // nothing.
    AccessibleControl::describe(this, QAccessible::Button, [this] {
        if (m_onPressed) {
            m_onPressed();
        }
    });
}

void ResearchActionButton::setColors(const QColor& content, const QColor& border) {
    m_content = content;
    m_border = border;
    update();
}

QFont ResearchActionButton::captionFont() const {
    ZunoTextStyle style = ZunoContextExtension::textTheme(this).labelMedium;
    style.weight = 500;
    return ZunoContextExtension::font(this, style);
}

QSize ResearchActionButton::sizeHint() const {
    const QFontMetricsF metrics(captionFont());
    // A caption 50 wide gives 24 + 16 + 6 + 50 = 96, returned as 97; the spare pixel guards
    // against clipping by rounding.
    const double width = kResearchActionPadding * 2 + kResearchActionIconSize + kResearchActionGap +
                         metrics.horizontalAdvance(m_text);
    const double height = std::max<double>(kMinHeight, metrics.height() + 12);
    return {int(std::ceil(width)) + 1, int(std::ceil(height))};
}

void ResearchActionButton::applyTheme() {
    // The theme may change the caption font, so the layout has to ask for sizeHint again.
    updateGeometry();
    update();
}

void ResearchActionButton::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, the 1-wide pen covers whole pixels and stays inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(m_border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, 8, 8);
    const double iconTop = (height() - kResearchActionIconSize) / 2;
    ZunoGlyphs::paint(
        painter, m_icon,
        QRectF(kResearchActionPadding, iconTop, kResearchActionIconSize, kResearchActionIconSize), m_content);
    painter.setPen(m_content);
    painter.setFont(captionFont());
    const double textLeft = kResearchActionPadding + kResearchActionIconSize + kResearchActionGap;
    painter.drawText(QRectF(textLeft, 0, width() - textLeft - kResearchActionPadding + 1, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

void ResearchActionButton::mousePressEvent(QMouseEvent* event) {
    // QWidget ignores presses by default; accepting keeps the press from the parent and brings the
    // release here.
    event->accept();
}

void ResearchActionButton::mouseReleaseEvent(QMouseEvent* event) {
    // Dragging off the button before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onPressed) {
        m_onPressed();
    }
}
