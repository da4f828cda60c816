/*
 * Draws a rounded box whose outline, fill and cursor follow one filled flag, and takes taps just
 * while that flag is false. The owner flips the flag through setFilled and hears of size changes
 * through a callback.
 */
#include "features/examples_image_shortcuts/widgets/shortcut_box.h"

#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QMouseEvent>
#include <QPainter>

ShortcutBox::ShortcutBox(Options options, QWidget* parent)
    : ZunoWidget(parent), m_options(std::move(options)) {
    // Goes through the setter so that the cursor already fits onTap before the owner sets
    // anything.
    setFilled(false);
}

void ShortcutBox::setFilled(bool filled) {
    m_filled = filled;
    setCursor(!filled && m_options.onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void ShortcutBox::paintEvent(QPaintEvent*) {
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double outline = m_filled ? m_options.filledOutline : m_options.emptyOutline;
    painter.setBrush(m_filled ? Qt::transparent : withOpacity(scheme.surfaceVariant, 0.35));
    painter.setPen(QPen(m_filled ? scheme.primary : scheme.outlineVariant, outline));
    // The pen is centred on its path, so half its width goes inwards: an outline of 1.5 moves each
    // edge by 0.75 and stays whole inside the face.
    const double inset = outline / 2;
    painter.drawRoundedRect(QRectF(face()).adjusted(inset, inset, -inset, -inset), kRadius, kRadius);
}

void ShortcutBox::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_filled && m_options.onTap && event->button() == Qt::LeftButton &&
        face().contains(event->position().toPoint())) {
        m_options.onTap();
    }
}

void ShortcutBox::resizeEvent(QResizeEvent* event) {
    // The widget already has its new size here, so face() gives the callback the new geometry.
    ZunoWidget::resizeEvent(event);
    if (m_options.onResize) {
        m_options.onResize();
    }
}
