#pragma once

#include "start/theme/zuno_theme_data.h"

class QWidget;

/// Shortcuts from a widget to the theme of its scope (the dark theme outside every scope).
class ZunoContextExtension {
public:
    static const ZunoThemeData& theme(const QWidget* context);
    static const ZunoColorScheme& colorScheme(const QWidget* context);
    static const ZunoTextTheme& textTheme(const QWidget* context);
    static const ZunoTextTheme& primaryTextTheme(const QWidget* context);
    /// The theme's extra colours, or nullptr when the theme carries none.
    static const ColorsExtension* colorExtension(const QWidget* context);
    static QColor scaffoldBackgroundColor(const QWidget* context);

    /// `style`'s font scaled for the display type of `context`'s window.
    static QFont font(const QWidget* context, const ZunoTextStyle& style);
};
