/*
 * Draws the line pictures of the chat actions from paths, lines and rounded boxes. Positions are
 * fractions of the target box, turned into painter coordinates by two small helpers, so a picture
 * keeps its layout at another size. The one entry point sets up the pen, picks the drawing by enum
 * value and hands the painter back as it got it.
 */
#include "features/home/chat/chat_action_glyph.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// (0, 0) is the top left corner of the box and (1, 1) the bottom right: in a 16 by 16 box at (10,
// 20), the fractions (0.5, 0.25) give the point (18, 24).
QPointF glyphPoint(const QRectF& box, double x, double y) {
    return {box.left() + box.width() * x, box.top() + box.height() * y};
}

QRectF glyphRect(const QRectF& box, double x, double y, double w, double h) {
    return {glyphPoint(box, x, y), QSizeF(box.width() * w, box.height() * h)};
}

}  // namespace

void paintChatActionGlyph(QPainter& painter, ChatActionGlyph glyph, const QRectF& box, const QColor& color) {
    // Pen, brush and render hint change below; without save() and restore() they would leak into
    // the caller's later drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The line grows with the box: 16 wide gives a stroke of 1.44.
    const double stroke = box.width() * 0.09;
    painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (glyph) {
        case ChatActionGlyph::copyMarkdown: {
            // The Markdown mark: a framed "M" with a down arrow.
            painter.drawRoundedRect(glyphRect(box, 0.05, 0.2, 0.9, 0.6), box.width() * 0.1,
                                    box.width() * 0.1);
            QPainterPath m;
            m.moveTo(glyphPoint(box, 0.2, 0.65));
            m.lineTo(glyphPoint(box, 0.2, 0.35));
            m.lineTo(glyphPoint(box, 0.33, 0.5));
            m.lineTo(glyphPoint(box, 0.46, 0.35));
            m.lineTo(glyphPoint(box, 0.46, 0.65));
            painter.drawPath(m);
            painter.drawLine(glyphPoint(box, 0.68, 0.35), glyphPoint(box, 0.68, 0.63));
            QPainterPath arrow;
            arrow.moveTo(glyphPoint(box, 0.58, 0.52));
            arrow.lineTo(glyphPoint(box, 0.68, 0.64));
            arrow.lineTo(glyphPoint(box, 0.78, 0.52));
            painter.drawPath(arrow);
            break;
        }
        case ChatActionGlyph::copyText:
            painter.drawRoundedRect(glyphRect(box, 0.3, 0.3, 0.55, 0.6), box.width() * 0.08,
                                    box.width() * 0.08);
            // Of the sheet behind, just the left and top edges are drawn, as if the front one
            // covered the rest.
            painter.drawLine(glyphPoint(box, 0.15, 0.7), glyphPoint(box, 0.15, 0.18));
            painter.drawLine(glyphPoint(box, 0.15, 0.12), glyphPoint(box, 0.62, 0.12));
            break;
        case ChatActionGlyph::saveMessage: {
            QPainterPath bookmark;
            bookmark.moveTo(glyphPoint(box, 0.25, 0.1));
            bookmark.lineTo(glyphPoint(box, 0.75, 0.1));
            bookmark.lineTo(glyphPoint(box, 0.75, 0.9));
            bookmark.lineTo(glyphPoint(box, 0.5, 0.7));
            bookmark.lineTo(glyphPoint(box, 0.25, 0.9));
            bookmark.closeSubpath();
            painter.drawPath(bookmark);
            break;
        }
        case ChatActionGlyph::buildingBlock:
            // The corner radius is in painter units, so it does not scale with the box.
            painter.drawRoundedRect(glyphRect(box, 0.1, 0.1, 0.35, 0.35), 1.5, 1.5);
            painter.drawRoundedRect(glyphRect(box, 0.55, 0.1, 0.35, 0.35), 1.5, 1.5);
            painter.drawRoundedRect(glyphRect(box, 0.1, 0.55, 0.35, 0.35), 1.5, 1.5);
            // The fourth quarter holds a plus: two strokes of length 0.3 crossing at (0.72, 0.73).
            painter.drawLine(glyphPoint(box, 0.72, 0.58), glyphPoint(box, 0.72, 0.88));
            painter.drawLine(glyphPoint(box, 0.57, 0.73), glyphPoint(box, 0.87, 0.73));
            break;
    }
    painter.restore();
}
