/*
 * Draws the interface's icons as vector shapes, so one description serves different sizes, colours
 * and pixel densities. Shapes are given as fractions of a target box, and pen widths follow the
 * box width. paint() picks the shape by glyph: it draws many itself, hands one group to
 * paintAttachmentGlyph and another to ZunoGlyphFamilies, and toIcon runs it on a transparent
 * pixmap. The painter is the shared state: helpers leave their pen and brush set on it, later
 * drawing calls may build on that, and paint() puts the caller's state back at the end.
 */
#include "shared/widgets/zuno_glyph.h"

#include "shared/widgets/zuno_glyph_families.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTransform>

#include <cmath>

namespace {

// Turns fractions into painter coordinates: in a 40 by 40 box at (10, 20), the fractions (0.5,
// 0.25) give (30, 30). Width scales x and height scales y, so a box that is not square stretches
// the shape. Nothing is clamped, so a fraction outside 0 to 1 lands outside the box.
QPointF at(const QRectF& box, double x, double y) {
    return {box.left() + box.width() * x, box.top() + box.height() * y};
}

// Draws separate lines with round caps, so two lines that share an end look joined although they
// form no path. `width` is a fraction of the box width: the default 0.1 gives a pen of 2.4 in a
// box of 24. The pen and the empty brush stay on the painter afterwards, so a caller that fills
// something next must set its own.
void strokeLines(QPainter& painter, const QRectF& box, const QColor& color,
                 std::initializer_list<QLineF> lines, double width = 0.1) {
    QPen pen(color, box.width() * width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const QLineF& line : lines) {
        const QLineF drawn(at(box, line.x1(), line.y1()), at(box, line.x2(), line.y2()));
        // A line of no length draws nothing, whatever its cap; the dot of an "i" or "!" is a point.
        if (drawn.p1() == drawn.p2()) {
            // The round cap makes the point a disc as wide as the pen, for example 0.09 * 24 =
            // 2.16 across.
            painter.drawPoint(drawn.p1());
        } else {
            painter.drawLine(drawn);
        }
    }
}

// The pen is centred on the ellipse, so with an inset of 0.1 and a pen of 0.08 the ring's outer
// edge lies 0.06 of the width inside the box and is not clipped.
void ringWith(QPainter& painter, const QRectF& box, const QColor& color) {
    painter.setPen(QPen(color, box.width() * 0.08));
    painter.setBrush(Qt::NoBrush);
    const double inset = box.width() * 0.1;
    painter.drawEllipse(box.adjusted(inset, inset, -inset, -inset));
}

// Only builds the pen; the caller has to set it. The width grows with the box, so a glyph keeps
// its proportions when enlarged: 0.07 gives 1.68 at 24 and 3.36 at 48.
QPen outlinePen(const QRectF& box, const QColor& color, double width = 0.07) {
    return QPen(color, box.width() * width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The open line through `points`, given as fractions of the box.
QPainterPath openPath(const QRectF& box, std::initializer_list<QPointF> points) {
    QPainterPath path;
    for (const QPointF& point : points) {
        // The path has no elements only before its first point, so that point starts the line and
        // the later ones extend it. An empty list gives an empty path.
        path.elementCount() == 0 ? path.moveTo(at(box, point.x(), point.y()))
                                 : path.lineTo(at(box, point.x(), point.y()));
    }
    return path;
}

// The closed outline through `corners`, given as fractions of the box.
QPainterPath closedPath(const QRectF& box, std::initializer_list<QPointF> corners) {
    QPainterPath path = openPath(box, corners);
    // Closing gives the first corner a proper join instead of two loose caps, so callers must not
    // repeat the first corner at the end of the list.
    path.closeSubpath();
    return path;
}

// Fills `plate` in `secondTone` when the glyph is drawn duotone, then leaves the pen for the outline.
void paintSecondTone(QPainter& painter, const QPainterPath& plate, const QColor& secondTone,
                     const QPen& outline) {
    // An invalid colour stands for a glyph of one tone, and the plate is then left out.
    if (secondTone.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(secondTone);
        painter.drawPath(plate);
    }
    // Set in both cases, so the caller can draw its outlines straight away. The plate has to be
    // filled before them, or it would cover the inner half of their stroke.
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
}

// A sheet of paper with its top right corner folded, the shape every file glyph starts from.
void paintSheet(QPainter& painter, const QRectF& box, const QColor& color) {
    painter.setPen(outlinePen(box, color));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(closedPath(box, {{0.22, 0.1}, {0.6, 0.1}, {0.8, 0.3}, {0.8, 0.9}, {0.22, 0.9}}));
    // These two lines meet the slanted cut from (0.6, 0.1) to (0.8, 0.3) and complete the folded
    // triangle. Their 0.07 matches the default width of outlinePen, so the fold is as thick as the
    // sheet's edge.
    strokeLines(painter, box, color, {QLineF(0.6, 0.1, 0.6, 0.3), QLineF(0.6, 0.3, 0.8, 0.3)}, 0.07);
}

// A picture frame with a mountain, as the image glyph draws it.
void paintPictureFrame(QPainter& painter, const QRectF& box, const QColor& color) {
    painter.setPen(outlinePen(box, color, 0.08));
    painter.setBrush(Qt::NoBrush);
    // The pen and the empty brush stay set after the frame, and the caller draws its next shape
    // with them.
    painter.drawRoundedRect(QRectF(at(box, 0.12, 0.18), at(box, 0.88, 0.82)), box.width() * 0.1,
                            box.width() * 0.1);
}

// A cloud outline over the lower two thirds of the box.
QPainterPath cloudPath(const QRectF& box) {
    // arcTo takes degrees, with 0 at three o'clock and negative sweeps running clockwise. It also
    // draws a straight line from the current point to the start of its arc, which bridges the
    // small gaps between the three bumps.
    QPainterPath cloud;
    cloud.moveTo(at(box, 0.26, 0.76));
    // The left bump starts at the bottom (270) and goes round the left side to the top (90).
    cloud.arcTo(QRectF(at(box, 0.08, 0.46), at(box, 0.38, 0.76)), 270, -180);
    cloud.arcTo(QRectF(at(box, 0.28, 0.24), at(box, 0.66, 0.62)), 160, -150);
    cloud.arcTo(QRectF(at(box, 0.58, 0.44), at(box, 0.92, 0.76)), 90, -180);
    // The right bump ends at the bottom, at (0.75, 0.76), so closing the path draws the flat base
    // back to (0.26, 0.76).
    cloud.closeSubpath();
    return cloud;
}

// Works on the painter that paint() has already saved, so it may leave the pen and brush changed.
// A glyph without a case here falls to the default and draws nothing, so a new one needs both a
// case here and a label in paint().
void paintAttachmentGlyph(QPainter& painter, ZunoGlyph glyph, const QRectF& box, const QColor& color) {
    switch (glyph) {
        case ZunoGlyph::file:
            paintSheet(painter, box, color);
            break;
        case ZunoGlyph::pdfDocument: {
            paintSheet(painter, box, color);
            // A filled band across the sheet, the mark of a printable document.
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            // The band starts at 0.12, left of the sheet's edge at 0.22, and ends at 0.7, short of
            // the right edge at 0.8. Being filled after the sheet, it covers the left outline
            // where it crosses it.
            painter.drawRoundedRect(QRectF(at(box, 0.12, 0.5), at(box, 0.7, 0.74)), box.width() * 0.04,
                                    box.width() * 0.04);
            strokeLines(painter, box, color, {QLineF(0.35, 0.82, 0.67, 0.82)}, 0.07);
            break;
        }
        case ZunoGlyph::tableChart:
            painter.setPen(outlinePen(box, color));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(at(box, 0.14, 0.16), at(box, 0.86, 0.84)), box.width() * 0.06,
                                    box.width() * 0.06);
            // The lines at 0.38 and 0.61 split the height from 0.16 to 0.84 into three nearly
            // equal rows, and the one at 0.4 makes the first column narrower than the second.
            strokeLines(painter, box, color,
                        {QLineF(0.14, 0.38, 0.86, 0.38), QLineF(0.14, 0.61, 0.86, 0.61),
                         QLineF(0.4, 0.16, 0.4, 0.84)},
                        0.07);
            break;
        case ZunoGlyph::slideShow: {
            painter.setPen(outlinePen(box, color));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(at(box, 0.12, 0.18), at(box, 0.88, 0.82)), box.width() * 0.06,
                                    box.width() * 0.06);
            QPainterPath play;
            play.moveTo(at(box, 0.42, 0.36));
            play.lineTo(at(box, 0.64, 0.5));
            play.lineTo(at(box, 0.42, 0.64));
            play.closeSubpath();
            // Without a pen the triangle keeps exactly the size of its corners. Their average x is
            // (0.42 + 0.64 + 0.42) / 3, about 0.49, so the symbol looks centred in the frame.
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawPath(play);
            break;
        }
        case ZunoGlyph::textSnippet:
            painter.setPen(outlinePen(box, color));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(at(box, 0.16, 0.14), at(box, 0.84, 0.86)), box.width() * 0.08,
                                    box.width() * 0.08);
            // The rows are 0.16 apart around the middle of the page, and the last one is shorter,
            // like the end of a paragraph.
            strokeLines(
                painter, box, color,
                {QLineF(0.3, 0.34, 0.7, 0.34), QLineF(0.3, 0.5, 0.7, 0.5), QLineF(0.3, 0.66, 0.56, 0.66)},
                0.07);
            break;
        // The top edge stops at 0.46 and the right edge at 0.54, which leaves the corner free for
        // the arrow running from (0.46, 0.54) to (0.84, 0.16). Its two head strokes start from
        // that same tip.
        case ZunoGlyph::openInNew:
            // A box open at its top right with an arrow leaving through the gap.
            strokeLines(painter, box, color,
                        {QLineF(0.46, 0.18, 0.18, 0.18), QLineF(0.18, 0.18, 0.18, 0.82),
                         QLineF(0.18, 0.82, 0.82, 0.82), QLineF(0.82, 0.82, 0.82, 0.54),
                         QLineF(0.46, 0.54, 0.84, 0.16), QLineF(0.6, 0.16, 0.84, 0.16),
                         QLineF(0.84, 0.16, 0.84, 0.4)},
                        0.09);
            break;
        case ZunoGlyph::cloudOff:
            painter.setPen(outlinePen(box, color));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(cloudPath(box));
            // Drawn after the cloud, so the slash crosses over its outline.
            strokeLines(painter, box, color, {QLineF(0.14, 0.14, 0.86, 0.9)}, 0.08);
            break;
        case ZunoGlyph::imageNotSupported:
            paintPictureFrame(painter, box, color);
            // Uses the pen of 0.08 and the empty brush that paintPictureFrame left on the painter;
            // setting a brush in between would fill the circle.
            painter.drawEllipse(QRectF(at(box, 0.34, 0.32), at(box, 0.66, 0.68)));
            strokeLines(painter, box, color, {QLineF(0.38, 0.64, 0.62, 0.36)}, 0.07);
            break;
        case ZunoGlyph::brokenImage: {
            // A frame torn along a zigzag, its two halves set slightly apart.
            painter.setPen(outlinePen(box, color, 0.08));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(closedPath(box, {{0.12, 0.56},
                                              {0.12, 0.16},
                                              {0.88, 0.16},
                                              {0.88, 0.4},
                                              {0.7, 0.52},
                                              {0.5, 0.38},
                                              {0.3, 0.52}}));
            // This upper edge follows the zigzag of the other half 0.14 to 0.16 lower. With pens
            // of 0.08 that leaves a clear strip of at least 0.06 between the halves, measured
            // vertically.
            painter.drawPath(closedPath(box, {{0.12, 0.72},
                                              {0.3, 0.66},
                                              {0.5, 0.54},
                                              {0.7, 0.68},
                                              {0.88, 0.56},
                                              {0.88, 0.84},
                                              {0.12, 0.84}}));
            break;
        }
        case ZunoGlyph::syncProblem: {
            // Two arrows chasing each other around an exclamation mark.
            painter.setPen(outlinePen(box, color, 0.08));
            painter.setBrush(Qt::NoBrush);
            const QRectF ring(at(box, 0.16, 0.16), at(box, 0.84, 0.84));
            // drawArc counts in sixteenths of a degree, unlike arcTo, hence the factor 16. The
            // arcs cover 20 to 160 and 200 to 340 degrees, which leaves gaps of 40 degrees on the
            // left and right for the arrow heads.
            painter.drawArc(ring, 20 * 16, 140 * 16);
            painter.drawArc(ring, 200 * 16, 140 * 16);
            // The first four lines are the two arrow heads, one in each gap. The last two are the
            // exclamation mark, whose dot is a line of no length that strokeLines turns into a
            // point.
            strokeLines(
                painter, box, color,
                {QLineF(0.18, 0.3, 0.2, 0.46), QLineF(0.2, 0.46, 0.36, 0.42), QLineF(0.82, 0.7, 0.8, 0.54),
                 QLineF(0.8, 0.54, 0.64, 0.58), QLineF(0.5, 0.36, 0.5, 0.54), QLineF(0.5, 0.66, 0.5, 0.66)},
                0.08);
            break;
        }
        case ZunoGlyph::errorOutline:
            ringWith(painter, box, color);
            // This is the mark of the info glyph turned upside down about the middle: the stem
            // runs from 0.3 to 0.53 here and from 0.47 to 0.7 there, and the dot moves from 0.31
            // to 0.69.
            strokeLines(painter, box, color, {QLineF(0.5, 0.3, 0.5, 0.53), QLineF(0.5, 0.69, 0.5, 0.69)},
                        0.09);
            break;
        // The tray's walls rise only to 0.62, while the arrow's tip goes down to 0.64, so the
        // arrow just enters the tray.
        case ZunoGlyph::save:
            // A tray with an arrow coming down into it.
            strokeLines(painter, box, color,
                        {QLineF(0.5, 0.14, 0.5, 0.62), QLineF(0.3, 0.44, 0.5, 0.64),
                         QLineF(0.7, 0.44, 0.5, 0.64), QLineF(0.16, 0.62, 0.16, 0.84),
                         QLineF(0.16, 0.84, 0.84, 0.84), QLineF(0.84, 0.84, 0.84, 0.62)},
                        0.09);
            break;
        case ZunoGlyph::copy:
            // Two overlapping sheets.
            painter.setPen(outlinePen(box, color, 0.08));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(at(box, 0.34, 0.3), at(box, 0.84, 0.88)), box.width() * 0.08,
                                    box.width() * 0.08);
            // Only the top and left edges of the rear sheet are drawn, since the front sheet would
            // hide the rest.
            strokeLines(painter, box, color, {QLineF(0.66, 0.12, 0.24, 0.12), QLineF(0.16, 0.2, 0.16, 0.7)},
                        0.08);
            // Joins those two edges with a quarter circle from its top point (0.24, 0.12) to its
            // left point (0.16, 0.2), exactly where the lines begin. It is drawn with the pen
            // strokeLines has just set, so both widths agree.
            painter.drawArc(QRectF(at(box, 0.16, 0.12), at(box, 0.32, 0.28)), 90 * 16, 90 * 16);
            break;
        default:
            break;
    }
}

}  // namespace

