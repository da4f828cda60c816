/*
 * Checks and loads locales for a localization scope; isSupported() reads AppLocale's list while
 * load() relies on the map in lookupAppLocalizations(), so the two must name the same languages.
 */
#include "l10n/app_localizations_delegate.h"

#include "l10n/app_localizations.h"

#include <algorithm>

bool AppLocalizationsDelegate::isSupported(const AppLocale& locale) const {
    const QList<AppLocale>& supported = AppLocale::supportedLocales();
    return std::any_of(supported.begin(), supported.end(), [&](const AppLocale& candidate) {
        return candidate.languageCode() == locale.languageCode();
    });
}

std::unique_ptr<AppLocalizations> AppLocalizationsDelegate::load(const AppLocale& locale) const {
    return lookupAppLocalizations(locale);
}

bool AppLocalizationsDelegate::shouldReload(const AppLocalizationsDelegate&) const {
    return false;
}
