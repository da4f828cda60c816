/*
 * Sizes and paints a pill with a close glyph and a caption. sizeHint() and paintContent() use the
 * same font, caption and spacing constants, so a change to one must be matched in the other or the
 * caption no longer fits.
 */
#include "features/home/widgets/models/clear_filters_button.h"

#include "shared/widgets/zuno_glyph.h"
#include "start/theme/zuno_context_extension.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int kClearFiltersGlyphSize = 14;
constexpr int kClearFiltersGap = 4;
constexpr int kClearFiltersPaddingX = 10;
constexpr int kClearFiltersHeight = 32;

QString clearFiltersCaption() {
    return QStringLiteral("Clear");
}

}  // namespace

ClearFiltersButton::ClearFiltersButton(QWidget* parent) : PressScaleButton(parent) {
    setObjectName(QStringLiteral("clearFiltersButton"));
    setText(clearFiltersCaption());
    setAccessibleName(QStringLiteral("Clear all filters"));
    setAccessibleDescription(QStringLiteral("Double tap to remove all active filters"));
}

QFont ClearFiltersButton::captionFont() const {
    return ZunoContextExtension::font(this,
                                      ZunoContextExtension::textTheme(this).labelMedium.withWeight(500));
}

// The width is 2 * 10 + 14 + 4 + 2 = 40 plus the caption. The height stays 32 until the font is
// taller than 20: a font height of 24 gives 36.
QSize ClearFiltersButton::sizeHint() const {
    const QFontMetrics metrics(captionFont());
    return {kClearFiltersPaddingX * 2 + kClearFiltersGlyphSize + kClearFiltersGap +
                metrics.horizontalAdvance(clearFiltersCaption()) + 2,
            qMax(kClearFiltersHeight, metrics.height() + 12)};
}

void ClearFiltersButton::paintContent(QPainter& painter, const QRectF& box) {
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(this);
    painter.setPen(QPen(scheme.outlineVariant, 1));
    painter.setBrush(Qt::NoBrush);
    // A radius of half the height makes the ends full half circles.
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const QRectF glyphBox(box.left() + kClearFiltersPaddingX, box.center().y() - kClearFiltersGlyphSize / 2.0,
                          kClearFiltersGlyphSize, kClearFiltersGlyphSize);
    ZunoGlyphs::paint(painter, ZunoGlyph::close, glyphBox, scheme.onSurfaceVariant);
    painter.setFont(captionFont());
    painter.setPen(scheme.onSurfaceVariant);
    // The rectangle is as wide as the whole box and so runs past its right edge. Left alignment
    // keeps the caption next to the glyph regardless.
    painter.drawText(QRectF(glyphBox.right() + kClearFiltersGap, box.top(), box.width(), box.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, clearFiltersCaption());
}
