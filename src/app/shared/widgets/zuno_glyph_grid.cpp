/*
 * Paints the line icons that live on a 24-unit grid. paintGridGlyph fits the grid to the caller's
 * box, sets a round outline pen with no brush, and hands over to a switch that draws the chosen
 * glyph in grid units. Glyphs with solid parts stroke their outlines first and then call
 * fillFromHere, which drops the pen for the rest of that glyph. The painter returns with its
 * transform, pen and brush changed, so the caller has to save and restore it.
 */
#include "shared/widgets/zuno_glyph_families.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

// These glyphs are drawn in the units of a 24 × 24 grid, the painter scaled to the glyph's box.
constexpr double kGlyphGridUnits = 24;
// Pen width in grid units, so it scales with the glyph: 4 pixels in a 48-pixel box, 1 pixel in a
// 12-pixel one.
constexpr double kGlyphGridStroke = 2;

// Strokes with the current pen, so call it before fillFromHere; with no pen the lines would not
// appear.
void drawGridLines(QPainter& painter, std::initializer_list<QLineF> lines) {
    for (const QLineF& line : lines) {
        painter.drawLine(line);
    }
}

// Takes whatever pen and brush are set: webhook gets hollow rings, while numberedList calls it
// after fillFromHere and gets solid dots.
void drawGridCircles(QPainter& painter, std::initializer_list<QPointF> centres, double radius) {
    for (const QPointF& centre : centres) {
        painter.drawEllipse(centre, radius, radius);
    }
}

// Switches from outlines to solid shapes for the rest of the glyph.
void fillFromHere(QPainter& painter, const QColor& color) {
    // Without a pen the shape keeps its exact coordinates; the 2-unit stroke would widen it by 1
    // unit on every side.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
}

// Ten corners alternate between the outer and the inner radius, which gives five points. Whether
// the star is filled or outlined depends on the painter's state.
void drawGridStar(QPainter& painter, QPointF centre, double outer, double inner) {
    QPolygonF star;
    for (int corner = 0; corner < 10; ++corner) {
        // Corners are 36 degrees apart, starting at -90, which is straight up because y grows
        // downwards. Corner 1 is an inner one at -54 degrees, corner 2 the next tip at -18.
        const double angle = -std::numbers::pi / 2 + corner * std::numbers::pi / 5;
        const double radius = corner % 2 == 0 ? outer : inner;
        star << centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    }
    painter.drawPolygon(star);
}

