/*
 * Builds the light and the dark colour scheme as fresh values. Each starts from common(), gets one
 * colour for its primary family, and then sets its own surface, outline and background roles. The
 * three steps together fill every colour role, so a role added to the struct needs a value in one
 * of them. The constants are 0xAARRGGBB, all fully opaque.
 */
#include "start/theme/zuno_color_scheme.h"

namespace {

// Roles that both schemes share.
ZunoColorScheme common() {
    // Eleven roles are set here; the others stay invalid colours until light() or dark() fills
    // them.
    ZunoColorScheme scheme;
    scheme.secondaryContainer = QColor::fromRgba(0xFF006B5E);
    scheme.onSecondaryContainer = QColor::fromRgba(0xFF202221);
    scheme.tertiary = QColor::fromRgba(0xFF006155);
    scheme.onTertiary = QColor::fromRgba(0xFF10CA99);
    scheme.tertiaryContainer = QColor::fromRgba(0xFF006B5E);
    scheme.onTertiaryContainer = QColor::fromRgba(0xFFD9D9DB);
    scheme.error = QColor::fromRgba(0xFFFF5050);
    scheme.onError = QColor::fromRgba(0xFFFFB4AB);
    scheme.errorContainer = QColor::fromRgba(0xFF93000A);
    scheme.onErrorContainer = QColor::fromRgba(0xFFFFDAD6);
    scheme.inversePrimary = QColor::fromRgba(0xFF006B5E);
    return scheme;
}

void setPrimaryFamily(ZunoColorScheme& scheme, QColor colour) {
    scheme.primary = colour;
    // The same as `primary`, so onPrimary contrasts with `surface` and not with a primary fill.
    // ZunoTheme uses it for text and icons on that ground.
    scheme.onPrimary = colour;
    scheme.primaryContainer = colour;
    scheme.onPrimaryContainer = colour;
    scheme.secondary = colour;
    scheme.onSecondary = colour;
}

}  // namespace

ZunoColorScheme ZunoColorScheme::light() {
    ZunoColorScheme scheme = common();
    scheme.isDark = false;
    setPrimaryFamily(scheme, QColor::fromRgba(0xFF000000));
    scheme.surface = QColor::fromRgba(0xFFFFFFFF);
    scheme.onSurface = QColor::fromRgba(0xFF4E4E4E);
    scheme.surfaceVariant = QColor::fromRgba(0xFFF5F5F5);
    scheme.onSurfaceVariant = QColor::fromRgba(0xFF424242);
    scheme.outline = QColor::fromRgba(0xFFC4C4C4);
    scheme.outlineVariant = QColor::fromRgba(0xFFE0E0E0);
    scheme.shadow = QColor::fromRgba(0xFFD0D0D0);
    // Equal to `background` in both schemes, so white here; the dimming colour behind dialogs is
    // the theme's separate barrierColor.
    scheme.scrim = QColor::fromRgba(0xFFFFFFFF);
    scheme.inverseSurface = QColor::fromRgba(0xFFE0E0E0);
    scheme.onInverseSurface = QColor::fromRgba(0xFFF5F5F5);
    scheme.surfaceTint = QColor::fromRgba(0xFF5A5A5A);
    scheme.background = QColor::fromRgba(0xFFFFFFFF);
    scheme.onBackground = QColor::fromRgba(0xFF1A1A1A);
    return scheme;
}

ZunoColorScheme ZunoColorScheme::dark() {
    ZunoColorScheme scheme = common();
    scheme.isDark = true;
    setPrimaryFamily(scheme, QColor::fromRgba(0xFFFFFFFF));
    // Pure black, while `background` below is the slightly lighter 0x151616; in the light scheme
    // the two are the same white.
    scheme.surface = QColor::fromRgba(0xFF000000);
    scheme.onSurface = QColor::fromRgba(0xFFB1B1B1);
    scheme.surfaceVariant = QColor::fromRgba(0xFF333634);
    scheme.onSurfaceVariant = QColor::fromRgba(0xFFBEC9C5);
    scheme.outline = QColor::fromRgba(0xFF3B3B3B);
    scheme.outlineVariant = QColor::fromRgba(0xFF3F4946);
    scheme.shadow = QColor::fromRgba(0xFF303030);
    scheme.scrim = QColor::fromRgba(0xFF151616);
    // A shade near `surface`, not its opposite: ZunoTheme fills input fields, buttons and tooltips
    // with it and draws card borders in it.
    scheme.inverseSurface = QColor::fromRgba(0xFF2A2D2B);
    scheme.onInverseSurface = QColor::fromRgba(0xFF191C1B);
    scheme.surfaceTint = QColor::fromRgba(0xFFA4A4AA);
    scheme.background = QColor::fromRgba(0xFF151616);
    scheme.onBackground = QColor::fromRgba(0xFFD9D9DB);
    return scheme;
}
