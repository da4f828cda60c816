#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

namespace ShortcutPictures {

/// The example picture at `assetPath` ("assets/png/…", compiled in under ":/"), loaded once a process;
/// null when it cannot be loaded.
QImage example(const QString& assetPath);
/// Draws `picture` scaled to cover `area`, centred and cut at the area's edges.
void drawCovering(QPainter& painter, const QRectF& area, const QImage& picture);

}  // namespace ShortcutPictures
