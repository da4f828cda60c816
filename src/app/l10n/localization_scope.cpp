#include "l10n/localization_scope.h"

#include "core/helpers/log_helper.h"
#include "l10n/app_localizations_delegate.h"

#include <QWidget>

LocalizationScope::LocalizationScope(QWidget* root)
    : QObject(root), m_root(root), m_locale(u"en"), m_localizations(lookupAppLocalizations(m_locale)) {}

const LocalizationScope* LocalizationScope::find(const QWidget* widget) {
    for (const QWidget* current = widget; current; current = current->parentWidget()) {
        if (const auto* scope =
                current->findChild<LocalizationScope*>(QString(), Qt::FindDirectChildrenOnly)) {
            return scope;
        }
    }
    return nullptr;
}

void LocalizationScope::setLocale(const AppLocale& locale) {
    const AppLocalizationsDelegate& delegate = AppLocalizations::delegate;
    AppLocale chosen = locale;
    if (!delegate.isSupported(chosen)) {
        logWarning(
            QStringLiteral("no interface texts for locale %1, showing English").arg(locale.toString()));
        chosen = AppLocale(u"en");
    }
    m_localizations = delegate.load(chosen);
    m_locale = chosen;
    m_root->setLayoutDirection(chosen.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    Q_EMIT localizationsChanged();
}
