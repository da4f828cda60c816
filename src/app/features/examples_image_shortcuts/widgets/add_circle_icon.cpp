/*
 * Draws a plus inside a ring with sizes taken as fractions of the widget's side.
 */
#include "features/examples_image_shortcuts/widgets/add_circle_icon.h"

#include "start/theme/zuno_context_extension.h"

#include <QPainter>

AddCircleIcon::AddCircleIcon(int side, QWidget* parent) : ZunoWidget(parent) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AddCircleIcon::paintEvent(QPaintEvent*) {
    const QColor color = ZunoContextExtension::colorScheme(this).onSurfaceVariant;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = width();
    // For a side of 100 the pen is 5.7 wide and the ring is inset by 7, so the stroke's outer edge
    // stays about 4 inside the widget.
    painter.setPen(QPen(color, side * 0.057));
    painter.setBrush(Qt::NoBrush);
    const double inset = side * 0.07;
    painter.drawEllipse(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
    const QPointF c = QRectF(rect()).center();
    const double arm = side * 0.18;
    painter.drawLine(QPointF(c.x() - arm, c.y()), QPointF(c.x() + arm, c.y()));
    painter.drawLine(QPointF(c.x(), c.y() - arm), QPointF(c.x(), c.y() + arm));
}
