/*
 * Draws the research views' icons as vector shapes, so they stay sharp at any size and take any
 * colour. ResearchIcons::paint maps the 24-unit grid onto the target box and hands over to
 * drawResearchGlyph, which picks the strokes and fills for one icon. ResearchIconView wraps this
 * in a fixed-size widget that holds an icon and a colour and repaints when either changes. Glyph
 * coordinates are therefore always grid units, never pixels.
 */
#include "features/home/chat/research/research_icon.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

// Icons are drawn on a 24 × 24 grid and scaled to their box.
constexpr double kResearchIconGrid = 24;

// Builds a five-pointed star from ten corners 36° apart, alternating between the outer and inner
// radius. The first corner is at -90°, which is straight up because y grows downwards; with centre
// (12, 12.5) and outer radius 9.5 it lands at (12, 3).
void drawStar(QPainter& painter, QPointF centre, double outer, double inner) {
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const double radius = i % 2 == 0 ? outer : inner;
        star << centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    }
    painter.drawPolygon(star);
}

// Each case starts with a round-capped pen 2 units wide and no brush, so shapes are outlines until
// the case changes that. There is no default branch: a value without a case draws nothing. The
// caller must have set up the grid transform and must restore the painter, as pen and brush are
// left changed.
void drawResearchGlyph(QPainter& painter, ResearchIcon icon, const QColor& color) {
    QPen pen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Switches from outlines to solid shapes without a border. Nothing switches back, so a case
    // has to draw its outlines before calling this.
    const auto filled = [&] {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
    };
    switch (icon) {
        case ResearchIcon::science: {
            QPainterPath flask;
            flask.moveTo(9, 3);
            flask.lineTo(15, 3);
            // A second moveTo starts a separate subpath, so the rim from x = 9 to 15 overhangs the
            // neck, which runs from x = 10 to 14.
            flask.moveTo(10, 3);
            flask.lineTo(10, 9);
            flask.lineTo(4.5, 19);
            flask.quadTo(4, 21, 6, 21);
            flask.lineTo(18, 21);
            flask.quadTo(20, 21, 19.5, 19);
            flask.lineTo(14, 9);
            flask.lineTo(14, 3);
            painter.drawPath(flask);
            // The liquid level; at y = 15 the slanted walls are at about x = 6.7 and 17.3, so the
            // round caps just reach them.
            painter.drawLine(QPointF(7.5, 15), QPointF(16.5, 15));
            break;
        }
        case ResearchIcon::eye: {
            QPainterPath eye;
            eye.moveTo(2, 12);
            // A quadratic curve gets only halfway to its control point: with the ends at y = 12
            // and the control at y = 2 the lid peaks at y = 7, leaving room for the pupil's radius
            // of 3.
            eye.quadTo(12, 2, 22, 12);
            eye.quadTo(12, 22, 2, 12);
            painter.drawPath(eye);
            painter.drawEllipse(QPointF(12, 12), 3, 3);
            break;
        }
        case ResearchIcon::skipNext:
            filled();
            painter.drawPolygon(QPolygonF({QPointF(5, 5), QPointF(15, 12), QPointF(5, 19)}));
            painter.drawRect(QRectF(16, 5, 3, 14));
            break;
        case ResearchIcon::stop:
            filled();
            painter.drawRoundedRect(QRectF(6, 6, 12, 12), 1.5, 1.5);
            break;
        case ResearchIcon::check:
            pen.setWidthF(3);
            // The painter holds its own copy of the pen, so the new width counts only once it is
            // set again.
            painter.setPen(pen);
            painter.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19, 7)}));
            break;
        case ResearchIcon::timeline:
            painter.drawPolyline(
                QPolygonF({QPointF(3, 17), QPointF(9, 10), QPointF(14, 14), QPointF(21, 6)}));
            filled();
            // These are the corners of the line above; change both lists together or the dots
            // leave the line.
            for (const QPointF point : {QPointF(3, 17), QPointF(9, 10), QPointF(14, 14), QPointF(21, 6)}) {
                painter.drawEllipse(point, 2, 2);
            }
            break;
        case ResearchIcon::category:
            painter.drawPolygon(QPolygonF({QPointF(12, 3), QPointF(17, 10), QPointF(7, 10)}));
            painter.drawEllipse(QPointF(17, 17), 3.5, 3.5);
            painter.drawRect(QRectF(3.5, 13.5, 7, 7));
            break;
        case ResearchIcon::search:
            painter.drawEllipse(QPointF(10, 10), 6, 6);
            pen.setWidthF(2.5);
            painter.setPen(pen);
            // The handle starts just outside the lens, whose edge on the diagonal is at 10 + 6 ×
            // 0.707 ≈ 14.24.
            painter.drawLine(QPointF(14.5, 14.5), QPointF(20.5, 20.5));
            break;
        case ResearchIcon::analytics:
            painter.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
            painter.drawLine(QPointF(8, 17), QPointF(8, 12));
            painter.drawLine(QPointF(12, 17), QPointF(12, 7));
            painter.drawLine(QPointF(16, 17), QPointF(16, 14));
            break;
        case ResearchIcon::tune:
            painter.drawLine(QPointF(3, 6), QPointF(21, 6));
            painter.drawLine(QPointF(3, 12), QPointF(21, 12));
            painter.drawLine(QPointF(3, 18), QPointF(21, 18));
            filled();
            painter.drawEllipse(QPointF(15, 6), 2.5, 2.5);
            painter.drawEllipse(QPointF(8, 12), 2.5, 2.5);
            painter.drawEllipse(QPointF(13, 18), 2.5, 2.5);
            break;
        case ResearchIcon::description:
            painter.drawPolygon(QPolygonF(
                {QPointF(6, 2.5), QPointF(14, 2.5), QPointF(19, 7.5), QPointF(19, 21.5), QPointF(6, 21.5)}));
            painter.drawLine(QPointF(9, 12), QPointF(16, 12));
            painter.drawLine(QPointF(9, 16), QPointF(16, 16));
            break;
        case ResearchIcon::circle:
            painter.drawEllipse(QPointF(12, 12), 8, 8);
            break;
        case ResearchIcon::webhook:
            painter.drawEllipse(QPointF(12, 6), 3, 3);
            painter.drawEllipse(QPointF(6, 17), 3, 3);
            painter.drawEllipse(QPointF(18, 17), 3, 3);
            // The links end on the circles' edges rather than at their centres, so no line shows
            // inside the unfilled rings.
            painter.drawLine(QPointF(10.5, 8.6), QPointF(7.5, 14.4));
            painter.drawLine(QPointF(13.5, 8.6), QPointF(16.5, 14.4));
            painter.drawLine(QPointF(9, 17), QPointF(15, 17));
            break;
        case ResearchIcon::playCircle:
            painter.drawEllipse(QPointF(12, 12), 9, 9);
            filled();
            painter.drawPolygon(QPolygonF({QPointF(10, 8), QPointF(16, 12), QPointF(10, 16)}));
            break;
        case ResearchIcon::insights:
            painter.drawPolyline(
                QPolygonF({QPointF(3, 18), QPointF(9, 11), QPointF(13, 15), QPointF(20, 7)}));
            filled();
            drawStar(painter, QPointF(18, 17), 3, 1.2);
            break;
        case ResearchIcon::explore:
            painter.drawEllipse(QPointF(12, 12), 9, 9);
            filled();
            // The needle's corners are symmetric about the dial's centre (12, 12); moving one
            // means moving the opposite one too.
            painter.drawPolygon(
                QPolygonF({QPointF(16, 8), QPointF(13.5, 13.5), QPointF(8, 16), QPointF(10.5, 10.5)}));
            break;
        case ResearchIcon::psychology: {
            QPainterPath head;
            head.moveTo(8, 21);
            head.lineTo(8, 17);
            head.quadTo(3, 14, 4.5, 8.5);
            head.quadTo(7, 2.5, 13, 3);
            head.quadTo(19.5, 4, 19.5, 10);
            head.lineTo(21, 13);
            head.lineTo(19, 13.5);
            head.lineTo(19, 17);
            head.lineTo(15, 17);
            head.lineTo(15, 21);
            // The path is left open at the neck, between (15, 21) and (8, 21), as no closing line
            // is added.
            painter.drawPath(head);
            painter.drawEllipse(QPointF(12.5, 9.5), 2.5, 2.5);
            break;
        }
        case ResearchIcon::checkCircle:
            painter.drawEllipse(QPointF(12, 12), 9, 9);
            painter.drawPolyline(QPolygonF({QPointF(8, 12.5), QPointF(11, 15.5), QPointF(16.5, 9)}));
            break;
        case ResearchIcon::stars:
            filled();
            drawStar(painter, QPointF(12, 12.5), 9.5, 4);
            break;
        case ResearchIcon::error:
            painter.drawEllipse(QPointF(12, 12), 9, 9);
            // With its round cap the stroke ends at y = 14 and the dot begins at 15.2, which keeps
            // the two apart.
            painter.drawLine(QPointF(12, 7), QPointF(12, 13));
            filled();
            painter.drawEllipse(QPointF(12, 16.5), 1.3, 1.3);
            break;
        case ResearchIcon::loop: {
            // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
            // The arc runs from 30° through 300° to 330°, leaving a 60° gap on the right; the
            // arrowhead sits on its start, near (18.9, 8).
            painter.drawArc(QRectF(4, 4, 16, 16), 30 * 16, 300 * 16);
            filled();
            painter.drawPolygon(QPolygonF({QPointF(20.5, 3.5), QPointF(21, 10), QPointF(15, 8)}));
            break;
        }
        case ResearchIcon::source:
            painter.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
            painter.drawLine(QPointF(7, 8), QPointF(17, 8));
            painter.drawLine(QPointF(7, 12), QPointF(17, 12));
            painter.drawLine(QPointF(7, 16), QPointF(13, 16));
            break;
        case ResearchIcon::layers:
            painter.drawPolygon(QPolygonF({QPointF(12, 3), QPointF(21, 9), QPointF(12, 15), QPointF(3, 9)}));
            // Only the lower edge of the second sheet is drawn, as the upper sheet is meant to
            // cover the rest; without a fill, a whole outline would show through.
            painter.drawPolyline(QPolygonF({QPointF(3, 14), QPointF(12, 20), QPointF(21, 14)}));
            break;
        case ResearchIcon::numberedList:
            painter.drawLine(QPointF(9, 6), QPointF(21, 6));
            painter.drawLine(QPointF(9, 12), QPointF(21, 12));
            painter.drawLine(QPointF(9, 18), QPointF(21, 18));
            filled();
            painter.drawEllipse(QPointF(4.5, 6), 1.6, 1.6);
            painter.drawEllipse(QPointF(4.5, 12), 1.6, 1.6);
            painter.drawEllipse(QPointF(4.5, 18), 1.6, 1.6);
            break;
        case ResearchIcon::openInNew:
            // The frame stays open at its top right corner, where the arrow passes out to (20, 4).
            painter.drawPolyline(
                QPolygonF({QPointF(11, 4), QPointF(4, 4), QPointF(4, 20), QPointF(20, 20), QPointF(20, 13)}));
            painter.drawLine(QPointF(11, 13), QPointF(20, 4));
            painter.drawPolyline(QPolygonF({QPointF(14, 4), QPointF(20, 4), QPointF(20, 10)}));
            break;
        case ResearchIcon::copy:
            painter.drawRoundedRect(QRectF(8, 8, 12, 13), 2, 2);
            // Just the left and top edges of the rear sheet, so that none of its lines cross the
            // front one.
            painter.drawPolyline(QPolygonF({QPointF(4, 16), QPointF(4, 3), QPointF(15, 3)}));
            break;
        case ResearchIcon::close:
            painter.drawLine(QPointF(6, 6), QPointF(18, 18));
            painter.drawLine(QPointF(18, 6), QPointF(6, 18));
            break;
    }
}

}  // namespace

