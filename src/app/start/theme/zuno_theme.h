#pragma once

#include "start/theme/zuno_theme_data.h"

#include <QPalette>

class QWidget;

/// Builds the light and the dark theme from one recipe that differs only in the colour scheme.
class ZunoTheme {
public:
    /// `context` only decides the visual density (comfortable on a mobile-sized window); it may be null.
    static ZunoThemeData lightThemeData(const QWidget* context = nullptr);
    static ZunoThemeData darkThemeData(const QWidget* context = nullptr);
    static ZunoThemeData themeData(const ZunoColorScheme& scheme, const QWidget* context = nullptr);

    static ZunoTextTheme textTheme(const QColor& color);
    static ZunoTextTheme primaryTextTheme(const QColor& color);

    /// The palette that gives the toolkit's own widgets the theme's colours.
    static QPalette palette(const ZunoThemeData& theme);
};