namespace ZunoGlyphs {

// Draws one glyph and leaves the painter as it was. The switch has no default, so a glyph without
// a case draws nothing, and a compiler that checks switches over enums can point it out.
void paint(QPainter& painter, ZunoGlyph glyph, const QRectF& box, const QColor& color,
           const QColor& secondTone) {
    // Cases change the pen, brush and sometimes the transform freely because of this save. A case
    // has to end with break, not return, or the matching restore() is skipped.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    switch (glyph) {
        case ZunoGlyph::none:
            break;
        case ZunoGlyph::close:
            strokeLines(painter, box, color,
                        {QLineF(0.25, 0.25, 0.75, 0.75), QLineF(0.75, 0.25, 0.25, 0.75)});
            break;
        case ZunoGlyph::closeFilled: {
            painter.setPen(Qt::NoPen);
            QColor plate = color;
            // Sets the opacity instead of multiplying it, so the plate is at 18 percent even when
            // `color` is itself translucent. The cross over it keeps the full `color`.
            plate.setAlphaF(0.18f);
            painter.setBrush(plate);
            painter.drawEllipse(box.adjusted(box.width() * 0.08, box.height() * 0.08, -box.width() * 0.08,
                                             -box.height() * 0.08));
            strokeLines(painter, box, color, {QLineF(0.35, 0.35, 0.65, 0.65), QLineF(0.65, 0.35, 0.35, 0.65)},
                        0.08);
            break;
        }
        case ZunoGlyph::success:
            ringWith(painter, box, color);
            // The two strokes share the point (0.45, 0.65), where their round caps form the tick's
            // corner.
            strokeLines(painter, box, color, {QLineF(0.32, 0.52, 0.45, 0.65), QLineF(0.45, 0.65, 0.69, 0.38)},
                        0.08);
            break;
        case ZunoGlyph::info:
            ringWith(painter, box, color);
            strokeLines(painter, box, color, {QLineF(0.5, 0.47, 0.5, 0.7), QLineF(0.5, 0.31, 0.5, 0.31)},
                        0.09);
            break;
        case ZunoGlyph::error: {
            QPainterPath triangle;
            triangle.moveTo(at(box, 0.5, 0.12));
            triangle.lineTo(at(box, 0.92, 0.86));
            triangle.lineTo(at(box, 0.08, 0.86));
            triangle.closeSubpath();
            painter.setPen(QPen(color, box.width() * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(triangle);
            // The mark starts at 0.4, lower than in the ringed glyphs, because the triangle is
            // narrow at the top. At that height it is about 0.32 wide, enough for a stroke of
            // 0.09.
            strokeLines(painter, box, color, {QLineF(0.5, 0.4, 0.5, 0.6), QLineF(0.5, 0.73, 0.5, 0.73)},
                        0.09);
            break;
        }
        case ZunoGlyph::search:
            painter.setPen(QPen(color, box.width() * 0.1));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QRectF(at(box, 0.15, 0.15), at(box, 0.65, 0.65)));
            // The lens has its centre at 0.4 and a radius of 0.25, so with half its pen it reaches
            // 0.3 outwards. The handle starts 0.31 from that centre along the diagonal, and its
            // round cap of 0.05 reaches back into the lens ring, so no gap shows.
            strokeLines(painter, box, color, {QLineF(0.62, 0.62, 0.85, 0.85)});
            break;
        case ZunoGlyph::arrowDown:
            strokeLines(painter, box, color, {QLineF(0.2, 0.38, 0.5, 0.66), QLineF(0.5, 0.66, 0.8, 0.38)},
                        0.12);
            break;
        // The heights are those of arrowDown mirrored about the middle (0.38 becomes 0.62 and 0.66
        // becomes 0.34), so switching between the two does not shift the arrow.
        case ZunoGlyph::arrowUp:
            strokeLines(painter, box, color, {QLineF(0.2, 0.62, 0.5, 0.34), QLineF(0.5, 0.34, 0.8, 0.62)},
                        0.12);
            break;
        case ZunoGlyph::back:
            // With a valid second tone the arrow gets a disc that touches the edges of the box. It
            // comes first so that the arrow lies on top.
            if (secondTone.isValid()) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(secondTone);
                painter.drawEllipse(box);
            }
            strokeLines(painter, box, color, {QLineF(0.58, 0.28, 0.36, 0.5), QLineF(0.36, 0.5, 0.58, 0.72)},
                        0.11);
            break;
        case ZunoGlyph::image: {
            painter.setPen(QPen(color, box.width() * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(at(box, 0.12, 0.18), at(box, 0.88, 0.82)), box.width() * 0.1,
                                    box.width() * 0.1);
            QPainterPath hills;
            hills.moveTo(at(box, 0.18, 0.74));
            hills.lineTo(at(box, 0.42, 0.48));
            hills.lineTo(at(box, 0.58, 0.64));
            hills.lineTo(at(box, 0.68, 0.54));
            hills.lineTo(at(box, 0.82, 0.74));
            painter.drawPath(hills);
            // The brush is set only after the hills are drawn, because filling an open path closes
            // it and would turn the line into a solid shape.
            painter.setBrush(color);
            // The pen is still active, so the sun's visible radius is 0.05 plus half of 0.08, that
            // is 0.09 of the width.
            painter.drawEllipse(at(box, 0.68, 0.34), box.width() * 0.05, box.width() * 0.05);
            break;
        }
        case ZunoGlyph::inbox: {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            // The slot is cut out of the tray instead of being painted over it, so whatever lies
            // behind the glyph shows through and no background colour is needed.
            QPainterPath tray;
            tray.addRoundedRect(QRectF(at(box, 0.12, 0.12), at(box, 0.88, 0.88)), box.width() * 0.08,
                                box.width() * 0.08);
            QPainterPath slot;
            slot.moveTo(at(box, 0.2, 0.2));
            slot.lineTo(at(box, 0.8, 0.2));
            slot.lineTo(at(box, 0.8, 0.58));
            slot.lineTo(at(box, 0.64, 0.58));
            // The two curves mirror each other about x = 0.5 and form the dip of the tray. At its
            // lowest, 0.72, a rim of 0.16 remains down to the tray's edge at 0.88.
            slot.cubicTo(at(box, 0.62, 0.68), at(box, 0.56, 0.72), at(box, 0.5, 0.72));
            slot.cubicTo(at(box, 0.44, 0.72), at(box, 0.38, 0.68), at(box, 0.36, 0.58));
            slot.lineTo(at(box, 0.2, 0.58));
            slot.closeSubpath();
            painter.drawPath(tray.subtracted(slot));
            break;
        }
        case ZunoGlyph::home: {
            QPainterPath house;
            house.moveTo(at(box, 0.5, 0.15));
            house.lineTo(at(box, 0.88, 0.48));
            // The roof ends at 0.88 and the outline steps back to the wall at 0.78, which gives
            // eaves of 0.1; the left side mirrors this.
            house.lineTo(at(box, 0.78, 0.48));
            house.lineTo(at(box, 0.78, 0.85));
            house.lineTo(at(box, 0.22, 0.85));
            house.lineTo(at(box, 0.22, 0.48));
            house.lineTo(at(box, 0.12, 0.48));
            house.closeSubpath();
            painter.setPen(QPen(color, box.width() * 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(house);
            break;
        }
        case ZunoGlyph::link: {
            // Two rounded links at a slant, overlapping in the middle.
            painter.setPen(QPen(color, box.width() * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.save();
            // With the origin at the centre, the rotation turns the links about the middle of the
            // box, and they can be placed symmetrically around zero.
            painter.translate(box.center());
            painter.rotate(-45);
            const double linkLength = box.width() * 0.44;
            const double linkHeight = box.width() * 0.24;
            // In a box 100 wide a link is 44 long and 24 high. The first spans -39.6 to 4.4 and
            // the second -4.4 to 39.6, so they overlap by 8.8. A corner radius of half the height
            // rounds their ends fully.
            painter.drawRoundedRect(QRectF(-linkLength * 0.9, -linkHeight / 2, linkLength, linkHeight),
                                    linkHeight / 2, linkHeight / 2);
            painter.drawRoundedRect(QRectF(-linkLength * 0.1, -linkHeight / 2, linkLength, linkHeight),
                                    linkHeight / 2, linkHeight / 2);
            painter.restore();
            break;
        }
        case ZunoGlyph::document:
            paintSheet(painter, box, color);
            // The text lines start at 0.5, well below the fold, which ends at 0.3.
            strokeLines(painter, box, color,
                        {QLineF(0.35, 0.5, 0.67, 0.5), QLineF(0.35, 0.64, 0.67, 0.64),
                         QLineF(0.35, 0.78, 0.55, 0.78)},
                        0.07);
            break;
        // Both letters stand on the same base at 0.8; only their tops differ, 0.22 against 0.48.
        case ZunoGlyph::textFields:
            // A "T" beside a smaller one.
            strokeLines(painter, box, color,
                        {QLineF(0.12, 0.22, 0.56, 0.22), QLineF(0.34, 0.22, 0.34, 0.8),
                         QLineF(0.56, 0.48, 0.88, 0.48), QLineF(0.72, 0.48, 0.72, 0.8)},
                        0.09);
            break;
        case ZunoGlyph::attachment: {
            // A paper clip standing at a slant.
            painter.save();
            // Qt applies these calls to a point in reverse order: it moves the centre to the
            // origin, turns by 40 degrees clockwise and moves back. The clip can therefore be
            // described upright with the usual fractions.
            painter.translate(box.center());
            painter.rotate(40);
            painter.translate(-box.center());
            QPainterPath clip;
            clip.moveTo(at(box, 0.6, 0.32));
            clip.lineTo(at(box, 0.6, 0.7));
            // Each arc begins where the line before it ends, here at (0.6, 0.7), so arcTo adds no
            // extra segment. The sweep of -180 passes below to (0.4, 0.7); the next arc passes
            // above, from (0.4, 0.22) to (0.72, 0.22).
            clip.arcTo(QRectF(at(box, 0.4, 0.6), at(box, 0.6, 0.8)), 0, -180);
            clip.lineTo(at(box, 0.4, 0.22));
            clip.arcTo(QRectF(at(box, 0.4, 0.08), at(box, 0.72, 0.36)), 180, -180);
            clip.lineTo(at(box, 0.72, 0.72));
            painter.setPen(QPen(color, box.width() * 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(clip);
            painter.restore();
            break;
        }
        // The bars are centred on the middle height, 0.16 apart, with lengths of 0.16, 0.44, 0.72,
        // 0.44 and 0.16.
        case ZunoGlyph::audio:
            // Level bars of a sound wave.
            strokeLines(
                painter, box, color,
                {QLineF(0.18, 0.42, 0.18, 0.58), QLineF(0.34, 0.28, 0.34, 0.72), QLineF(0.5, 0.14, 0.5, 0.86),
                 QLineF(0.66, 0.28, 0.66, 0.72), QLineF(0.82, 0.42, 0.82, 0.58)},
                0.1);
            break;
        case ZunoGlyph::video: {
            // A camera body with its lens cone.
            painter.setPen(QPen(color, box.width() * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(at(box, 0.1, 0.28), at(box, 0.64, 0.72)), box.width() * 0.08,
                                    box.width() * 0.08);
            QPainterPath cone;
            cone.moveTo(at(box, 0.64, 0.44));
            cone.lineTo(at(box, 0.9, 0.3));
            cone.lineTo(at(box, 0.9, 0.7));
            cone.lineTo(at(box, 0.64, 0.56));
            // The cone stays open on the left, where the body's edge at 0.64 already closes it.
            painter.drawPath(cone);
            break;
        }
        case ZunoGlyph::star: {
            // A filled five-pointed star.
            QPainterPath star;
            // Ten corners 36 degrees apart alternate between the outer radius 0.46 and the inner
            // 0.2, starting straight up. Corner 0 is at (0.5, 0.07) and corner 1 at about (0.62,
            // 0.37).
            for (int point = 0; point < 10; ++point) {
                const double radius = point % 2 == 0 ? 0.46 : 0.2;
                const double angle = -M_PI / 2 + point * M_PI / 5;
                // The centre is at 0.53 rather than 0.5 because the lower points reach down only
                // 0.46 * cos(36°), about 0.37. The star then spans 0.07 to 0.90 and looks centred.
                const QPointF corner =
                    at(box, 0.5 + radius * std::cos(angle), 0.53 + radius * std::sin(angle));
                point == 0 ? star.moveTo(corner) : star.lineTo(corner);
            }
            star.closeSubpath();
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawPath(star);
            break;
        }
        case ZunoGlyph::globe: {
            // A circle with a meridian and two parallels.
            painter.setPen(QPen(color, box.width() * 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            const QRectF ball(at(box, 0.12, 0.12), at(box, 0.88, 0.88));
            painter.drawEllipse(ball);
            // This narrower ellipse shares its top and bottom, 0.12 and 0.88, with the ball, so
            // the meridian meets the circle at the poles.
            painter.drawEllipse(QRectF(at(box, 0.33, 0.12), at(box, 0.67, 0.88)));
            strokeLines(painter, box, color, {QLineF(0.12, 0.5, 0.88, 0.5)}, 0.07);
            break;
        }
        // A knob is a short upright stroke centred on its track, for example from 0.15 to 0.35
        // across the track at 0.25.
        case ZunoGlyph::tune:
            // Three slider tracks with their knobs at different places.
            strokeLines(painter, box, color,
                        {QLineF(0.14, 0.25, 0.86, 0.25), QLineF(0.14, 0.5, 0.86, 0.5),
                         QLineF(0.14, 0.75, 0.86, 0.75), QLineF(0.35, 0.15, 0.35, 0.35),
                         QLineF(0.65, 0.4, 0.65, 0.6), QLineF(0.45, 0.65, 0.45, 0.85)},
                        0.08);
            break;
        case ZunoGlyph::sparkle: {
            // A large four-pointed star with a small one beside it.
            const auto sparkAt = [&](double cx, double cy, double radius) {
                QPainterPath spark;
                spark.moveTo(at(box, cx, cy - radius));
                // The spark's centre is the control point of all four curves, which pulls the
                // sides inwards and leaves thin tips. For a radius of 0.34 the middle of a side
                // lies only 0.085 from the centre in x and in y.
                spark.quadTo(at(box, cx, cy), at(box, cx + radius, cy));
                spark.quadTo(at(box, cx, cy), at(box, cx, cy + radius));
                spark.quadTo(at(box, cx, cy), at(box, cx - radius, cy));
                spark.quadTo(at(box, cx, cy), at(box, cx, cy - radius));
                return spark;
            };
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawPath(sparkAt(0.42, 0.55, 0.34));
            painter.drawPath(sparkAt(0.76, 0.24, 0.16));
            break;
        }
        case ZunoGlyph::eraser: {
            // An eraser at a slant over a base line.
            painter.save();
            painter.translate(box.center());
            // A negative angle turns counter-clockwise on screen, so the right end of the eraser
            // rises.
            painter.rotate(-40);
            painter.translate(-box.center());
            painter.setPen(QPen(color, box.width() * 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(at(box, 0.2, 0.34), at(box, 0.8, 0.62)), box.width() * 0.05,
                                    box.width() * 0.05);
            strokeLines(painter, box, color, {QLineF(0.44, 0.34, 0.44, 0.62)}, 0.07);
            // The tilt has to end here, or the base line below would be slanted as well.
            painter.restore();
            strokeLines(painter, box, color, {QLineF(0.3, 0.88, 0.86, 0.88)}, 0.07);
            break;
        }
        // The second corner is the first one turned by half a circle about the middle: (0.16, 0.4)
        // becomes (0.84, 0.6). A change to one has to be repeated in the other.
        case ZunoGlyph::expand:
            // Two corners pointing outwards.
            strokeLines(painter, box, color,
                        {QLineF(0.16, 0.4, 0.16, 0.16), QLineF(0.16, 0.16, 0.4, 0.16),
                         QLineF(0.16, 0.16, 0.42, 0.42), QLineF(0.84, 0.6, 0.84, 0.84),
                         QLineF(0.84, 0.84, 0.6, 0.84), QLineF(0.84, 0.84, 0.58, 0.58)},
                        0.08);
            break;
        // Compared with expand, the corners move inwards from 0.16 to 0.42 and their tails run
        // outwards to 0.14, which reverses the direction of the arrows.
        case ZunoGlyph::collapse:
            // Two corners pointing inwards.
            strokeLines(painter, box, color,
                        {QLineF(0.42, 0.18, 0.42, 0.42), QLineF(0.42, 0.42, 0.18, 0.42),
                         QLineF(0.42, 0.42, 0.14, 0.14), QLineF(0.58, 0.82, 0.58, 0.58),
                         QLineF(0.58, 0.58, 0.82, 0.58), QLineF(0.58, 0.58, 0.86, 0.86)},
                        0.08);
            break;
        case ZunoGlyph::appWindow:
            // A window frame with its title bar.
            painter.setPen(QPen(color, box.width() * 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(at(box, 0.1, 0.18), at(box, 0.9, 0.82)), box.width() * 0.08,
                                    box.width() * 0.08);
            // The two lines of no length become dots at 0.27, halfway between the frame's top at
            // 0.18 and the title bar's lower edge at 0.36.
            strokeLines(
                painter, box, color,
                {QLineF(0.1, 0.36, 0.9, 0.36), QLineF(0.2, 0.27, 0.2, 0.27), QLineF(0.3, 0.27, 0.3, 0.27)},
                0.07);
            break;
        case ZunoGlyph::plus:
            strokeLines(painter, box, color, {QLineF(0.5, 0.2, 0.5, 0.8), QLineF(0.2, 0.5, 0.8, 0.5)}, 0.1);
            break;
        case ZunoGlyph::bookmark: {
            QPainterPath ribbon;
            ribbon.moveTo(at(box, 0.26, 0.12));
            ribbon.lineTo(at(box, 0.74, 0.12));
            ribbon.lineTo(at(box, 0.74, 0.88));
            // The notch rises 0.2 above the two tips of the ribbon.
            ribbon.lineTo(at(box, 0.5, 0.68));
            ribbon.lineTo(at(box, 0.26, 0.88));
            ribbon.closeSubpath();
            painter.setPen(QPen(color, box.width() * 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(ribbon);
            break;
        }
        // Each guard crosses its blade at a right angle at the guard's own middle: the one from
        // (0.62, 0.82) to (0.82, 0.62) meets the blade at (0.72, 0.72). The 0.06 of blade beyond
        // it in x and y reads as the grip.
        case ZunoGlyph::swords:
            // Two crossed blades with their guards.
            strokeLines(painter, box, color,
                        {QLineF(0.16, 0.16, 0.78, 0.78), QLineF(0.84, 0.16, 0.22, 0.78),
                         QLineF(0.62, 0.82, 0.82, 0.62), QLineF(0.18, 0.62, 0.38, 0.82)},
                        0.08);
            break;
        // The panes are 0.12 apart, and half a pen of 0.07 on either side leaves 0.05 of that
        // clear.
        case ZunoGlyph::columns:
            // Two panes side by side.
            painter.setPen(QPen(color, box.width() * 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(at(box, 0.1, 0.18), at(box, 0.44, 0.82)), box.width() * 0.06,
                                    box.width() * 0.06);
            painter.drawRoundedRect(QRectF(at(box, 0.56, 0.18), at(box, 0.9, 0.82)), box.width() * 0.06,
                                    box.width() * 0.06);
            break;
        case ZunoGlyph::verified: {
            // A twelve-lobed seal with a tick cut out of it.
            QPainterPath seal;
            const QPointF centre = box.center();
            constexpr int kPoints = 24;
            // The loop includes kPoints itself, so the last point falls on the first again and
            // closes the outline without closeSubpath(). The steps are 15 degrees, with even
            // points at 0.46 and odd ones at 0.38, which gives the twelve lobes.
            for (int index = 0; index <= kPoints; ++index) {
                const double angle = 2 * M_PI * index / kPoints - M_PI / 2;
                // Both axes use the box width, so the seal stays round even in a box that is not
                // square.
                const double radius = (index % 2 == 0 ? 0.46 : 0.38) * box.width();
                const QPointF point(centre.x() + std::cos(angle) * radius,
                                    centre.y() + std::sin(angle) * radius);
                if (index == 0) {
                    seal.moveTo(point);
                } else {
                    seal.lineTo(point);
                }
            }
            QPainterPath tick;
            tick.moveTo(at(box, 0.32, 0.5));
            tick.lineTo(at(box, 0.45, 0.63));
            tick.lineTo(at(box, 0.69, 0.38));
            // Subtraction works on areas, and the tick is only a line. The stroker turns it into a
            // band 0.09 wide with round ends; subtracting the bare path would cut out the triangle
            // between its points.
            QPainterPathStroker stroker;
            stroker.setWidth(box.width() * 0.09);
            stroker.setCapStyle(Qt::RoundCap);
            stroker.setJoinStyle(Qt::RoundJoin);
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawPath(seal.simplified().subtracted(stroker.createStroke(tick)));
            break;
        }
        // The brackets mirror each other about x = 0.5, and the slash leans evenly about the
        // middle, from 0.58 at the top to 0.42 at the bottom.
        case ZunoGlyph::code:
            // Angle brackets around a slash.
            strokeLines(
                painter, box, color,
                {QLineF(0.3, 0.28, 0.1, 0.5), QLineF(0.1, 0.5, 0.3, 0.72), QLineF(0.7, 0.28, 0.9, 0.5),
                 QLineF(0.9, 0.5, 0.7, 0.72), QLineF(0.58, 0.2, 0.42, 0.8)},
                0.08);
            break;
        // Unlike back, this arrow ignores the second tone and has no disc.
        case ZunoGlyph::forward:
            strokeLines(painter, box, color, {QLineF(0.4, 0.24, 0.66, 0.5), QLineF(0.66, 0.5, 0.4, 0.76)},
                        0.1);
            break;
        case ZunoGlyph::edit: {
            // A pencil at a slant, its tip at the lower left.
            QPainterPath pencil;
            pencil.moveTo(at(box, 0.16, 0.84));
            pencil.lineTo(at(box, 0.2, 0.66));
            pencil.lineTo(at(box, 0.66, 0.2));
            pencil.lineTo(at(box, 0.8, 0.34));
            pencil.lineTo(at(box, 0.34, 0.8));
            pencil.closeSubpath();
            painter.setPen(QPen(color, box.width() * 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(pencil);
            // Runs parallel to the pencil's blunt end, which goes from (0.66, 0.2) to (0.8, 0.34),
            // and 0.08 inwards in both directions, marking off the eraser.
            strokeLines(painter, box, color, {QLineF(0.58, 0.28, 0.72, 0.42)}, 0.07);
            break;
        }
        case ZunoGlyph::person: {
            // A head above the outline of the shoulders.
            QPainterPath head;
            head.addEllipse(at(box, 0.5, 0.28), box.width() * 0.18, box.width() * 0.18);
            QPainterPath shoulders;
            shoulders.moveTo(at(box, 0.14, 0.9));
            // The curve does not reach its control points: its top is at 0.25 * 0.9 + 0.75 * 0.62
            // = 0.69. That keeps the shoulders clear of the head, which ends at 0.46.
            shoulders.cubicTo(at(box, 0.14, 0.62), at(box, 0.86, 0.62), at(box, 0.86, 0.9));
            shoulders.closeSubpath();
            // Fills head and shoulders as one plate and leaves the outline pen set for the two
            // drawPath calls that follow.
            paintSecondTone(painter, head.united(shoulders), secondTone, outlinePen(box, color, 0.08));
            painter.drawPath(head);
            painter.drawPath(shoulders);
            break;
        }
        case ZunoGlyph::settings: {
            // A cog: eight teeth around a ring.
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            QPainterPath cog;
            cog.addEllipse(box.center(), box.width() * 0.3, box.width() * 0.3);
            for (int tooth = 0; tooth < 8; ++tooth) {
                QTransform turn;
                // The transform turns a point first and moves it to the centre afterwards, so a
                // tooth can be described once, pointing up from the origin between 0.26 and 0.42.
                // Tooth 2, turned by 90 degrees, points to the right.
                turn.translate(box.center().x(), box.center().y());
                turn.rotate(tooth * 45.0);
                QPainterPath toothPath;
                toothPath.addRect(
                    QRectF(-box.width() * 0.07, -box.width() * 0.42, box.width() * 0.14, box.width() * 0.16));
                cog.addPath(turn.map(toothPath));
            }
            // The hole is removed from the shape, not painted over, so the background shows
            // through the middle of the cog.
            QPainterPath hole;
            hole.addEllipse(box.center(), box.width() * 0.13, box.width() * 0.13);
            painter.drawPath(cog.simplified().subtracted(hole));
            break;
        }
        case ZunoGlyph::deleteOutline: {
            // A bin with its lid and handle.
            QPainterPath bin;
            // The bin is left open at the top because the lid line at 0.3 closes it. That line
            // runs from 0.18 to 0.82 and overhangs the walls by 0.08 on both sides.
            bin.moveTo(at(box, 0.26, 0.3));
            bin.lineTo(at(box, 0.3, 0.86));
            bin.lineTo(at(box, 0.7, 0.86));
            bin.lineTo(at(box, 0.74, 0.3));
            painter.setPen(QPen(color, box.width() * 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(bin);
            strokeLines(painter, box, color,
                        {QLineF(0.18, 0.3, 0.82, 0.3), QLineF(0.4, 0.3, 0.42, 0.16),
                         QLineF(0.42, 0.16, 0.58, 0.16), QLineF(0.58, 0.16, 0.6, 0.3),
                         QLineF(0.43, 0.44, 0.44, 0.74), QLineF(0.57, 0.44, 0.56, 0.74)},
                        0.07);
            break;
        }
        // These labels have to match the cases of paintAttachmentGlyph. The second tone is not
        // passed on, so this group is drawn in one colour only.
        case ZunoGlyph::file:
        case ZunoGlyph::pdfDocument:
        case ZunoGlyph::tableChart:
        case ZunoGlyph::slideShow:
        case ZunoGlyph::textSnippet:
        case ZunoGlyph::openInNew:
        case ZunoGlyph::cloudOff:
        case ZunoGlyph::imageNotSupported:
        case ZunoGlyph::brokenImage:
        case ZunoGlyph::syncProblem:
        case ZunoGlyph::errorOutline:
        case ZunoGlyph::save:
        case ZunoGlyph::copy:
            paintAttachmentGlyph(painter, glyph, box, color);
            break;
        case ZunoGlyph::markdown:
            // The Markdown mark: a framed "M" beside a down arrow.
            painter.setPen(outlinePen(box, color, 0.09));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(at(box, 0.05, 0.2), at(box, 0.95, 0.8)), box.width() * 0.1,
                                    box.width() * 0.1);
            // The "M" is one path, so its corners get round joins; it uses the frame's pen of
            // 0.09.
            painter.drawPath(
                openPath(box, {{0.2, 0.65}, {0.2, 0.35}, {0.33, 0.5}, {0.46, 0.35}, {0.46, 0.65}}));
            painter.drawPath(openPath(box, {{0.58, 0.52}, {0.68, 0.64}, {0.78, 0.52}}));
            // The shaft stops at 0.63, just short of the head's tip at 0.64, and has the same
            // width as the head, so the two merge.
            strokeLines(painter, box, color, {QLineF(0.68, 0.35, 0.68, 0.63)}, 0.09);
            break;
        case ZunoGlyph::buildingBlock:
            // Three blocks and a plus in the place of the fourth.
            painter.setPen(outlinePen(box, color, 0.09));
            painter.setBrush(Qt::NoBrush);
            // The blocks are 0.35 wide and begin at 0.1 or 0.55. The free fourth place would span
            // 0.55 to 0.9, and the plus is centred there at about 0.72.
            for (const QPointF& corner : {QPointF(0.1, 0.1), QPointF(0.55, 0.1), QPointF(0.1, 0.55)}) {
                painter.drawRoundedRect(
                    QRectF(at(box, corner.x(), corner.y()), at(box, corner.x() + 0.35, corner.y() + 0.35)),
                    box.width() * 0.094, box.width() * 0.094);
            }
            strokeLines(painter, box, color, {QLineF(0.72, 0.58, 0.72, 0.88), QLineF(0.57, 0.73, 0.87, 0.73)},
                        0.09);
            break;
        case ZunoGlyph::house: {
            // A house with its door.
            const QPainterPath house =
                closedPath(box, {{0.5, 0.12}, {0.88, 0.44}, {0.88, 0.88}, {0.12, 0.88}, {0.12, 0.44}});
            paintSecondTone(painter, house, secondTone, outlinePen(box, color, 0.085));
            painter.drawPath(house);
            // The door is open at the bottom, and its feet stand on the house's base line at 0.88,
            // which closes it.
            painter.drawPath(openPath(box, {{0.4, 0.88}, {0.4, 0.64}, {0.6, 0.64}, {0.6, 0.88}}));
            break;
        }
        case ZunoGlyph::chatHistory: {
            // A speech bubble with two lines of text.
            QPainterPath bubble;
            bubble.addRoundedRect(QRectF(at(box, 0.1, 0.14), at(box, 0.9, 0.72)), box.width() * 0.14,
                                  box.width() * 0.14);
            paintSecondTone(painter, bubble, secondTone, outlinePen(box, color, 0.085));
            painter.drawPath(bubble);
            // The tail is not part of the plate, so it stays unfilled in two tones, and the
            // bubble's lower edge at 0.72 closes it.
            painter.drawPath(openPath(box, {{0.3, 0.72}, {0.22, 0.9}, {0.46, 0.72}}));
            strokeLines(painter, box, color, {QLineF(0.3, 0.36, 0.7, 0.36), QLineF(0.3, 0.52, 0.56, 0.52)},
                        0.085);
            break;
        }
        case ZunoGlyph::explore: {
            // A compass: a ring around a needle.
            QPainterPath ring;
            ring.addEllipse(QRectF(at(box, 0.1, 0.1), at(box, 0.9, 0.9)));
            paintSecondTone(painter, ring, secondTone, outlinePen(box, color, 0.085));
            painter.drawPath(ring);
            // The needle's long tips are 0.16 from the centre in x and y, its short ones 0.06,
            // which makes a slim diamond pointing to the upper right and lower left. It uses the
            // pen paintSecondTone left set.
            painter.drawPath(closedPath(box, {{0.66, 0.34}, {0.56, 0.56}, {0.34, 0.66}, {0.44, 0.44}}));
            break;
        }
        case ZunoGlyph::menu:
            for (const double y : {0.26, 0.5, 0.74}) {
                strokeLines(painter, box, color, {QLineF(0.14, y, 0.86, y)}, 0.085);
            }
            break;
        // These glyphs are drawn elsewhere but still between the save and restore of this
        // function. They receive no second tone either, so passing one to paint() has no effect on
        // them.
        case ZunoGlyph::science:
        case ZunoGlyph::eye:
        case ZunoGlyph::skipNext:
        case ZunoGlyph::stop:
        case ZunoGlyph::check:
        case ZunoGlyph::timeline:
        case ZunoGlyph::category:
        case ZunoGlyph::analytics:
        case ZunoGlyph::circle:
        case ZunoGlyph::webhook:
        case ZunoGlyph::playCircle:
        case ZunoGlyph::insights:
        case ZunoGlyph::psychology:
        case ZunoGlyph::loop:
        case ZunoGlyph::layers:
        case ZunoGlyph::numberedList:
        case ZunoGlyph::lock:
        case ZunoGlyph::lockOpen:
        case ZunoGlyph::shield:
        case ZunoGlyph::filter:
        case ZunoGlyph::calendar:
        case ZunoGlyph::sort:
        case ZunoGlyph::clearAll:
        case ZunoGlyph::share:
        case ZunoGlyph::play:
        case ZunoGlyph::microphone:
        case ZunoGlyph::microphoneFilled:
        case ZunoGlyph::microphoneOff:
        case ZunoGlyph::hourglass:
        case ZunoGlyph::refresh:
        case ZunoGlyph::chat:
        case ZunoGlyph::history:
        case ZunoGlyph::schedule:
        case ZunoGlyph::warning:
        case ZunoGlyph::storage:
        case ZunoGlyph::memory:
        case ZunoGlyph::wifiOff:
            ZunoGlyphFamilies::paintGridGlyph(painter, glyph, box, color);
            break;
    }
    painter.restore();
}

// Renders the glyph once at a fixed size and colour, so a new colour or pixel ratio needs a new
// icon. A size of zero gives a null pixmap, on which no painter can start, and the icon comes out
// empty.
QIcon toIcon(ZunoGlyph glyph, int size, const QColor& color, double devicePixelRatio) {
    // The pixmap holds device pixels: a size of 24 at a ratio of 2 gives 48 by 48. Setting the
    // ratio on it lets the painter go on counting from 0 to 24, so the glyph is sharper, not
    // larger.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap has undefined contents, so it has to be cleared before the glyph is drawn over
    // it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(painter, glyph, QRectF(0, 0, size, size), color);
    // Painting ends before the icon takes the pixmap, so the icon never shares one that is still
    // being drawn on.
    painter.end();
    return QIcon(pixmap);
}

}  // namespace ZunoGlyphs
