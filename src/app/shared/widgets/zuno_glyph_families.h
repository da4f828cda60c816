#pragma once

#include "shared/widgets/zuno_glyph.h"

// The glyph families drawn outside zuno_glyph.cpp; ZunoGlyphs::paint hands each its own glyphs with the
// painter already saved and antialiased.
namespace ZunoGlyphFamilies {
/// The line icons drawn on a 24-unit grid: the research views' and the chat-history screens' pictures.
void paintGridGlyph(QPainter& painter, ZunoGlyph glyph, const QRectF& box, const QColor& color);
}  // namespace ZunoGlyphFamilies
