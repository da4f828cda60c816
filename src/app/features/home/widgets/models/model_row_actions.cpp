/*
 * Builds the descriptions of the favourite and info row actions from the theme and language of a
 * widget. Each result is a snapshot: after a change of theme, language or favourite state the
 * action has to be built again.
 */
#include "features/home/widgets/models/model_row_actions.h"

#include "l10n/app_localizations.h"
#include "start/theme/zuno_context_extension.h"

namespace ModelRowActions {

// The id and shortcut stay the same in both states, so the action keeps its identity while its
// text, glyph and colours switch.
ModelRowAction favorite(bool isFavorite, const QWidget* context) {
    const AppLocalizations& texts = AppLocalizations::of(context);
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(context);
    ModelRowAction action;
    action.id = QString::fromLatin1(kFavoriteActionId);
    // Qt maps Qt::CTRL to the Command key on macOS, here and in info().
    action.shortcut = QKeySequence(Qt::CTRL | Qt::Key_D);
    if (isFavorite) {
        action.text = texts.remove();
        action.glyph = ZunoGlyph::close;
        action.background = scheme.errorContainer;
        action.foreground = QColor(Qt::white);
    } else {
        action.text = texts.favorite();
        action.glyph = ZunoGlyph::star;
        action.background = scheme.primary;
        // The surface colour stands out from the primary one: black on the dark theme's white, white on the
        // light theme's black.
        action.foreground = scheme.surface;
    }
    return action;
}

ModelRowAction info(const QWidget* context) {
    const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(context);
    ModelRowAction action;
    action.id = QString::fromLatin1(kInfoActionId);
    action.text = AppLocalizations::of(context).info();
    action.glyph = ZunoGlyph::info;
    action.background = scheme.surfaceVariant;
    action.foreground = scheme.onSurface;
    action.shortcut = QKeySequence(Qt::CTRL | Qt::Key_I);
    return action;
}

}  // namespace ModelRowActions
