/*
 * Loads example pictures through a cache that lasts as long as the process, and paints a picture
 * so that it fills an area without distortion.
 */
#include "features/examples_image_shortcuts/widgets/shortcut_pictures.h"

#include <QHash>
#include <QImageReader>
#include <QPainter>

namespace ShortcutPictures {

QImage example(const QString& assetPath) {
    static QHash<QString, QImage> loaded;
    const auto known = loaded.constFind(assetPath);
    if (known != loaded.cend()) {
        return *known;
    }
    QImageReader reader(QStringLiteral(":/") + assetPath);
    const QImage picture = reader.read();
    // A failed read is kept as a null image too, so a bad path is tried just once.
    loaded.insert(assetPath, picture);
    return picture;
}

void drawCovering(QPainter& painter, const QRectF& area, const QImage& picture) {
    if (picture.isNull() || area.isEmpty()) {
        return;
    }
    // The larger ratio leaves no gap: a 200 x 100 picture in a 100 x 100 area gives max(0.5, 1) =
    // 1, so the source is 100 x 100 starting at x = 50.
    const double scale = std::max(area.width() / picture.width(), area.height() / picture.height());
    const QSizeF shown(area.width() / scale, area.height() / scale);
    const QRectF source(
        QPointF((picture.width() - shown.width()) / 2, (picture.height() - shown.height()) / 2), shown);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(area, picture, source);
    painter.restore();
}

}  // namespace ShortcutPictures
