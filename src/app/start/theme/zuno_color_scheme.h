/*
 * Holds one colour for each role and a dark flag as a plain value that can be copied and compared.
 * light() and dark() return it filled in; a default-made scheme has only invalid colours.
 */
#pragma once

#include <QColor>

/// The colour roles of one Zuno theme.
struct ZunoColorScheme {
    // Set by hand in light() and dark(), not derived from the colours; a scheme that leaves it
    // alone counts as dark.
    bool isDark = true;
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondary;
    QColor onSecondary;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor tertiary;
    QColor onTertiary;
    QColor tertiaryContainer;
    QColor onTertiaryContainer;
    QColor error;
    QColor onError;
    QColor errorContainer;
    QColor onErrorContainer;
    QColor surface;
    QColor onSurface;
    QColor surfaceVariant;
    QColor onSurfaceVariant;
    QColor outline;
    QColor outlineVariant;
    QColor shadow;
    QColor scrim;
    QColor inverseSurface;
    QColor onInverseSurface;
    QColor inversePrimary;
    QColor surfaceTint;
    QColor background;
    QColor onBackground;

    bool operator==(const ZunoColorScheme&) const = default;

    /// The highest surface-container role; neither scheme sets it, so it resolves to `surface`.
    QColor surfaceContainerHighest() const { return surface; }

    static ZunoColorScheme light();
    static ZunoColorScheme dark();
};
