/*
 * Paints line icons from code, either as a widget or as a pixmap wrapped in a QIcon. Both ways end
 * in the static paintGlyph, which maps a 24 by 24 grid onto the target box and strokes the chosen
 * shape in one colour. The widget keeps just its glyph and colour, while toIcon needs no widget at
 * all and fixes the colour when it is called.
 */
#include "features/favorite/widgets/history_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

HistoryIcon::HistoryIcon(HistoryGlyph glyph, double size, QWidget* parent) : QWidget(parent), m_glyph(glyph) {
    // Rounds up so that a fractional size is not cut off: 14.5 gives a side of 15.
    const int side = static_cast<int>(std::ceil(size));
    setFixedSize(side, side);
    // Mouse events pass through to the widget underneath, so an icon placed on a clickable parent
    // does not swallow its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HistoryIcon::setColor(const QColor& color) {
    // An unchanged colour schedules no repaint, so callers may set it as often as they like.
    if (m_color != color) {
        m_color = color;
        update();
    }
}

void HistoryIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintGlyph(painter, m_glyph, QRectF(rect()), m_color);
}

QIcon HistoryIcon::toIcon(HistoryGlyph glyph, int size, const QColor& color, double devicePixelRatio) {
    // The pixmap is allocated in device pixels and then told its ratio, so painting below still
    // uses logical units. Size 16 at ratio 1.5 gives 24 by 24 device pixels, drawn as a box of 16
    // by 16.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new QPixmap holds undefined pixels, so it must be cleared before a glyph is drawn that
    // leaves most of it bare.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintGlyph(painter, glyph, QRectF(0, 0, size, size), color);
    // Painting has to be finished before the pixmap is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}

void HistoryIcon::paintGlyph(QPainter& painter, HistoryGlyph glyph, const QRectF& box, const QColor& color) {
    // The matching restore at the end gives the caller back its transform, pen, brush and render
    // hints. Each case must therefore leave the switch by break, not by return.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 24-unit grid, as the kit's glyphs.
    painter.translate(box.topLeft());
    // The pen is scaled along with the shape: a box of 48 doubles everything, so the stroke of 2
    // units becomes 4 wide.
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (glyph) {
        case HistoryGlyph::lock:
        case HistoryGlyph::lockOpen: {
            painter.drawRoundedRect(QRectF(5, 11, 14, 10), 2, 2);
            QPainterPath shackle;
            shackle.moveTo(8, 11);
            shackle.lineTo(8, 7.5);
            // Qt counts angles counter-clockwise from three o'clock, so this starts at the left
            // point (8, 7) and sweeps clockwise over the top to (16, 7). The closed lock then runs
            // down to the body at y 11; the open one stops 4 units above it.
            shackle.arcTo(QRectF(8, 3, 8, 8), 180, -180);
            if (glyph == HistoryGlyph::lock) {
                shackle.lineTo(16, 11);
            }
            painter.drawPath(shackle);
            // With a round cap a single point comes out as a dot as wide as the pen, here the
            // keyhole.
            painter.drawPoint(QPointF(12, 16));
            break;
        }
        case HistoryGlyph::globe:
            painter.drawEllipse(QRectF(3, 3, 18, 18));
            painter.drawEllipse(QRectF(8, 3, 8, 18));
            painter.drawLine(QPointF(3, 12), QPointF(21, 12));
            break;
        case HistoryGlyph::shield: {
            QPainterPath shield;
            shield.moveTo(12, 3);
            shield.lineTo(19, 6);
            shield.lineTo(19, 11);
            shield.cubicTo(19, 16, 16, 19.5, 12, 21);
            shield.cubicTo(8, 19.5, 5, 16, 5, 11);
            shield.lineTo(5, 6);
            shield.closeSubpath();
            painter.drawPath(shield);
            break;
        }
        case HistoryGlyph::filter: {
            QPainterPath funnel;
            funnel.moveTo(4, 5);
            funnel.lineTo(20, 5);
            funnel.lineTo(14, 12.5);
            funnel.lineTo(14, 19);
            funnel.lineTo(10, 17);
            funnel.lineTo(10, 12.5);
            funnel.closeSubpath();
            painter.drawPath(funnel);
            break;
        }
        case HistoryGlyph::calendar:
            painter.drawRoundedRect(QRectF(4, 5, 16, 15), 2, 2);
            painter.drawLine(QPointF(4, 10), QPointF(20, 10));
            painter.drawLine(QPointF(8, 3), QPointF(8, 7));
            painter.drawLine(QPointF(16, 3), QPointF(16, 7));
            break;
        case HistoryGlyph::sort:
            painter.drawLine(QPointF(4, 7), QPointF(20, 7));
            painter.drawLine(QPointF(4, 12), QPointF(15, 12));
            painter.drawLine(QPointF(4, 17), QPointF(10, 17));
            break;
        case HistoryGlyph::clearAll:
            painter.drawLine(QPointF(7, 7), QPointF(20, 7));
            painter.drawLine(QPointF(5, 12), QPointF(18, 12));
            painter.drawLine(QPointF(3, 17), QPointF(16, 17));
            break;
        case HistoryGlyph::trash:
            painter.drawLine(QPointF(4, 6), QPointF(20, 6));
            painter.drawLine(QPointF(9, 6), QPointF(10, 3.5));
            painter.drawLine(QPointF(10, 3.5), QPointF(14, 3.5));
            painter.drawLine(QPointF(14, 3.5), QPointF(15, 6));
            painter.drawRoundedRect(QRectF(6, 6, 12, 15), 1.5, 1.5);
            painter.drawLine(QPointF(10, 10), QPointF(10, 17));
            painter.drawLine(QPointF(14, 10), QPointF(14, 17));
            break;
        case HistoryGlyph::share:
            painter.drawEllipse(QRectF(15, 3, 5, 5));
            painter.drawEllipse(QRectF(4, 9.5, 5, 5));
            painter.drawEllipse(QRectF(15, 16, 5, 5));
            painter.drawLine(QPointF(8.6, 10.8), QPointF(15.4, 6.8));
            painter.drawLine(QPointF(8.6, 13.2), QPointF(15.4, 17.2));
            break;
        case HistoryGlyph::play: {
            QPainterPath triangle;
            triangle.moveTo(7, 4);
            triangle.lineTo(19, 12);
            triangle.lineTo(7, 20);
            triangle.closeSubpath();
            // This shape is filled as well as stroked; restore drops the brush again.
            painter.setBrush(color);
            painter.drawPath(triangle);
            break;
        }
        case HistoryGlyph::info:
            painter.drawEllipse(QRectF(3, 3, 18, 18));
            painter.drawLine(QPointF(12, 11), QPointF(12, 16.5));
            painter.drawPoint(QPointF(12, 7.5));
            break;
    }
    painter.restore();
}
