#pragma once

#include "core/locale/app_locale.h"
#include "l10n/app_localizations_texts.h"

#include <QList>

#include <memory>
#include <stdexcept>

class AppLocalizationsDelegate;
class QWidget;

/// The interface texts of one language. Every language has its own table class
/// (`AppLocalizationsDe`, …); the tables hold no state, so two objects of one language agree.
class AppLocalizations : public AppLocalizationsTexts {
public:
    /// The texts of the localization scope above `widget`. A widget outside every scope is a programming
    /// error: it is reported (a test fails on it) and gets the texts of the language the app shows.
    static const AppLocalizations& of(const QWidget* widget);

    static const AppLocalizationsDelegate delegate;

    static const QList<AppLocale>& supportedLocales() { return AppLocale::supportedLocales(); }

protected:
    using AppLocalizationsTexts::AppLocalizationsTexts;
};

/// Raised when texts are asked for a locale that no table serves.
class UnsupportedLocaleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A new table for `locale`: pt with country BR or PT picks its regional table, every other locale
/// the table of its language alone. Throws UnsupportedLocaleError for a language without a table.
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const AppLocale& locale);
