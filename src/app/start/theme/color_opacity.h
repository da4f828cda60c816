#pragma once

#include <QColor>

/// `color` with its alpha set to `opacity` (0 transparent, 1 opaque).
inline QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}
