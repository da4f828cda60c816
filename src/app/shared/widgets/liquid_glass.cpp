#include "shared/widgets/liquid_glass.h"

#include "start/theme/color_opacity.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace LiquidGlass {

void paint(QPainter& painter, const QRectF& box, double radius, const LiquidGlassSettings& glass,
           const QColor& light) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glass.glassColor);
    painter.drawRoundedRect(box, radius, radius);
    const QPointF towardsLight(std::cos(glass.lightAngle), -std::sin(glass.lightAngle));
    const QPointF centre = box.center();
    const double reach = box.width() / 2;
    QLinearGradient edge(centre + towardsLight * reach, centre - towardsLight * reach);
    edge.setColorAt(0, withOpacity(light, 0.35 * glass.lightIntensity));
    edge.setColorAt(0.5, withOpacity(light, glass.ambientStrength * 0.3));
    edge.setColorAt(1, withOpacity(light, 0.25 * glass.lightIntensity));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QBrush(edge), 1.0));
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.restore();
}

}  // namespace LiquidGlass
