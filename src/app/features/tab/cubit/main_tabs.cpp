#include "features/tab/cubit/main_tabs.h"

#include "l10n/app_localizations.h"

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
    return {};
}
