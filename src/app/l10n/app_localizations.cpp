/*
 * Finds the texts that apply to a widget and creates the text table for a locale. of() reads them
 * from the enclosing localization scope and falls back to the current language after reporting the
 * misuse. lookupAppLocalizations() tries the regional Portuguese tables first, then a map from
 * language code to factory, and throws if neither matches.
 */
#include "l10n/app_localizations.h"

#include "core/helpers/programming_error.h"

#include "l10n/app_localizations_ar.h"
#include "l10n/app_localizations_ca.h"
#include "l10n/app_localizations_de.h"
#include "l10n/app_localizations_delegate.h"
#include "l10n/app_localizations_el.h"
#include "l10n/app_localizations_en.h"
#include "l10n/app_localizations_fr.h"
#include "l10n/app_localizations_he.h"
#include "l10n/app_localizations_hi.h"
#include "l10n/app_localizations_id.h"
#include "l10n/app_localizations_it.h"
#include "l10n/app_localizations_ja.h"
#include "l10n/app_localizations_ko.h"
#include "l10n/app_localizations_nl.h"
#include "l10n/app_localizations_pt.h"
#include "l10n/app_localizations_ru.h"
#include "l10n/app_localizations_uk.h"
#include "l10n/app_localizations_zh.h"
#include "l10n/localization_scope.h"

#include <QHash>
#include <QWidget>

const AppLocalizationsDelegate AppLocalizations::delegate;

const AppLocalizations& AppLocalizations::of(const QWidget* widget) {
    if (const LocalizationScope* scope = LocalizationScope::find(widget)) {
        return scope->localizations();
    }
    // Names the widget in the report by class and, if set, object name, as in: QLabel
    // "webNavigationTitle".
    QString name =
        widget != nullptr ? QString::fromLatin1(widget->metaObject()->className()) : QStringLiteral("null");
    if (widget != nullptr && !widget->objectName().isEmpty()) {
        name += QStringLiteral(" \"%1\"").arg(widget->objectName());
    }
    reportProgrammingError(
        QStringLiteral("AppLocalizations.of() called for a widget outside every localization scope: ") +
        name);
    return LocalizationScope::currentLocalizations();
}

namespace {

// Gives every table a factory of the same signature. std::make_unique<Table> itself returns a
// std::unique_ptr<Table>, so its address would not fit the function pointer type used in the map.
template <typename Table>
std::unique_ptr<AppLocalizations> make() {
    return std::make_unique<Table>();
}

}  // namespace

std::unique_ptr<AppLocalizations> lookupAppLocalizations(const AppLocale& locale) {
    const QString& language = locale.languageCode();
    // Only Portuguese looks at the country. Another country or none falls through to the map, so
    // pt with AO gets AppLocalizationsPt, just as de with AT gets AppLocalizationsDe.
    if (language == u"pt") {
        if (locale.countryCode() == u"BR") {
            return std::make_unique<AppLocalizationsPtBr>();
        }
        if (locale.countryCode() == u"PT") {
            return std::make_unique<AppLocalizationsPtPt>();
        }
    }
    using Factory = std::unique_ptr<AppLocalizations> (*)();
    // Built once, on the first call that gets here; it holds factories, so each lookup still
    // creates a new table. A new language needs an entry here as well as in
    // AppLocale::supportedLocales(), because isSupported() reads only that list and load() would
    // throw for a language missing here.
    static const QHash<QString, Factory> kTables{
        {QStringLiteral("ar"), &make<AppLocalizationsAr>}, {QStringLiteral("ca"), &make<AppLocalizationsCa>},
        {QStringLiteral("de"), &make<AppLocalizationsDe>}, {QStringLiteral("el"), &make<AppLocalizationsEl>},
        {QStringLiteral("en"), &make<AppLocalizationsEn>}, {QStringLiteral("fr"), &make<AppLocalizationsFr>},
        {QStringLiteral("he"), &make<AppLocalizationsHe>}, {QStringLiteral("hi"), &make<AppLocalizationsHi>},
        {QStringLiteral("id"), &make<AppLocalizationsId>}, {QStringLiteral("it"), &make<AppLocalizationsIt>},
        {QStringLiteral("ja"), &make<AppLocalizationsJa>}, {QStringLiteral("ko"), &make<AppLocalizationsKo>},
        {QStringLiteral("nl"), &make<AppLocalizationsNl>}, {QStringLiteral("pt"), &make<AppLocalizationsPt>},
        {QStringLiteral("ru"), &make<AppLocalizationsRu>}, {QStringLiteral("uk"), &make<AppLocalizationsUk>},
        {QStringLiteral("zh"), &make<AppLocalizationsZh>},
    };
    // value() returns a null pointer for an unknown language, which leads on to the throw.
    if (const Factory factory = kTables.value(language)) {
        return factory();
    }
    throw UnsupportedLocaleError(
        QStringLiteral(
            "AppLocalizations.delegate failed to load unsupported locale \"%1\". This is likely an "
            "issue with the localizations generation tool. Please report it with a sample app that "
            "reproduces it and the configuration of the text generator.")
            .arg(locale.toString())
            .toStdString());
}
