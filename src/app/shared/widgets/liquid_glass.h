#pragma once

#include "shared/widgets/liquid_glass_settings.h"

class QPainter;
class QRectF;

namespace LiquidGlass {

/// Paints a glass face over `box`: the settings' tint, and an edge lit from the settings' light angle in
/// `light`, brightest where the light falls and fading towards the far side. A face painted before, of
/// the same size and look and on the same pixel grid, is copied from a bounded cache.
void paint(QPainter& painter, const QRectF& box, double radius, const LiquidGlassSettings& glass,
           const QColor& light);

}  // namespace LiquidGlass
