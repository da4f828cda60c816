/*
 * Loads the example pictures once, in the constructor, and paints them as equal cells across
 * whatever width the row gets. The cells are not widgets: each paint works out their rectangles
 * from the current width.
 */
#include "features/examples_image_shortcuts/widgets/example_images_row.h"

#include "features/examples_image_shortcuts/widgets/shortcut_pictures.h"
#include "shared/widgets/zuno_glyph.h"
#include "start/theme/color_opacity.h"
#include "start/theme/zuno_context_extension.h"

#include <QPainter>
#include <QPainterPath>

ExampleImagesRow::ExampleImagesRow(QStringList images, int height, QWidget* parent)
    : ZunoWidget(parent), m_images(std::move(images)) {
    setObjectName(QStringLiteral("exampleImagesRow"));
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // A picture that fails to load is still appended as a null image, so both lists keep the same
    // indexes.
    for (const QString& path : m_images) {
        m_pictures.append(ShortcutPictures::example(path));
    }
}

void ExampleImagesRow::paintEvent(QPaintEvent*) {
    // Also keeps the division by the count below from dividing by zero.
    if (m_images.isEmpty()) {
        return;
    }
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qsizetype count = m_images.size();
    // Three pictures in a width of 316 give (316 - 2 * 8) / 3 = 100, with cells at 0, 108 and 216.
    const double cellWidth = (width() - kGap * double(count - 1)) / double(count);
    for (qsizetype index = 0; index < count; ++index) {
        const QRectF cell(index * (cellWidth + kGap), 0, cellWidth, height());
        QPainterPath shape;
        shape.addRoundedRect(cell.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
        const QImage& picture = m_pictures.at(index);
        if (picture.isNull()) {
            painter.fillPath(shape, withOpacity(scheme.surfaceVariant, 0.5));
            const double side = 36;
            ZunoGlyphs::paint(painter, ZunoGlyph::image,
                              QRectF(cell.center().x() - side / 2, cell.center().y() - side / 2, side, side),
                              scheme.onSurfaceVariant);
        } else {
            // The clip must end before the border is drawn, or the border's outer half would be
            // cut off.
            painter.save();
            painter.setClipPath(shape);
            ShortcutPictures::drawCovering(painter, cell, picture);
            painter.restore();
        }
        painter.setPen(QPen(scheme.outlineVariant, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }
}
