/*
 * Draws small line icons in code, scaled to the box they get. TabGlyphIcon stores glyph, colours
 * and opacity and asks for a repaint when one is set; paintEvent() passes them on to paintGlyph(),
 * which does the drawing. Shapes are given in fractions of the box through at() and area(), so one
 * set of numbers serves every size. The four tab glyphs can have a second tone, filled in behind
 * the outline.
 */
#include "features/tab/widgets/tab_glyph_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Maps fractions of the box to painter coordinates: in a 24 px box at the origin, (0.5, 0.12)
// becomes (12, 2.88).
QPointF at(const QRectF& box, double x, double y) {
    return {box.left() + box.width() * x, box.top() + box.height() * y};
}

QRectF area(const QRectF& box, double x1, double y1, double x2, double y2) {
    return {at(box, x1, y1), at(box, x2, y2)};
}

}  // namespace

TabGlyph glyphOf(MainTabs tab) {
    switch (tab) {
        case MainTabs::home:
            return TabGlyph::home;
        case MainTabs::chatHistory:
            return TabGlyph::chatHistory;
        case MainTabs::discovery:
            return TabGlyph::discovery;
        case MainTabs::account:
            return TabGlyph::account;
    }
    return TabGlyph::home;
}

TabGlyphIcon::TabGlyphIcon(TabGlyph glyph, double size, QWidget* parent) : QWidget(parent), m_glyph(glyph) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Clicks pass through to the widget underneath, so the icon can sit on a button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The side is at least one pixel: a size of 0.4 would round to 0.
    const int side = qMax(1, qRound(size));
    setFixedSize(side, side);
}

void TabGlyphIcon::setGlyph(TabGlyph glyph) {
    m_glyph = glyph;
    update();
}

void TabGlyphIcon::setColors(const QColor& color, const QColor& secondTone) {
    m_color = color;
    m_secondTone = secondTone;
    update();
}

void TabGlyphIcon::setOpacity(double opacity) {
    m_opacity = opacity;
    update();
}

void TabGlyphIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    paintGlyph(painter, m_glyph, QRectF(rect()), m_color, m_secondTone);
}

void TabGlyphIcon::paintGlyph(QPainter& painter, TabGlyph glyph, const QRectF& box, const QColor& color,
                              const QColor& secondTone) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The line width grows with the box: 24 px gives 2.04 px.
    const double stroke = box.width() * 0.085;
    const QPen pen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // Fills `path` with the second tone, if one is set, and then leaves the painter with the
    // outline pen and no brush. The cases that call it rely on that for the lines they draw next.
    auto back = [&](const QPainterPath& path) {
        if (secondTone.isValid()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(secondTone);
            painter.drawPath(path);
        }
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
    };
    switch (glyph) {
        case TabGlyph::home: {
            QPainterPath house;
            house.moveTo(at(box, 0.5, 0.12));
            house.lineTo(at(box, 0.88, 0.44));
            house.lineTo(at(box, 0.88, 0.88));
            house.lineTo(at(box, 0.12, 0.88));
            house.lineTo(at(box, 0.12, 0.44));
            house.closeSubpath();
            back(house);
            painter.drawPath(house);
            // Three sides of the door; the fourth is the house's base line at 0.88.
            painter.drawLine(at(box, 0.4, 0.88), at(box, 0.4, 0.64));
            painter.drawLine(at(box, 0.4, 0.64), at(box, 0.6, 0.64));
            painter.drawLine(at(box, 0.6, 0.64), at(box, 0.6, 0.88));
            break;
        }
        case TabGlyph::chatHistory: {
            QPainterPath bubble;
            bubble.addRoundedRect(area(box, 0.1, 0.14, 0.9, 0.72), box.width() * 0.14, box.width() * 0.14);
            back(bubble);
            painter.drawPath(bubble);
            painter.drawLine(at(box, 0.3, 0.72), at(box, 0.22, 0.9));
            painter.drawLine(at(box, 0.22, 0.9), at(box, 0.46, 0.72));
            painter.drawLine(at(box, 0.3, 0.36), at(box, 0.7, 0.36));
            painter.drawLine(at(box, 0.3, 0.52), at(box, 0.56, 0.52));
            break;
        }
        case TabGlyph::discovery: {
            QPainterPath ring;
            ring.addEllipse(area(box, 0.1, 0.1, 0.9, 0.9));
            back(ring);
            painter.drawPath(ring);
            QPainterPath needle;
            // The needle is symmetric about the centre: (0.66, 0.34) mirrors (0.34, 0.66), and
            // (0.56, 0.56) mirrors (0.44, 0.44).
            needle.moveTo(at(box, 0.66, 0.34));
            needle.lineTo(at(box, 0.56, 0.56));
            needle.lineTo(at(box, 0.34, 0.66));
            needle.lineTo(at(box, 0.44, 0.44));
            needle.closeSubpath();
            painter.drawPath(needle);
            break;
        }
        case TabGlyph::account: {
            QPainterPath body;
            body.moveTo(at(box, 0.14, 0.9));
            body.cubicTo(at(box, 0.14, 0.62), at(box, 0.86, 0.62), at(box, 0.86, 0.9));
            body.closeSubpath();
            QPainterPath head;
            head.addEllipse(area(box, 0.32, 0.1, 0.68, 0.46));
            // One joined path means one fill and one pen setup for both parts. The body's curve
            // peaks at y = 0.9 * 0.25 + 0.62 * 0.75 = 0.69, below the head's end at 0.46, so the
            // two do not touch.
            back(body.united(head));
            painter.drawPath(head);
            painter.drawPath(body);
            break;
        }
        case TabGlyph::menu:
            // Neither this case nor the close case calls back(), so the pen is set directly and
            // the second tone goes unused.
            painter.setPen(pen);
            for (double y : {0.26, 0.5, 0.74}) {
                painter.drawLine(at(box, 0.14, y), at(box, 0.86, y));
            }
            break;
        case TabGlyph::close:
            painter.setPen(pen);
            painter.drawLine(at(box, 0.22, 0.22), at(box, 0.78, 0.78));
            painter.drawLine(at(box, 0.78, 0.22), at(box, 0.22, 0.78));
            break;
    }
    painter.restore();
}