// Expects the painter as paintGridGlyph sets it up. The pen already carries the colour; the color
// argument serves the solid parts only.
void drawGridGlyph(QPainter& painter, ZunoGlyph glyph, const QColor& color) {
    switch (glyph) {
        case ZunoGlyph::science: {
            // A flask with its liquid line.
            QPainterPath flask;
            flask.moveTo(9, 3);
            flask.lineTo(15, 3);
            // A second moveTo starts a separate stroke, so the rim from 9 to 15 overhangs the
            // neck, 10 to 14, by one unit on each side.
            flask.moveTo(10, 3);
            flask.lineTo(10, 9);
            flask.lineTo(4.5, 19);
            flask.quadTo(4, 21, 6, 21);
            flask.lineTo(18, 21);
            flask.quadTo(20, 21, 19.5, 19);
            flask.lineTo(14, 9);
            flask.lineTo(14, 3);
            painter.drawPath(flask);
            // At y 15 the left wall is at x 6.7 (10 - 5.5 × 0.6), so a line starting at 7.5 meets
            // it with its round cap.
            painter.drawLine(QPointF(7.5, 15), QPointF(16.5, 15));
            break;
        }
        case ZunoGlyph::eye: {
            QPainterPath eye;
            eye.moveTo(2, 12);
            // A quadratic curve rises only halfway to its control point: from y 12 towards 2 it
            // peaks at 7, and the lower lid at 17. The pupil, 9 to 15, fits between them.
            eye.quadTo(12, 2, 22, 12);
            eye.quadTo(12, 22, 2, 12);
            painter.drawPath(eye);
            painter.drawEllipse(QPointF(12, 12), 3, 3);
            break;
        }
        case ZunoGlyph::skipNext:
            fillFromHere(painter, color);
            painter.drawPolygon(QPolygonF({QPointF(5, 5), QPointF(15, 12), QPointF(5, 19)}));
            // The bar begins at x 16, one unit past the triangle's tip, so the two solid shapes
            // stay apart.
            painter.drawRect(QRectF(16, 5, 3, 14));
            break;
        case ZunoGlyph::stop:
            fillFromHere(painter, color);
            painter.drawRoundedRect(QRectF(6, 6, 12, 12), 1.5, 1.5);
            break;
        case ZunoGlyph::check: {
            // Copying the current pen keeps its colour and round caps, and only the width changes.
            QPen bold = painter.pen();
            bold.setWidthF(3);
            painter.setPen(bold);
            painter.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19, 7)}));
            break;
        }
        case ZunoGlyph::timeline: {
            // A rising line through four milestones.
            const QPolygonF milestones({QPointF(3, 17), QPointF(9, 10), QPointF(14, 14), QPointF(21, 6)});
            // The line has to come before fillFromHere removes the pen. The dots, 2 units in
            // radius, then stand out 1 unit beyond the stroke on each side.
            painter.drawPolyline(milestones);
            fillFromHere(painter, color);
            for (const QPointF& milestone : milestones) {
                painter.drawEllipse(milestone, 2, 2);
            }
            break;
        }
        case ZunoGlyph::category:
            painter.drawPolygon(QPolygonF({QPointF(12, 3), QPointF(17, 10), QPointF(7, 10)}));
            painter.drawEllipse(QPointF(17, 17), 3.5, 3.5);
            painter.drawRect(QRectF(3.5, 13.5, 7, 7));
            break;
        case ZunoGlyph::analytics:
            painter.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
            drawGridLines(painter, {QLineF(8, 17, 8, 12), QLineF(12, 17, 12, 7), QLineF(16, 17, 16, 14)});
            break;
        case ZunoGlyph::circle:
            painter.drawEllipse(QPointF(12, 12), 8, 8);
            break;
        case ZunoGlyph::webhook:
            // Three nodes joined in a triangle.
            drawGridCircles(painter, {QPointF(12, 6), QPointF(6, 17), QPointF(18, 17)}, 3);
            // Each link ends on the ring's outline, not at its centre, so the rings stay empty:
            // (10.5, 8.6) is 1.5 across and 2.6 down from (12, 6), which is 3 units, the radius.
            drawGridLines(painter, {QLineF(10.5, 8.6, 7.5, 14.4), QLineF(13.5, 8.6, 16.5, 14.4),
                                    QLineF(9, 17, 15, 17)});
            break;
        case ZunoGlyph::playCircle:
            painter.drawEllipse(QPointF(12, 12), 9, 9);
            fillFromHere(painter, color);
            painter.drawPolygon(QPolygonF({QPointF(10, 8), QPointF(16, 12), QPointF(10, 16)}));
            break;
        case ZunoGlyph::insights:
            painter.drawPolyline(
                QPolygonF({QPointF(3, 18), QPointF(9, 11), QPointF(13, 15), QPointF(20, 7)}));
            fillFromHere(painter, color);
            drawGridStar(painter, QPointF(18, 17), 3, 1.2);
            break;
        case ZunoGlyph::psychology: {
            // A head in profile with a thought inside it.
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
            painter.drawPath(head);
            painter.drawEllipse(QPointF(12.5, 9.5), 2.5, 2.5);
            break;
        }
        case ZunoGlyph::loop:
            // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock. The arc
            // runs from 30 to 330 degrees, leaving a 60-degree gap on the right, and starts near
            // (18.9, 8), where the arrowhead covers its end.
            painter.drawArc(QRectF(4, 4, 16, 16), 30 * 16, 300 * 16);
            fillFromHere(painter, color);
            painter.drawPolygon(QPolygonF({QPointF(20.5, 3.5), QPointF(21, 10), QPointF(15, 8)}));
            break;
        case ZunoGlyph::layers:
            painter.drawPolygon(QPolygonF({QPointF(12, 3), QPointF(21, 9), QPointF(12, 15), QPointF(3, 9)}));
            // The lower sheet is only its front edge, the upper sheet's moved down 5 units; the
            // hidden part is left out, as nothing here erases lines.
            painter.drawPolyline(QPolygonF({QPointF(3, 14), QPointF(12, 20), QPointF(21, 14)}));
            break;
        case ZunoGlyph::numberedList:
            drawGridLines(painter, {QLineF(9, 6, 21, 6), QLineF(9, 12, 21, 12), QLineF(9, 18, 21, 18)});
            fillFromHere(painter, color);
            drawGridCircles(painter, {QPointF(4.5, 6), QPointF(4.5, 12), QPointF(4.5, 18)}, 1.6);
            break;
        case ZunoGlyph::lock:
        case ZunoGlyph::lockOpen: {
            painter.drawRoundedRect(QRectF(5, 11, 14, 10), 2, 2);
            QPainterPath shackle;
            shackle.moveTo(8, 11);
            shackle.lineTo(8, 7.5);
            // Unlike drawArc, arcTo takes whole degrees. It starts at the left, (8, 7), and the
            // negative sweep goes clockwise over the top to (16, 7).
            shackle.arcTo(QRectF(8, 3, 8, 8), 180, -180);
            // The open lock's shackle stops short of the body on its right.
            if (glyph == ZunoGlyph::lock) {
                shackle.lineTo(16, 11);
            }
            painter.drawPath(shackle);
            // A point drawn with the round-capped pen becomes a dot 2 units wide, here the
            // keyhole.
            painter.drawPoint(QPointF(12, 16));
            break;
        }
        case ZunoGlyph::shield: {
            QPainterPath shield;
            shield.moveTo(12, 3);
            shield.lineTo(19, 6);
            shield.lineTo(19, 11);
            shield.cubicTo(19, 16, 16, 19.5, 12, 21);
            // Mirrors the curve before it about x 12; change both together or the shield turns
            // lopsided.
            shield.cubicTo(8, 19.5, 5, 16, 5, 11);
            shield.lineTo(5, 6);
            shield.closeSubpath();
            painter.drawPath(shield);
            break;
        }
        case ZunoGlyph::filter:
            // A funnel.
            painter.drawPolygon(QPolygonF({QPointF(4, 5), QPointF(20, 5), QPointF(14, 12.5), QPointF(14, 19),
                                           QPointF(10, 17), QPointF(10, 12.5)}));
            break;
        case ZunoGlyph::calendar:
            painter.drawRoundedRect(QRectF(4, 5, 16, 15), 2, 2);
            drawGridLines(painter, {QLineF(4, 10, 20, 10), QLineF(8, 3, 8, 7), QLineF(16, 3, 16, 7)});
            break;
        case ZunoGlyph::sort:
            drawGridLines(painter, {QLineF(4, 7, 20, 7), QLineF(4, 12, 15, 12), QLineF(4, 17, 10, 17)});
            break;
        case ZunoGlyph::clearAll:
            // Three lines of equal length, 13 units, each moved 2 units left of the one above.
            drawGridLines(painter, {QLineF(7, 7, 20, 7), QLineF(5, 12, 18, 12), QLineF(3, 17, 16, 17)});
            break;
        case ZunoGlyph::share:
            drawGridCircles(painter, {QPointF(17.5, 5.5), QPointF(6.5, 12), QPointF(17.5, 18.5)}, 2.5);
            drawGridLines(painter, {QLineF(8.6, 10.8, 15.4, 6.8), QLineF(8.6, 13.2, 15.4, 17.2)});
            break;
        case ZunoGlyph::play:
            // The pen stays on, unlike after fillFromHere, so the triangle grows by 1 unit all
            // round and gets rounded corners.
            painter.setBrush(color);
            painter.drawPolygon(QPolygonF({QPointF(7, 4), QPointF(19, 12), QPointF(7, 20)}));
            break;
        case ZunoGlyph::microphone:
        case ZunoGlyph::microphoneFilled:
        case ZunoGlyph::microphoneOff:
            // The three microphones share one drawing. The fill must be set before the capsule is
            // drawn, and keeping the pen gives the filled capsule the same outer size as the
            // hollow one.
            if (glyph == ZunoGlyph::microphoneFilled) {
                painter.setBrush(color);
            }
            painter.drawRoundedRect(QRectF(9, 2.5, 6, 11.5), 3, 3);
            painter.setBrush(Qt::NoBrush);
            // From 180 degrees through another 180 is the lower half, a cradle whose lowest point
            // (12, 17) is where the stem begins.
            painter.drawArc(QRectF(5.5, 5, 13, 12), 180 * 16, 180 * 16);
            drawGridLines(painter, {QLineF(12, 17, 12, 21), QLineF(8.5, 21, 15.5, 21)});
            if (glyph == ZunoGlyph::microphoneOff) {
                painter.drawLine(QPointF(4, 3), QPointF(20, 21));
            }
            break;
        case ZunoGlyph::hourglass:
            drawGridLines(painter, {QLineF(6, 3, 18, 3), QLineF(6, 21, 18, 21)});
            // Left half of the glass; the right half mirrors it about x 12, and both pass through
            // the waist at (12, 12).
            painter.drawPolyline(
                QPolygonF({QPointF(7, 3), QPointF(7, 6), QPointF(12, 12), QPointF(7, 18), QPointF(7, 21)}));
            painter.drawPolyline(QPolygonF(
                {QPointF(17, 3), QPointF(17, 6), QPointF(12, 12), QPointF(17, 18), QPointF(17, 21)}));
            break;
        case ZunoGlyph::refresh:
            // Runs from 60 to 350 degrees, so the gap is at the right, and starts near (15.8, 5.5)
            // beside the arrowhead.
            painter.drawArc(QRectF(4.5, 4.5, 15, 15), 60 * 16, 290 * 16);
            fillFromHere(painter, color);
            painter.drawPolygon(QPolygonF({QPointF(21, 3.5), QPointF(20.5, 10), QPointF(14.5, 7)}));
            break;
        case ZunoGlyph::chat: {
            // A speech bubble with two lines of text.
            QPainterPath bubble;
            bubble.addRoundedRect(QRectF(3, 4, 18, 13), 2.5, 2.5);
            painter.drawPath(bubble);
            // The tail starts and ends at y 17, the bubble's lower edge (4 + 13).
            painter.drawPolyline(QPolygonF({QPointF(7, 17), QPointF(7, 21), QPointF(11.5, 17)}));
            drawGridLines(painter, {QLineF(7, 9, 17, 9), QLineF(7, 12.5, 14, 12.5)});
            break;
        }
        case ZunoGlyph::history:
            // A negative span runs clockwise: from 200 degrees over the top to 250, leaving a
            // 50-degree gap at the lower left. The start, near (4.5, 14.9), lies under the
            // arrowhead's tip.
            painter.drawArc(QRectF(4, 3.5, 17, 17), 200 * 16, -310 * 16);
            drawGridLines(painter, {QLineF(12.5, 7.5, 12.5, 12), QLineF(12.5, 12, 15.5, 14)});
            fillFromHere(painter, color);
            painter.drawPolygon(QPolygonF({QPointF(1.5, 10.5), QPointF(7.5, 10.5), QPointF(4.5, 14.5)}));
            break;
        case ZunoGlyph::schedule:
            painter.drawEllipse(QPointF(12, 12), 9, 9);
            drawGridLines(painter, {QLineF(12, 7, 12, 12), QLineF(12, 12, 15.5, 14.5)});
            break;
        case ZunoGlyph::warning:
            painter.drawPolygon(QPolygonF({QPointF(12, 3), QPointF(22, 20.5), QPointF(2, 20.5)}));
            painter.drawLine(QPointF(12, 9.5), QPointF(12, 14));
            painter.drawPoint(QPointF(12, 17.5));
            break;
        case ZunoGlyph::storage:
            // Three stacked drives with their lights.
            for (const double top : {3.5, 9.5, 15.5}) {
                // Outlines 5 high and 6 apart leave 1 unit between neighbouring edges, less than
                // the pen's width, so they merge into one band.
                painter.drawRoundedRect(QRectF(3.5, top, 17, 5), 1, 1);
                painter.drawPoint(QPointF(7, top + 2.5));
            }
            break;
        case ZunoGlyph::memory:
            // A chip with pins on every side.
            painter.drawRoundedRect(QRectF(6, 6, 12, 12), 1.5, 1.5);
            painter.drawRect(QRectF(9.5, 9.5, 5, 5));
            for (const double at : {9.0, 12.0, 15.0}) {
                // The same value is x for the top and bottom pins and y for the side ones, so
                // three passes give twelve pins, each ending on the body's outline at 6 or 18.
                drawGridLines(painter, {QLineF(at, 2.5, at, 6), QLineF(at, 18, at, 21.5),
                                        QLineF(2.5, at, 6, at), QLineF(18, at, 21.5, at)});
            }
            break;
        case ZunoGlyph::wifiOff:
            // The three arcs share the centre (12, 15), with radii 10, 6.5 and 3, and each covers
            // the top quarter, 45 to 135 degrees.
            painter.drawArc(QRectF(2, 5, 20, 20), 45 * 16, 90 * 16);
            painter.drawArc(QRectF(5.5, 8.5, 13, 13), 45 * 16, 90 * 16);
            painter.drawArc(QRectF(9, 12, 6, 6), 45 * 16, 90 * 16);
            painter.drawPoint(QPointF(12, 19));
            painter.drawLine(QPointF(3, 3), QPointF(21, 21));
            break;
        // Glyphs without a case above draw nothing.
        default:
            break;
    }
}

}  // namespace

namespace ZunoGlyphFamilies {

// Sets up the state that drawGridGlyph relies on. Width and height scale separately, so a box that
// is not square stretches the glyph.
void paintGridGlyph(QPainter& painter, ZunoGlyph glyph, const QRectF& box, const QColor& color) {
    // The move comes before the scaling so that the offset stays in the caller's units. The other
    // way round, a 48-unit box at x 100 would land at 200.
    painter.translate(box.topLeft());
    painter.scale(box.width() / kGlyphGridUnits, box.height() / kGlyphGridUnits);
    painter.setPen(QPen(color, kGlyphGridStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    drawGridGlyph(painter, glyph, color);
}

}  // namespace ZunoGlyphFamilies
