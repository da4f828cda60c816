/*
 * Adapts the themed SVG icon so that a function, asked with the icon itself as the context widget,
 * supplies its colour.
 */
#include "shared/widgets/attachment_tile_icon.h"

namespace {

ZunoSVGIcon::Options tileIconOptions(ZunoGlyph glyph, double size) {
    ZunoSVGIcon::Options options;
    options.glyph = glyph;
    options.size = size;
    return options;
}

}  // namespace

AttachmentTileIcon::AttachmentTileIcon(const QString& objectName, ZunoGlyph glyph, double size,
                                       std::function<QColor(const QWidget*)> color, QWidget* parent)
    : ZunoSVGIcon(tileIconOptions(glyph, size), parent), m_color(std::move(color)) {
    setObjectName(objectName);
}

void AttachmentTileIcon::applyTheme() {
    // The function is called without a check, so it must not be empty.
    setColor(m_color(this));
}
