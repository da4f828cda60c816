/*
 * The scope found from the widget wins over the current texts; callers get a reference, not a
 * copy.
 */
#include "shared/utils/kit_texts.h"

#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

const AppLocalizations& kitTexts(const QWidget* context) {
    if (const LocalizationScope* scope = LocalizationScope::find(context)) {
        return scope->localizations();
    }
    return LocalizationScope::currentLocalizations();
}
