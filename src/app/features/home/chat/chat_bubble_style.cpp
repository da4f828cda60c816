/*
 * Derives the chat's colours from the theme of the given widget on each call. The surfaces and the
 * border mix a small share of onSurface into surface, so one rule serves both themes with
 * different shares.
 */
#include "features/home/chat/chat_bubble_style.h"

#include "start/theme/zuno_context_extension.h"

// Moves each channel from `base` towards `over`: base 1.0, over 0.0 and amount 0.06 give 0.94. The
// alpha of both inputs is ignored, and `amount` is not clamped, so callers keep it within 0 to 1.
QColor ChatBubbleStyle::blend(const QColor& over, const QColor& base, double amount) {
    const auto mix = [amount](float a, float b) { return static_cast<float>(b + (a - b) * amount); };
    return QColor::fromRgbF(mix(over.redF(), base.redF()), mix(over.greenF(), base.greenF()),
                            mix(over.blueF(), base.blueF()));
}

QColor ChatBubbleStyle::cardFill(const QWidget* context, bool isMine) {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(context);
    if (colors.isDark) {
        return blend(colors.onSurface, colors.surface, isMine ? 0.13 : 0.07);
    }
    return isMine ? blend(colors.onSurface, colors.surface, 0.06) : colors.surface;
}

QColor ChatBubbleStyle::cardBorder(const QWidget* context) {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(context);
    return blend(colors.onSurface, colors.surface, colors.isDark ? 0.16 : 0.12);
}

QColor ChatBubbleStyle::textColor(const QWidget* context) {
    return ZunoContextExtension::colorScheme(context).onSurface;
}

QColor ChatBubbleStyle::errorRed(const QWidget* context) {
    // The extension can be null, in which case the scheme's own error colour stands in.
    const ColorsExtension* extra = ZunoContextExtension::colorExtension(context);
    return extra ? extra->red : ZunoContextExtension::colorScheme(context).error;
}

QColor ChatBubbleStyle::winnerGreen(const QWidget* context) {
    return ZunoContextExtension::colorScheme(context).isDark ? QColor(0x4A, 0xDE, 0x80)
                                                             : QColor(0x16, 0xA3, 0x4A);
}

QColor ChatBubbleStyle::bothGreatColor(const QWidget* context) {
    const ColorsExtension* extra = ZunoContextExtension::colorExtension(context);
    // Plain blue stands in when the theme has no extension.
    return extra ? extra->indigo : QColor(Qt::blue);
}

QColor ChatBubbleStyle::answerCardFill(const QWidget* context) {
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(context);
    return blend(colors.onSurface, colors.surface, colors.isDark ? 0.1 : 0.035);
}
