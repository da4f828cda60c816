#pragma once

#include <QColor>

#include <numbers>

/// How a glass surface is drawn: its tint and the refraction, blur and lighting of the glass.
struct LiquidGlassSettings {
    QColor glassColor;
    double visibility = 1;
    double thickness = 30;
    double blur = 8;
    double chromaticAberration = 0.01;
    /// Where the light comes from, in radians.
    double lightAngle = std::numbers::pi / 4;
    double lightIntensity = 0.7;
    double ambientStrength = 0.2;
    double refractiveIndex = 1.21;
    double saturation = 1.5;

    bool operator==(const LiquidGlassSettings&) const = default;
};
