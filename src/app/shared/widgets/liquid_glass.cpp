/*
 * Draws rounded glass panels, a flat tint under a gradient edge, and reuses finished ones from a
 * process-wide cache of images. The public function first decides whether a copy would match a
 * direct drawing pixel for pixel; if not, it draws straight onto the caller's painter. Otherwise
 * it looks the face up by a text key, renders it into an image on a miss, and copies that image
 * into place.
 */
#include "shared/widgets/liquid_glass.h"

#include "start/theme/color_opacity.h"

#include <QCache>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace {

// Faces kept for drawing again, in kilobytes of pixels: a scrolling list repaints the same few panels.
constexpr qsizetype kFaceCacheKilobytes = 16 * 1024;

void paintFace(QPainter& painter, const QRectF& box, double radius, const LiquidGlassSettings& glass,
               const QColor& light) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glass.glassColor);
    painter.drawRoundedRect(box, radius, radius);
    // Screen y grows downwards, so the sine is negated: an angle of pi/4 gives about (0.71,
    // -0.71), towards the upper right.
    const QPointF towardsLight(std::cos(glass.lightAngle), -std::sin(glass.lightAngle));
    const QPointF centre = box.center();
    const double reach = box.width() / 2;
    QLinearGradient edge(centre + towardsLight * reach, centre - towardsLight * reach);
    edge.setColorAt(0, withOpacity(light, 0.35 * glass.lightIntensity));
    edge.setColorAt(0.5, withOpacity(light, glass.ambientStrength * 0.3));
    edge.setColorAt(1, withOpacity(light, 0.25 * glass.lightIntensity));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QBrush(edge), 1.0));
    // Inset by half the pen's width, so the one-unit stroke stays inside the box.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.restore();
}

bool isWhole(double value) {
    return value == std::floor(value);
}

}  // namespace

namespace LiquidGlass {

void paint(QPainter& painter, const QRectF& box, double radius, const LiquidGlassSettings& glass,
           const QColor& light) {
    const QTransform& transform = painter.worldTransform();
    // A face drawn once and copied looks the same only where it lands on the same pixel grid.
    if (box.isEmpty() || transform.type() > QTransform::TxTranslate || !isWhole(transform.dx()) ||
        !isWhole(transform.dy()) || painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        paintFace(painter, box, radius, glass, light);
        return;
    }
    // Only the fractional part of the position stays in the face: a box at x 10.25 gets origin 10
    // and is drawn at 0.25, so it shares a face with one at 42.25.
    const QPointF origin(std::floor(box.left()), std::floor(box.top()));
    const QRectF placed(box.topLeft() - origin, box.size());
    const double ratio = painter.device()->devicePixelRatio();
    const QSize pixels(int(std::ceil(placed.right() * ratio)), int(std::ceil(placed.bottom() * ratio)));
    // Holds each value that paintFace reads. A setting newly used there must be added here too, or
    // stale faces would be copied.
    const QString key =
        QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
            .arg(QString::number(placed.x()), QString::number(placed.y()), QString::number(placed.width()),
                 QString::number(placed.height()), QString::number(radius), QString::number(ratio),
                 QString::number(glass.glassColor.rgba64(), 16), QString::number(light.rgba64(), 16))
            .append(QStringLiteral(" %1 %2 %3")
                        .arg(glass.lightAngle)
                        .arg(glass.lightIntensity)
                        .arg(glass.ambientStrength));
    static QCache<QString, QImage> faces(kFaceCacheKilobytes);
    QImage* face = faces.object(key);
    if (!face) {
        face = new QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        face->setDevicePixelRatio(ratio);
        face->fill(Qt::transparent);
        QPainter facePainter(face);
        paintFace(facePainter, placed, radius, glass, light);
        facePainter.end();
        // At least 1, so that faces under a kilobyte still count towards the limit.
        const qsizetype cost = std::max<qsizetype>(1, face->sizeInBytes() / 1024);
        // The cache owns the face from here on, and deletes it at once when it refuses it, so the
        // pointer must not be used after a failed insert.
        if (!faces.insert(key, face, cost)) {
            // Larger than the whole cache: drawn directly, as without one.
            paintFace(painter, box, radius, glass, light);
            return;
        }
    }
    painter.drawImage(origin, *face);
}

}  // namespace LiquidGlass
