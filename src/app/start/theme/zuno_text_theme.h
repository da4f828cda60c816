#pragma once

#include "start/theme/zuno_text_style.h"

/// The fifteen text styles of a theme. The primary text theme uses the same record; the styles it
/// leaves to the toolkit keep the plain Lexend defaults.
struct ZunoTextTheme {
    ZunoTextStyle displayLarge;
    ZunoTextStyle displayMedium;
    ZunoTextStyle displaySmall;
    ZunoTextStyle headlineLarge;
    ZunoTextStyle headlineMedium;
    ZunoTextStyle headlineSmall;
    ZunoTextStyle titleLarge;
    ZunoTextStyle titleMedium;
    ZunoTextStyle titleSmall;
    ZunoTextStyle bodyLarge;
    ZunoTextStyle bodyMedium;
    ZunoTextStyle bodySmall;
    ZunoTextStyle labelLarge;
    ZunoTextStyle labelMedium;
    ZunoTextStyle labelSmall;

    bool operator==(const ZunoTextTheme&) const = default;
};
