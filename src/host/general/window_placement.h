#pragma once

#include <QRectF>

class QScreen;
class QWidget;

/// The seven places a window can be moved to inside a screen's available area.
enum class WindowPosition { rightEdge, leftEdge, centered, topRight, topLeft, bottomRight, bottomLeft };

/// The frame `size` takes at `position` inside `available` (top-left origin): 3 px from the edges it
/// touches, full height for the three edge positions, width always kept, never clamped.
QRectF placedFrame(const QRectF& available, const QSizeF& size, WindowPosition position);
/// Animates the window's frame (decorations included) to `position` on `screen` over 300 ms, easing in
/// and out; returns once the animation has started.
void moveToPosition(QWidget* window, QScreen* screen, WindowPosition position);
