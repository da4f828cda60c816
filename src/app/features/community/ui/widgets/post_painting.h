#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QWidget;

/// The drawing the community's post views share: their glass panels and the glyphs the kit lacks.
namespace PostPainting {

/// A translucent glass face over `box` in the theme of `context`.
void paintGlass(QPainter& painter, const QWidget* context, const QRectF& box, double radius);
/// A heart filling `box`, filled or outlined.
void paintHeart(QPainter& painter, const QRectF& box, const QColor& color, bool filled);
/// An outlined speech bubble filling `box`.
void paintBubble(QPainter& painter, const QRectF& box, const QColor& color);
/// Three dots in a row, centred in `box`.
void paintMoreDots(QPainter& painter, const QRectF& box, const QColor& color);
/// An open eye filling `box`.
void paintEye(QPainter& painter, const QRectF& box, const QColor& color);

}  // namespace PostPainting
