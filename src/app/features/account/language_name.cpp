/*
 * Names a locale's language in that language, looked up by the language code alone; region and
 * script play no part.
 */
#include "features/account/language_name.h"

#include "core/locale/app_locale.h"

#include <QHash>

QString getLanguageName(const AppLocale& locale) {
    // Built on the first call and only read afterwards. A new language needs its canonical code as
    // the key. One without an entry falls back to its code: "sv" comes back as "sv", so the result
    // is empty only if the code is.
    static const QHash<QString, QString> names{
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("es"), QStringLiteral("Español")},
        {QStringLiteral("fr"), QStringLiteral("Français")},
        {QStringLiteral("de"), QStringLiteral("Deutsch")},
        {QStringLiteral("it"), QStringLiteral("Italiano")},
        {QStringLiteral("pt"), QStringLiteral("Português")},
        {QStringLiteral("ru"), QStringLiteral("Русский")},
        {QStringLiteral("ja"), QStringLiteral("日本語")},
        {QStringLiteral("ko"), QStringLiteral("한국어")},
        {QStringLiteral("zh"), QStringLiteral("中文")},
        {QStringLiteral("ar"), QStringLiteral("العربية")},
        {QStringLiteral("hi"), QStringLiteral("हिन्दी")},
        {QStringLiteral("id"), QStringLiteral("Bahasa Indonesia")},
        {QStringLiteral("nl"), QStringLiteral("Nederlands")},
        {QStringLiteral("uk"), QStringLiteral("Українська")},
        {QStringLiteral("he"), QStringLiteral("עברית")},
        {QStringLiteral("ca"), QStringLiteral("Català")},
        {QStringLiteral("el"), QStringLiteral("Ελληνικά")},
    };
    // AppLocale keeps its codes canonical, so "iw" arrives here as "he".
    return names.value(locale.languageCode(), locale.languageCode());
}
