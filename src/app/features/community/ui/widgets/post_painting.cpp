/*
 * Draws the glass panel and the glyphs shared by the post views, straight onto the caller's
 * painter. Glyph shapes are fractions of the given box, so they scale with it, and line widths are
 * a twelfth of its width but at least 1.5 px. Each glyph function saves and restores the painter,
 * so the caller's pen, brush and render hints survive.
 */
#include "features/community/ui/widgets/post_painting.h"

#include "shared/widgets/liquid_glass.h"
#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QPainter>
#include <QPainterPath>

namespace PostPainting {

void paintGlass(QPainter& painter, const QWidget* context, const QRectF& box, double radius) {
    const ZunoThemeData& theme = ZunoContextExtension::theme(context);
    LiquidGlassSettings glass;
    // Both tints come from the theme's onSurface colour, so the panel changes with the theme;
    // `context` serves only to find that theme.
    glass.glassColor = withOpacity(theme.colorScheme.onSurface, 0.06);
    LiquidGlass::paint(painter, box, radius, glass, withOpacity(theme.colorScheme.onSurface, 0.5));
}

void paintHeart(QPainter& painter, const QRectF& box, const QColor& color, bool filled) {
    const double w = box.width();
    const double h = box.height();
    const double x = box.left();
    const double y = box.top();
    QPainterPath heart;
    // Starts at the bottom tip and runs clockwise through the left lobe, the notch at 0.28 of the
    // height and the right lobe. The right half mirrors the left: a change to 0.22 needs the same
    // change to 0.78.
    heart.moveTo(x + w / 2, y + h * 0.92);
    heart.cubicTo(x + w * 0.1, y + h * 0.62, x - w * 0.02, y + h * 0.3, x + w * 0.22, y + h * 0.14);
    heart.cubicTo(x + w * 0.36, y + h * 0.05, x + w * 0.48, y + h * 0.14, x + w / 2, y + h * 0.28);
    heart.cubicTo(x + w * 0.52, y + h * 0.14, x + w * 0.64, y + h * 0.05, x + w * 0.78, y + h * 0.14);
    heart.cubicTo(x + w * 1.02, y + h * 0.3, x + w * 0.9, y + h * 0.62, x + w / 2, y + h * 0.92);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (filled) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
    } else {
        painter.setPen(QPen(color, std::max(1.5, w / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawPath(heart);
    painter.restore();
}

void paintBubble(QPainter& painter, const QRectF& box, const QColor& color) {
    const double stroke = std::max(1.5, box.width() / 12);
    // The bottom 22% is left for the tail. In a 20 px box the stroke is about 1.67, the body ends
    // at 15.6 and the tail's tip reaches 18.33.
    const QRectF body = box.adjusted(stroke, stroke, -stroke, -box.height() * 0.22);
    QPainterPath bubble;
    bubble.addRoundedRect(body, body.height() * 0.3, body.height() * 0.3);
    QPainterPath tail;
    // The tail starts one stroke inside the body so that the two shapes overlap; united then gives
    // one outline with no line between them.
    tail.moveTo(body.left() + body.width() * 0.25, body.bottom() - stroke);
    tail.lineTo(body.left() + body.width() * 0.18, box.bottom() - stroke);
    tail.lineTo(body.left() + body.width() * 0.48, body.bottom() - stroke);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(bubble.united(tail));
    painter.restore();
}

void paintMoreDots(QPainter& painter, const QRectF& box, const QColor& color) {
    const double radius = std::min(box.width(), box.height()) / 10;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (int dot = -1; dot <= 1; ++dot) {
        // Centres are 3.2 radii apart: a 20 px box gives radius 2, a step of 6.4 and a row 16.8 px
        // wide.
        painter.drawEllipse(QPointF(box.center().x() + dot * radius * 3.2, box.center().y()), radius, radius);
    }
    painter.restore();
}

void paintEye(QPainter& painter, const QRectF& box, const QColor& color) {
    const double stroke = std::max(1.5, box.width() / 12);
    const QRectF inner = box.adjusted(stroke, box.height() * 0.2, -stroke, -box.height() * 0.2);
    QPainterPath lids;
    lids.moveTo(inner.left(), inner.center().y());
    // A quadratic curve reaches only halfway to its control point, so the point lies half a height
    // beyond the edge. With inner from 4 to 16, the control at -2 puts the lid's peak at 4,
    // exactly the inner top.
    lids.quadTo(inner.center().x(), inner.top() - inner.height() * 0.5, inner.right(), inner.center().y());
    lids.quadTo(inner.center().x(), inner.bottom() + inner.height() * 0.5, inner.left(), inner.center().y());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, stroke));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(lids);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const double pupil = inner.height() * 0.32;
    painter.drawEllipse(inner.center(), pupil, pupil);
    painter.restore();
}

}  // namespace PostPainting
