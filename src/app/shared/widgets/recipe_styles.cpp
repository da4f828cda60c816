/*
 * Chooses the colour of a recipe slot's type and draws its icon from vector paths, so it scales to
 * the box it is given. `paintIcon` fills the outline from `bodyOf` with a faint copy of the
 * colour, then has `paintStrokes` draw the detail over it. Both helpers inset the box by the same
 * share, which keeps the two layers aligned. The full colour reaches the strokes through the
 * painter's brush, so the brush has to be set before they are drawn.
 */
#include "shared/widgets/recipe_styles.h"

#include "start/theme/colors_extension.h"
#include "start/theme/zuno_context_extension.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Opaque ARGB, used for sketches when the theme has its extra colours; without them `getColor`
// falls back to another orange.
constexpr QRgb kSketchColor = 0xFFFC9E11;
constexpr double kSecondLayerOpacity = 0.2;

// The second layer: the filled body of the glyph.
QPainterPath bodyOf(IngredientType type, const QRectF& box) {
    // The inset leaves room for half the stroke's width outside the outline: a box 24 wide keeps
    // 2.88 free on each side, and its stroke of 2 reaches out by 1.
    QPainterPath path;
    const QRectF inner =
        box.adjusted(box.width() * 0.12, box.height() * 0.12, -box.width() * 0.12, -box.height() * 0.12);
    switch (type) {
        case IngredientType::image:
        case IngredientType::text:
        case IngredientType::number:
            path.addRoundedRect(inner, inner.width() * 0.2, inner.height() * 0.2);
            break;
        case IngredientType::sketch:
            // A diagonal bar with five corners, y growing downwards. In an inner box of 100 by 100
            // they are (0,100), (25,100), (100,25), (75,0) and (0,75).
            path.moveTo(inner.bottomLeft());
            path.lineTo(inner.left() + inner.width() * 0.25, inner.bottom());
            path.lineTo(inner.right(), inner.top() + inner.height() * 0.25);
            path.lineTo(inner.right() - inner.width() * 0.25, inner.top());
            path.lineTo(inner.left(), inner.bottom() - inner.height() * 0.25);
            path.closeSubpath();
            break;
        case IngredientType::color:
            path.addEllipse(inner);
            break;
    }
    return path;
}

// The first layer: the strokes that tell the types apart.
void paintStrokes(QPainter& painter, IngredientType type, const QRectF& box) {
    const QRectF inner =
        box.adjusted(box.width() * 0.12, box.height() * 0.12, -box.width() * 0.12, -box.height() * 0.12);
    const double w = inner.width();
    const double h = inner.height();
    QPainterPath strokes;
    switch (type) {
        case IngredientType::image:
            strokes.addRoundedRect(inner, w * 0.2, h * 0.2);
            // `moveTo` begins a new subpath, so the ridge line is not joined to the frame around
            // it.
            strokes.moveTo(inner.left() + w * 0.1, inner.bottom() - h * 0.15);
            strokes.lineTo(inner.left() + w * 0.4, inner.top() + h * 0.45);
            strokes.lineTo(inner.left() + w * 0.6, inner.top() + h * 0.65);
            strokes.lineTo(inner.left() + w * 0.75, inner.top() + h * 0.5);
            strokes.lineTo(inner.right() - w * 0.1, inner.bottom() - h * 0.15);
            strokes.addEllipse(QPointF(inner.left() + w * 0.7, inner.top() + h * 0.28), w * 0.08, h * 0.08);
            break;
        case IngredientType::text:
            strokes.moveTo(inner.left() + w * 0.25, inner.top() + h * 0.28);
            strokes.lineTo(inner.right() - w * 0.25, inner.top() + h * 0.28);
            strokes.moveTo(inner.center().x(), inner.top() + h * 0.28);
            strokes.lineTo(inner.center().x(), inner.bottom() - h * 0.22);
            break;
        case IngredientType::number:
            // Two uprights leaning right: for 0.38 the line runs from 0.42 of the width at the top
            // to 0.34 at the bottom. With the two level bars below they form a hash sign.
            for (const double x : {0.38, 0.62}) {
                strokes.moveTo(inner.left() + w * (x + 0.04), inner.top() + h * 0.2);
                strokes.lineTo(inner.left() + w * (x - 0.04), inner.bottom() - h * 0.2);
            }
            for (const double y : {0.4, 0.6}) {
                strokes.moveTo(inner.left() + w * 0.22, inner.top() + h * y);
                strokes.lineTo(inner.right() - w * 0.22, inner.top() + h * y);
            }
            break;
        case IngredientType::sketch:
            // Takes `box` and not `inner`, because `bodyOf` applies the inset itself; passing
            // `inner` would shrink the outline twice and part it from the filled layer.
            strokes = bodyOf(type, box);
            strokes.moveTo(inner.right() - w * 0.45, inner.top() + h * 0.2);
            strokes.lineTo(inner.right() - w * 0.2, inner.top() + h * 0.45);
            break;
        case IngredientType::color:
            strokes.addEllipse(inner);
            strokes.addEllipse(QPointF(inner.left() + w * 0.35, inner.top() + h * 0.38), w * 0.09, h * 0.09);
            strokes.addEllipse(QPointF(inner.left() + w * 0.62, inner.top() + h * 0.32), w * 0.09, h * 0.09);
            break;
    }
    // One twelfth of the box's width, but at least 1.5 so that small icons stay legible: a box of
    // 24 gives 2, a box of 12 would give 1 and gets 1.5.
    painter.strokePath(strokes, QPen(painter.brush().color(), std::max(1.5, box.width() / 12.0),
                                     Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

}  // namespace

QColor RecipeStyles::getColor(const QWidget* context, IngredientType type) {
    // A null `context` skips the lookup and takes the same fallback colours as a theme without the
    // extension.
    const ColorsExtension* colors = context ? ZunoContextExtension::colorExtension(context) : nullptr;
    switch (type) {
        case IngredientType::image:
            return colors ? colors->cyan : QColor(0xFF2196F3);
        case IngredientType::text:
            return colors ? colors->mint : QColor(0xFF4CAF50);
        case IngredientType::number:
            return colors ? colors->turquoise : QColor(0xFF00BCD4);
        case IngredientType::sketch:
            return colors ? QColor::fromRgba(kSketchColor) : QColor(0xFFFF9800);
        case IngredientType::color:
            return colors ? colors->pink : QColor(0xFF9C27B0);
    }
    // Reached just for a value outside the enumerators, which the switch leaves unhandled.
    return QColor(0xFF2196F3);
}

void RecipeStyles::paintIcon(QPainter& painter, const QRectF& box, IngredientType type, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor faint = color;
    // Scales the colour's own alpha instead of replacing it, so a half-transparent colour gets a
    // body at 0.1 and the layers keep their ratio.
    faint.setAlphaF(color.alphaF() * kSecondLayerOpacity);
    painter.fillPath(bodyOf(type, box), faint);
    // Nothing is filled with this brush: `paintStrokes` reads its colour for the pen.
    painter.setBrush(color);
    paintStrokes(painter, type, box);
    painter.restore();
}
