/*
 * Derives the fonts of the empty chat states from the context widget's theme, overriding weight
 * and, for headings, size; title is simply heading at 30 pixels, so a change to heading reaches
 * both.
 */
#include "features/home/widgets/empty_state_fonts.h"

#include "start/theme/zuno_context_extension.h"

namespace EmptyStateFonts {

QFont heading(const QWidget* context, int pixelSize) {
    QFont font = ZunoContextExtension::font(context, ZunoContextExtension::textTheme(context).headlineSmall);
    font.setWeight(QFont::Black);
    font.setPixelSize(pixelSize);
    return font;
}

QFont title(const QWidget* context) {
    return heading(context, 30);
}

QFont light(const QWidget* context) {
    QFont font = ZunoContextExtension::font(context, ZunoContextExtension::textTheme(context).bodyMedium);
    font.setWeight(QFont::Light);
    return font;
}

}  // namespace EmptyStateFonts
