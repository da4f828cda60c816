/*
 * Chooses the interface language at start and publishes later choices. The constructor begins with
 * English and queues loadLanguage, which tries the stored tag, then the system language, then
 * English, and emits exactly once. changeLanguage writes the preference that loadLanguage reads at
 * the next start.
 */
#include "core/language/language_cubit.h"

#include "core/language/language_settings.h"

#include <QLocale>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

// The pointer leads into the static list of supported locales, so it outlives the call; null means
// no match.
const AppLocale* findSupported(const std::function<bool(const AppLocale&)>& matches) {
    const QList<AppLocale>& supported = AppLocale::supportedLocales();
    const auto found = std::find_if(supported.begin(), supported.end(), matches);
    return found == supported.end() ? nullptr : &*found;
}

}  // namespace

LanguageCubit::LanguageCubit(QObject* parent) : Cubit(LanguageState{AppLocale(u"en")}, parent) {
    // The zero timer runs the load from the event loop, after the constructor's caller has had
    // time to subscribe. With `this` as context, the call is dropped if the cubit is destroyed
    // first.
    QTimer::singleShot(0, this, &LanguageCubit::loadLanguage);
}

void LanguageCubit::loadLanguage() {
    const QString stored = QSettings().value(LanguageSettings::kSelectedLanguageCode).toString();
    if (!stored.isEmpty()) {
        // A full tag keeps a regional choice such as pt-PT; a bare code picks the language alone.
        const AppLocale storedLocale = AppLocale::fromTag(stored);
        if (storedLocale.hasCountry() &&
            findSupported([&](const AppLocale& l) { return l == storedLocale; })) {
            emit(LanguageState{storedLocale});
            return;
        }
        if (findSupported([&](const AppLocale& l) { return l.languageCode() == stored; })) {
            emit(LanguageState{AppLocale(stored)});
            return;
        }
    }
    // The system's country is ignored: pt_BR selects plain "pt".
    const QString systemLanguage = AppLocale::fromQLocale(QLocale()).languageCode();
    if (findSupported([&](const AppLocale& l) { return l.languageCode() == systemLanguage; })) {
        emit(LanguageState{AppLocale(systemLanguage)});
        return;
    }
    emit(LanguageState{AppLocale(u"en")});
}

QCoro::Task<void> LanguageCubit::changeLanguage(AppLocale locale) {
    QSettings settings;
    settings.setValue(LanguageSettings::kSelectedLanguageCode, locale.toLanguageTag());
    // Forces the write now, so that status() can report a failure before the state is published.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        throw std::runtime_error("the interface language could not be stored in the preferences");
    }
    emit(LanguageState{std::move(locale)});
    co_return;
}
