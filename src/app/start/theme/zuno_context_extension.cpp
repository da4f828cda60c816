/*
 * Looks up the nearest theme scope of a widget on each call and hands out parts of its theme.
 * Every getter goes through theme(), and font() adds the text scale of the widget's window.
 */
#include "start/theme/zuno_context_extension.h"

#include "start/theme/layout_helper.h"
#include "start/theme/theme_scope.h"

const ZunoThemeData& ZunoContextExtension::theme(const QWidget* context) {
    const ThemeScope* scope = ThemeScope::find(context);
    return scope ? scope->theme() : ThemeScope::fallbackTheme();
}

const ZunoColorScheme& ZunoContextExtension::colorScheme(const QWidget* context) {
    return theme(context).colorScheme;
}

const ZunoTextTheme& ZunoContextExtension::textTheme(const QWidget* context) {
    return theme(context).textTheme;
}

const ZunoTextTheme& ZunoContextExtension::primaryTextTheme(const QWidget* context) {
    return theme(context).primaryTextTheme;
}

const ColorsExtension* ZunoContextExtension::colorExtension(const QWidget* context) {
    const auto& extension = theme(context).colorExtension;
    // Points into the theme itself, so it must not be kept across a theme change or beyond the
    // scope's life.
    return extension ? &*extension : nullptr;
}

QColor ZunoContextExtension::scaffoldBackgroundColor(const QWidget* context) {
    return theme(context).scaffoldBackgroundColor;
}

QFont ZunoContextExtension::font(const QWidget* context, const ZunoTextStyle& style) {
    // A size of 16 becomes 13 pixels on mobile (13.12) and 14 on desktop (14.4).
    return style.font(LayoutHelper::textScaleOf(context));
}
