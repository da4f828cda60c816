/*
 * Keeps one set of interface texts per widget tree and offers two ways to reach it: up the parent
 * chain from a widget, or through the newest live scope. Constructor and destructor keep the
 * shared list of scopes current. A locale change swaps the texts first and tells listeners last.
 */
#include "l10n/localization_scope.h"

#include "core/helpers/log_helper.h"
#include "l10n/app_localizations_delegate.h"
#include "l10n/layout_direction_style.h"

#include <QList>
#include <QWidget>

namespace {

// Every live scope, oldest first. UI thread only.
QList<const LocalizationScope*>& liveScopes() {
    static QList<const LocalizationScope*> scopes;
    return scopes;
}

}  // namespace

LocalizationScope::LocalizationScope(QWidget* root)
    : QObject(root), m_root(root), m_locale(u"en"), m_localizations(lookupAppLocalizations(m_locale)) {
    liveScopes().append(this);
    LayoutDirectionStyle::install();
}

LocalizationScope::~LocalizationScope() {
    liveScopes().removeOne(this);
}

const LocalizationScope* LocalizationScope::current() {
    return liveScopes().isEmpty() ? nullptr : liveScopes().last();
}

const LocalizationScope* LocalizationScope::find(const QWidget* widget) {
    // Starts at the widget itself and looks at direct children only, so an inner scope wins over
    // an outer one.
    for (const QWidget* current = widget; current; current = current->parentWidget()) {
        if (const auto* scope =
                current->findChild<LocalizationScope*>(QString(), Qt::FindDirectChildrenOnly)) {
            return scope;
        }
    }
    return nullptr;
}

const AppLocalizations& LocalizationScope::currentLocalizations() {
    if (const LocalizationScope* scope = current()) {
        return scope->localizations();
    }
    static const std::unique_ptr<AppLocalizations> english = lookupAppLocalizations(AppLocale(u"en"));
    return *english;
}

void LocalizationScope::setLocale(const AppLocale& locale) {
    const AppLocalizationsDelegate& delegate = AppLocalizations::delegate;
    AppLocale chosen = locale;
    if (!delegate.isSupported(chosen)) {
        logWarning(
            QStringLiteral("no interface texts for locale %1, showing English").arg(locale.toString()));
        chosen = AppLocale(u"en");
    }
    // This destroys the previous texts, so a reference taken from localizations() must not be kept
    // across a locale change. Texts, locale and direction are all set before the signal because
    // listeners read them while it runs.
    m_localizations = delegate.load(chosen);
    m_locale = chosen;
    m_root->setLayoutDirection(chosen.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    Q_EMIT localizationsChanged();
}
