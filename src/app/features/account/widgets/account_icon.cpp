/*
 * Paints one small line icon per widget with QPainter. The constructor fixes the size and the
 * kind, and each paint maps a 24-unit grid onto the widget and strokes the shape for that kind in
 * the current colour. Nothing is cached, so a new colour needs only a repaint.
 */
#include "features/account/widgets/account_icon.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

// A fractional size is rounded up, so 17.5 gives an 18-pixel square. Mouse events pass through to
// the widget below, which lets an icon sit on a button without swallowing its clicks.
AccountIcon::AccountIcon(Kind kind, double size, QColor color, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_color(std::move(color)) {
    setFixedSize(qCeil(size), qCeil(size));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AccountIcon::setColor(const QColor& color) {
    m_color = color;
    update();
}

void AccountIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A forward chevron points the way the reading goes.
    if (m_kind == Kind::chevron && isRightToLeft()) {
        // Together these map x to width - x. In a 24-pixel widget the chevron's tip moves from 16
        // to 8; without the translation the mirrored shape would fall at negative x, outside the
        // widget.
        painter.translate(width(), 0);
        painter.scale(-1, 1);
    }
    // Every icon is drawn on a 24 × 24 grid.
    const double unit = width() / 24.0;
    // The scale applies to the pen as well: the 2-unit stroke is 1.5 pixels wide at size 18 and 4
    // pixels at size 48.
    painter.scale(unit, unit);
    painter.setPen(QPen(m_color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // There is no default case, so a kind without its own case paints nothing.
    switch (m_kind) {
        case Kind::settings: {
            // Eight teeth, 45 degrees apart, run from the ring at radius 6.5 out to 9.5. For i = 0
            // the line goes from (18.5, 12) to (21.5, 12).
            for (int i = 0; i < 8; ++i) {
                const double angle = i * std::numbers::pi / 4;
                painter.drawLine(QPointF(12 + 6.5 * std::cos(angle), 12 + 6.5 * std::sin(angle)),
                                 QPointF(12 + 9.5 * std::cos(angle), 12 + 9.5 * std::sin(angle)));
            }
            painter.drawEllipse(QPointF(12, 12), 6.5, 6.5);
            painter.drawEllipse(QPointF(12, 12), 2.5, 2.5);
            break;
        }
        case Kind::picture:
            painter.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
            painter.drawPolyline(QPolygonF(
                {QPointF(3, 17), QPointF(9, 11), QPointF(14, 16), QPointF(17, 13), QPointF(21, 17)}));
            painter.drawEllipse(QPointF(16, 8.5), 1.5, 1.5);
            break;
        case Kind::book:
            painter.drawRect(QRectF(5, 3, 14, 18));
            painter.drawLine(QPointF(8, 3), QPointF(8, 21));
            painter.drawLine(QPointF(11, 8), QPointF(16, 8));
            break;
        case Kind::people:
            painter.drawEllipse(QPointF(9, 8), 3.5, 3.5);
            // QPainter counts arc angles in sixteenths of a degree, so 180 * 16 is a half turn.
            // Starting at 0 it runs counter-clockwise over the top half of the ellipse, here from
            // (16, 20) over (9, 14) to (2, 20), which gives the shoulders.
            painter.drawArc(QRectF(2, 14, 14, 12), 0, 180 * 16);
            painter.drawEllipse(QPointF(17, 9), 2.5, 2.5);
            painter.drawArc(QRectF(14, 15, 8, 9), 0, 180 * 16);
            break;
        case Kind::collection:
            painter.drawRoundedRect(QRectF(7, 7, 14, 14), 2, 2);
            // Only the left and top edges are drawn, so the shape looks like a second sheet partly
            // hidden behind the square.
            painter.drawPolyline(QPolygonF({QPointF(3, 17), QPointF(3, 3), QPointF(17, 3)}));
            break;
        case Kind::heart: {
            QPainterPath heart;
            // The outline starts at the bottom tip, climbs the left side to the notch at (12, 7)
            // and returns down the right. The right half mirrors the left with x replaced by 24 -
            // x, such as 8.5 and 15.5, so a change to one half needs the same change in the other.
            heart.moveTo(12, 20);
            heart.cubicTo(2, 13, 3, 4, 8.5, 4.5);
            heart.cubicTo(10.5, 4.7, 12, 7, 12, 7);
            heart.cubicTo(12, 7, 13.5, 4.7, 15.5, 4.5);
            heart.cubicTo(21, 4, 22, 13, 12, 20);
            painter.drawPath(heart);
            break;
        }
        case Kind::bookmark:
            painter.drawPolygon(
                QPolygonF({QPointF(6, 3), QPointF(18, 3), QPointF(18, 21), QPointF(12, 16), QPointF(6, 21)}));
            break;
        case Kind::logout:
            painter.drawPolyline(QPolygonF({QPointF(10, 4), QPointF(4, 4), QPointF(4, 20), QPointF(10, 20)}));
            painter.drawLine(QPointF(9, 12), QPointF(20, 12));
            painter.drawPolyline(QPolygonF({QPointF(16, 8), QPointF(20, 12), QPointF(16, 16)}));
            break;
        case Kind::deleteForever:
            painter.drawLine(QPointF(4, 6), QPointF(20, 6));
            painter.drawPolyline(QPolygonF({QPointF(9, 6), QPointF(9, 3), QPointF(15, 3), QPointF(15, 6)}));
            painter.drawPolygon(QPolygonF({QPointF(6, 6), QPointF(18, 6), QPointF(17, 21), QPointF(7, 21)}));
            painter.drawLine(QPointF(10, 11), QPointF(14, 16));
            painter.drawLine(QPointF(14, 11), QPointF(10, 16));
            break;
        case Kind::privacy:
            painter.drawPolygon(QPolygonF({QPointF(12, 2), QPointF(20, 5), QPointF(20, 11), QPointF(12, 22),
                                           QPointF(4, 11), QPointF(4, 5)}));
            painter.drawPolyline(QPolygonF({QPointF(8.5, 12), QPointF(11, 14.5), QPointF(15.5, 9.5)}));
            break;
        case Kind::gavel:
            // The rotation must cover the head alone; restore() brings the grid back before the
            // handle and the base line are drawn.
            painter.save();
            painter.translate(11, 9);
            painter.rotate(-45);
            painter.drawRect(QRectF(-5, -3, 10, 6));
            painter.restore();
            painter.drawLine(QPointF(13, 11), QPointF(20, 18));
            painter.drawLine(QPointF(4, 21), QPointF(14, 21));
            break;
        case Kind::globe:
            painter.drawEllipse(QPointF(12, 12), 9, 9);
            // The narrower ellipse shares the centre and height of the outer circle and reads as a
            // pair of meridians.
            painter.drawEllipse(QPointF(12, 12), 4, 9);
            painter.drawLine(QPointF(3, 12), QPointF(21, 12));
            break;
        case Kind::chevron:
            painter.drawPolyline(QPolygonF({QPointF(9, 5), QPointF(16, 12), QPointF(9, 19)}));
            break;
        case Kind::pencil:
            painter.drawPolygon(
                QPolygonF({QPointF(4, 20), QPointF(5, 15), QPointF(16, 4), QPointF(20, 8), QPointF(9, 19)}));
            painter.drawLine(QPointF(13.5, 6.5), QPointF(17.5, 10.5));
            break;
        case Kind::camera:
            painter.drawRoundedRect(QRectF(3, 7, 18, 13), 2, 2);
            painter.drawPolyline(QPolygonF({QPointF(8, 7), QPointF(10, 4), QPointF(14, 4), QPointF(16, 7)}));
            painter.drawEllipse(QPointF(12, 13.5), 3.5, 3.5);
            break;
        case Kind::check:
            painter.drawPolyline(QPolygonF({QPointF(4, 12.5), QPointF(9.5, 18), QPointF(20, 6.5)}));
            break;
        case Kind::plus:
            painter.drawLine(QPointF(12, 5), QPointF(12, 19));
            painter.drawLine(QPointF(5, 12), QPointF(19, 12));
            break;
        case Kind::person:
            painter.drawEllipse(QPointF(12, 8), 4, 4);
            // The upper half of an ellipse centred at (12, 21), so the shoulders peak at y = 14,
            // just below the head.
            painter.drawArc(QRectF(4, 14, 16, 14), 0, 180 * 16);
            break;
        case Kind::close:
            painter.drawLine(QPointF(6, 6), QPointF(18, 18));
            painter.drawLine(QPointF(18, 6), QPointF(6, 18));
            break;
        case Kind::feedback:
            painter.drawPolygon(QPolygonF({QPointF(3, 4), QPointF(21, 4), QPointF(21, 16), QPointF(9, 16),
                                           QPointF(4, 20), QPointF(4, 16), QPointF(3, 16)}));
            painter.drawLine(QPointF(7, 8.5), QPointF(17, 8.5));
            painter.drawLine(QPointF(7, 12), QPointF(13, 12));
            break;
    }
}
