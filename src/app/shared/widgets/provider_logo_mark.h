#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

/// The app's own provider marks: a monogram in the provider's colour. Each logo asset path of the logo
/// table stands for one of these marks; no image file of any provider is shipped.
namespace ProviderLogoMark {

struct Mark {
    QString monogram;
    QColor color;
};

/// The mark of the logo named by `assetPath` (see LogoFuzzyMatcherService::logoNameOf); a name without a
/// mark of its own gets its initial on a colour derived from the name.
Mark markFor(const QString& assetPath);
/// Draws the mark filling `box`, its corners rounded by `radius`.
void paint(QPainter& painter, const QString& assetPath, const QRectF& box, qreal radius);

}  // namespace ProviderLogoMark