namespace ResearchIcons {

void paint(QPainter& painter, ResearchIcon icon, const QRectF& box, const QColor& color) {
    // Save and restore keep the transform, pen, brush and render hint from leaking into the
    // caller's later drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    // Scaling comes after the translation so that the box's position is not scaled as well. Line
    // widths scale too: in a 16 × 16 box the factor is 2/3 and a 2-unit pen is about 1.33 wide. A
    // box that is not square stretches the icon.
    painter.scale(box.width() / kResearchIconGrid, box.height() / kResearchIconGrid);
    drawResearchGlyph(painter, icon, color);
    painter.restore();
}

}  // namespace ResearchIcons

ResearchIconView::ResearchIconView(ResearchIcon icon, double size, QWidget* parent)
    : ZunoWidget(parent), m_icon(icon) {
    // Rounded up so that a fractional size is never cut off: 15.5 gives a side of 16, and the icon
    // is then scaled to that full side.
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
    // Mouse events pass through to the widget underneath, so an icon placed on a clickable parent
    // does not block its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ResearchIconView::setIcon(ResearchIcon icon) {
    m_icon = icon;
    // The side is fixed by the constructor, so a repaint is enough and the layout is not involved.
    update();
}

void ResearchIconView::setColor(const QColor& color) {
    m_color = color;
    update();
}

void ResearchIconView::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    ResearchIcons::paint(painter, m_icon, QRectF(rect()), m_color);
}
