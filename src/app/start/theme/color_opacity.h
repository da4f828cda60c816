#pragma once

#include <QColor>

/// `color` with its alpha set to `opacity` (0 transparent, 1 opaque).
inline QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

/// `over` laid over the opaque `base` with the share `amount` (0 keeps `base`, 1 gives `over`), opaque.
inline QColor blendOver(const QColor& over, const QColor& base, double amount) {
    const auto mix = [amount](float a, float b) { return static_cast<float>(b + (a - b) * amount); };
    return QColor::fromRgbF(mix(over.redF(), base.redF()), mix(over.greenF(), base.greenF()),
                            mix(over.blueF(), base.blueF()));
}
