#pragma once

#include "data/models/ingredient_type.h"

#include <QColor>
#include <QRectF>

class QPainter;
class QWidget;

/// The colour and the two-tone icon of each kind of recipe slot, shared by the recipe screens and the
/// post views.
class RecipeStyles {
public:
    /// The theme's extra colour of the type; a Material colour without the extra colours.
    static QColor getColor(const QWidget* context, IngredientType type);
    /// Paints the type's icon into `box`: the glyph in `color` over its second layer at 20 % opacity.
    static void paintIcon(QPainter& painter, const QRectF& box, IngredientType type, const QColor& color);
};
