#pragma once

#include <QColor>
#include <QFont>
#include <QString>

/// One text style of the theme: family, size in logical pixels, weight (100–900) and colour.
struct ZunoTextStyle {
    QString family;
    double size = 14;
    int weight = 400;
    QColor color;

    bool operator==(const ZunoTextStyle&) const = default;

    /// The style's font with its size multiplied by `scale` (the display type's text scale).
    QFont font(double scale = 1.0) const;

    ZunoTextStyle withColor(const QColor& newColor) const;
    ZunoTextStyle withWeight(int newWeight) const;
    ZunoTextStyle withSize(double newSize) const;
};
