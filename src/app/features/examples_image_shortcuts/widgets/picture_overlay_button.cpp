/*
 * Paints a translucent black disc with a centred white glyph, and runs the stored callback when
 * the left button is let go inside the widget.
 */
#include "features/examples_image_shortcuts/widgets/picture_overlay_button.h"

#include <QMouseEvent>
#include <QPainter>

PictureOverlayButton::PictureOverlayButton(ZunoGlyph glyph, const QString& accessibleName,
                                           std::function<void()> onTap, QWidget* parent)
    : ZunoWidget(parent), m_glyph(glyph), m_onTap(std::move(onTap)) {
    setAccessibleName(accessibleName);
    setFixedSize(kSide, kSide);
    setCursor(Qt::PointingHandCursor);
}

void PictureOverlayButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 150));
    painter.drawEllipse(QRectF(rect()));
    const double side = 14;
    // Centring the 14-wide square in the fixed 28-wide widget starts it at (28 - 14) / 2 = 7 on
    // both axes.
    ZunoGlyphs::paint(painter, m_glyph, QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                      Qt::white);
}

void PictureOverlayButton::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go after dragging off the button cancels the tap, and an empty callback is skipped
    // because calling it would throw.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
        m_onTap();
    }
}
