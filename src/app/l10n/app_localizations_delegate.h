#pragma once

#include "core/locale/app_locale.h"

#include <memory>

class AppLocalizations;

/// How a localization scope obtains the texts of a locale.
class AppLocalizationsDelegate {
public:
    /// True when a table exists for the locale's language; the country is not looked at.
    bool isSupported(const AppLocale& locale) const;
    /// The table for `locale`, at once; throws UnsupportedLocaleError for an unsupported one.
    std::unique_ptr<AppLocalizations> load(const AppLocale& locale) const;
    /// Always false: the tables never change while the app runs.
    bool shouldReload(const AppLocalizationsDelegate& old) const;
};
