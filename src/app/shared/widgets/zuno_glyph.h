#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

/// The kit's icon glyphs, drawn as vector paths so they scale to any size and take any colour.
enum class ZunoGlyph {
    none,
    close,
    closeFilled,
    success,
    info,
    error,
    search,
    arrowDown,
    arrowUp,
    back,
    image,
    inbox,
    home,
    link,
    document,
    textFields,
    attachment,
    audio,
    video,
    code,
    star,
    // Attachment tiles and the image viewers.
    file,
    pdfDocument,
    tableChart,
    slideShow,
    textSnippet,
    openInNew,
    cloudOff,
    imageNotSupported,
    brokenImage,
    syncProblem,
    errorOutline,
    save,
    copy,
};

namespace ZunoGlyphs {
/// Draws `glyph` filling `box` in `color`; `secondTone` (when valid) paints the duotone back plate.
void paint(QPainter& painter, ZunoGlyph glyph, const QRectF& box, const QColor& color,
           const QColor& secondTone = QColor());
}  // namespace ZunoGlyphs
