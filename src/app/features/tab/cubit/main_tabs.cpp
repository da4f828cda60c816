/*
 * Turns a main tab into its name, its localized title and its icon, with one switch for each. None
 * of the switches has a default case, so a value outside the enum drops to the fallback after it;
 * a new tab needs a case in all three.
 */
#include "features/tab/cubit/main_tabs.h"

#include "l10n/app_localizations.h"
#include "shared/widgets/zuno_glyph.h"

QString toString(MainTabs tab) {
    switch (tab) {
        case MainTabs::home:
            return QStringLiteral("home");
        case MainTabs::chatHistory:
            return QStringLiteral("chatHistory");
        case MainTabs::discovery:
            return QStringLiteral("discovery");
        case MainTabs::account:
            return QStringLiteral("account");
    }
    return QStringLiteral("unknown");
}

QString getTitle(MainTabs tab, const QWidget* context) {
    const AppLocalizations& texts = AppLocalizations::of(context);
    switch (tab) {
        case MainTabs::home:
            return texts.home();
        case MainTabs::chatHistory:
            return texts.chatHistory();
        case MainTabs::discovery:
            return texts.discovery();
        case MainTabs::account:
            return texts.account();
    }
    // An out-of-range value gets an empty title, whereas toString() gives a visible word for it.
    return {};
}

ZunoGlyph glyphOf(MainTabs tab) {
    switch (tab) {
        case MainTabs::home:
            return ZunoGlyph::house;
        case MainTabs::chatHistory:
            return ZunoGlyph::chatHistory;
        case MainTabs::discovery:
            return ZunoGlyph::explore;
        case MainTabs::account:
            return ZunoGlyph::person;
    }
    return ZunoGlyph::house;
}
