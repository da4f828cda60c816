/*
 * Builds a row of optional icon, label and arrow, and paints the rounded fill and border behind
 * it. The constructor ends in setState, which also takes later changes of selection and arrow: it
 * stores them in m_options and calls applyTheme to recolour the children and repaint. A mouse
 * release and the accessible action both run m_options.onTap.
 */
#include "features/favorite/widgets/history_chip.h"

#include "shared/widgets/accessible_control.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/zuno_context_extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

HistoryChip::HistoryChip(Options options, QWidget* parent)
    : ZunoWidget(parent), m_options(std::move(options)) {
    setObjectName(m_options.objectName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(m_options.label);
    // Both lambdas read m_options when they run, so a handler set later through setTapHandler, or
    // a later selection, is picked up without describing the chip again.
    AccessibleControl::describe(this, QAccessible::Button, [this] {
        if (m_options.onTap) {
            m_options.onTap();
        }
    }).checkedBy([this] { return m_options.selected; });
    setFixedHeight(32);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(5);
    if (m_options.icon) {
        m_icon = ZunoSVGIcon::passive(*m_options.icon, 14, this);
        row->addWidget(m_icon);
    }
    m_label = new QLabel(m_options.label, this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setObjectName(QStringLiteral("chipLabel"));
    row->addWidget(m_label);
    ZunoSVGIcon::Options arrow;
    arrow.size = 14;
    m_arrow = new ZunoSVGIcon(arrow, this);
    row->addWidget(m_arrow);
    // Has to follow the creation of m_label and m_arrow, which setState and applyTheme use without
    // a null check; m_icon alone may stay null.
    setState(m_options.selected, m_options.arrow);
}

void HistoryChip::setLabel(const QString& label) {
    m_options.label = label;
    m_label->setText(label);
}

void HistoryChip::setState(bool selected, Arrow arrow) {
    m_options.selected = selected;
    AccessibleControl::checkedChanged(this);
    m_options.arrow = arrow;
    m_arrow->setVisible(arrow != Arrow::none);
    // Arrow::none also gets the down glyph here, but the arrow is then hidden and its object name
    // empty.
    m_arrow->setGlyph(arrow == Arrow::up ? ZunoGlyph::arrowUp : ZunoGlyph::arrowDown);
    m_arrow->setObjectName(arrow == Arrow::up     ? QStringLiteral("chipArrowUp")
                           : arrow == Arrow::down ? QStringLiteral("chipArrowDown")
                                                  : QString());
    applyTheme();
}

void HistoryChip::applyTheme() {
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    const ZunoTextTheme& type = ZunoContextExtension::textTheme(this);
    const QColor foreground = m_options.selected ? scheme.primary : scheme.onSurfaceVariant;
    m_label->setFont(
        ZunoContextExtension::font(this, type.labelMedium.withWeight(m_options.selected ? 700 : 500)));
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(foreground.name(QColor::HexArgb)));
    if (m_icon) {
        m_icon->setColor(foreground);
    }
    m_arrow->setColor(foreground);
    update();
}

void HistoryChip::paintEvent(QPaintEvent*) {
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // 0.75 is half the 1.5 border, so the selected outline stays inside the widget. At height 32
    // the box is 30.5 high and the radius 15.25, which makes the ends half circles.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QColor fill = m_options.selected ? scheme.primary : scheme.surface;
    if (m_options.selected) {
        fill.setAlphaF(0.15f);
    }
    painter.setBrush(fill);
    painter.setPen(QPen(m_options.selected ? scheme.primary : scheme.outlineVariant,
                        hasFocus() ? 2.0 : (m_options.selected ? 1.5 : 1.0)));
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
}

void HistoryChip::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the chip does nothing, so a press can be cancelled by dragging off it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        m_options.onTap) {
        m_options.onTap();
    }
}
