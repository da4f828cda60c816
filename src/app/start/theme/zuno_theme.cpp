/*
 * Assembles a complete theme from a colour scheme and translates it into a Qt palette.
 * lightThemeData() and darkThemeData() only choose the scheme; themeData() loads the fonts, builds
 * both text themes in the scheme's onPrimary colour and derives the element colours. palette()
 * works on the finished theme, since it also needs selectionColor. The functions return values and
 * keep no theme of their own.
 */
#include "start/theme/zuno_theme.h"

#include "start/theme/color_opacity.h"
#include "start/theme/layout_helper.h"
#include "start/theme/zuno_fonts.h"

namespace {

ZunoTextStyle style(const char* family, double size, int weight, const QColor& color) {
    // Positional initialisation: the order must follow the fields of ZunoTextStyle.
    return ZunoTextStyle{QString::fromLatin1(family), size, weight, color};
}

}  // namespace

ZunoTextTheme ZunoTheme::textTheme(const QColor& color) {
    using namespace ZunoFonts;
    ZunoTextTheme theme;
    // Sizes are unscaled; ZunoContextExtension::font() applies the display type's factor later, so
    // 64 becomes 58 pixels on desktop (57.6).
    theme.displayLarge = style(kLexend, 64, 600, color);
    theme.displayMedium = style(kLexend, 40, 600, color);
    theme.displaySmall = style(kLexend, 40, 300, color);
    theme.headlineLarge = style(kHeadline, 32, 300, color);
    theme.headlineMedium = style(kHeadline, 28, 600, color);
    theme.headlineSmall = style(kHeadline, 24, 600, color);
    theme.titleLarge = style(kHeadline, 20, 300, color);
    theme.titleMedium = style(kLexend, 18, 500, color);
    theme.titleSmall = style(kLexend, 16, 600, color);
    theme.bodyLarge = style(kLexend, 16, 500, color);
    theme.bodyMedium = style(kLexend, 16, 300, color);
    theme.bodySmall = style(kLexend, 14, 500, color);
    theme.labelLarge = style(kLexend, 14, 400, color);
    theme.labelMedium = style(kLexend, 14, 300, color);
    theme.labelSmall = style(kLexend, 12, 600, color);
    return theme;
}

ZunoTextTheme ZunoTheme::primaryTextTheme(const QColor& color) {
    using namespace ZunoFonts;
    // Styles this set does not name keep the text theme's values.
    ZunoTextTheme theme = textTheme(color);
    theme.headlineLarge = style(kLexend, 36, 500, color);
    // The names no longer rank by size in this set: titleLarge is 10 here, while the inherited
    // titleSmall stays at 16.
    theme.titleLarge = style(kLexend, 10, 500, color);
    theme.bodyLarge = style(kLexend, 12, 400, color);
    theme.bodyMedium = style(kLexend, 12, 300, color);
    theme.bodySmall = style(kLexend, 10, 500, color);
    theme.labelLarge = style(kLexend, 10, 300, color);
    theme.labelMedium = style(kLexend, 10, 700, color);
    theme.labelSmall = style(kLexend, 12, 500, color);
    return theme;
}

ZunoThemeData ZunoTheme::lightThemeData(const QWidget* context) {
    return themeData(ZunoColorScheme::light(), context);
}

ZunoThemeData ZunoTheme::darkThemeData(const QWidget* context) {
    return themeData(ZunoColorScheme::dark(), context);
}

ZunoThemeData ZunoTheme::themeData(const ZunoColorScheme& scheme, const QWidget* context) {
    // Must run with a QGuiApplication in place, which Qt's font database needs, so no theme can be
    // built before the application object.
    ZunoFonts::load();
    ZunoThemeData theme;
    theme.colorScheme = scheme;
    theme.textTheme = textTheme(scheme.onPrimary);
    theme.primaryTextTheme = primaryTextTheme(scheme.onPrimary);
    theme.colorExtension = ColorsExtension::standard();
    theme.fontFamily = QString::fromLatin1(ZunoFonts::kLexend);
    // Uses the new theme's own platform, not that of a scope around `context`. With the default
    // linuxDesktop the limit is 600, so 599 is comfortable and 600 standard. The choice is made
    // once; a later resize does not revisit it.
    if (context && LayoutHelper::displayTypeFor(LayoutHelper::windowWidthOf(context), theme.platform) ==
                       DisplayType::mobile) {
        theme.visualDensity = ZunoThemeData::VisualDensity::comfortable;
    }
    theme.scaffoldBackgroundColor = scheme.surface;
    theme.canvasColor = scheme.surface;
    theme.dialogBackgroundColor = scheme.surface;
    theme.hintColor = withOpacity(scheme.primary, 0.3);
    theme.splashColor = Qt::transparent;
    // Black at 0x8A, 138 of 255 or about 54 percent, in both themes.
    theme.barrierColor = QColor::fromRgba(0x8A000000);
    theme.snackBarBackground = QColor::fromRgba(0xFF333333);
    theme.iconColor = scheme.onPrimary;
    // Has to stay translucent: primary and onPrimary are the same colour, so an opaque selection
    // would hide the text on it.
    theme.selectionColor = withOpacity(scheme.primary, 0.3);
    theme.cursorColor = scheme.secondary;
    theme.cardColor = scheme.surface;
    theme.cardShadowColor = Qt::black;
    theme.cardBorderColor = scheme.inverseSurface;
    return theme;
}

QPalette ZunoTheme::palette(const ZunoThemeData& theme) {
    const ZunoColorScheme& scheme = theme.colorScheme;
    QPalette palette;
    palette.setColor(QPalette::Window, scheme.surface);
    palette.setColor(QPalette::WindowText, scheme.onPrimary);
    // Input fields take inverseSurface, which sets them off from the window: 0x2A2D2B on black in
    // the dark theme.
    palette.setColor(QPalette::Base, scheme.inverseSurface);
    palette.setColor(QPalette::AlternateBase, scheme.surfaceVariant);
    palette.setColor(QPalette::Text, scheme.onPrimary);
    palette.setColor(QPalette::PlaceholderText, scheme.surfaceTint);
    palette.setColor(QPalette::Button, scheme.inverseSurface);
    palette.setColor(QPalette::ButtonText, scheme.onPrimary);
    palette.setColor(QPalette::BrightText, scheme.onPrimary);
    palette.setColor(QPalette::Highlight, theme.selectionColor);
    palette.setColor(QPalette::HighlightedText, scheme.onPrimary);
    palette.setColor(QPalette::ToolTipBase, scheme.inverseSurface);
    palette.setColor(QPalette::ToolTipText, scheme.onPrimary);
    palette.setColor(QPalette::Link, scheme.onTertiary);
    // setColor() without a group writes all colour groups, so these disabled shades must come
    // after the calls above or they would be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::Text, withOpacity(scheme.onPrimary, 0.4));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, withOpacity(scheme.onPrimary, 0.4));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, withOpacity(scheme.onPrimary, 0.4));
    return palette;
}
