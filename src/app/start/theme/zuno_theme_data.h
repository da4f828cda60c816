/*
 * Gathers all that a theme consists of into one comparable value, which ZunoTheme fills and
 * ThemeScope holds.
 */
#pragma once

#include "start/theme/colors_extension.h"
#include "start/theme/target_platform.h"
#include "start/theme/zuno_color_scheme.h"
#include "start/theme/zuno_text_theme.h"

#include <QColor>
#include <QString>

#include <optional>

/// A complete theme: colours, text styles and the settings of the toolkit's own elements.
struct ZunoThemeData {
    enum class VisualDensity { standard, comfortable };

    ZunoColorScheme colorScheme;
    ZunoTextTheme textTheme;
    ZunoTextTheme primaryTextTheme;
    // When empty, ZunoContextExtension::colorExtension() returns nullptr.
    std::optional<ColorsExtension> colorExtension;
    // Moves the display-type threshold: 600 with this default, 840 for android or iOS.
    TargetPlatform platform = TargetPlatform::linuxDesktop;
    QString fontFamily;
    VisualDensity visualDensity = VisualDensity::standard;

    QColor scaffoldBackgroundColor;
    QColor canvasColor;
    QColor dialogBackgroundColor;
    QColor hintColor;
    QColor splashColor;
    QColor barrierColor;
    QColor snackBarBackground;
    QColor iconColor;
    QColor selectionColor;
    QColor cursorColor;

    QColor cardColor;
    QColor cardShadowColor;
    QColor cardBorderColor;
    double cardElevation = 3;
    double cardRadius = 12;

    // ThemeScope::setTheme() skips a theme that compares equal. Being defaulted, the comparison
    // takes in new fields by itself, so a change in one still reaches the widgets.
    bool operator==(const ZunoThemeData&) const = default;
};
