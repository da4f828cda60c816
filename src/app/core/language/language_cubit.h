#pragma once

#include "core/language/language_state.h"
#include "core/state/cubit.h"

#include <QCoro/QCoroTask>

/// Owns the interface language: the user's stored choice, else the system language when the
/// interface has it, else English.
class LanguageCubit : public Cubit<LanguageState> {
    Q_OBJECT

public:
    /// Starts in English and publishes the stored or system language right after the event loop
    /// turns.
    explicit LanguageCubit(QObject* parent = nullptr);

    /// Stores `locale` and publishes it as given. Throws std::runtime_error when the preferences
    /// cannot be written; nothing is published then.
    QCoro::Task<void> changeLanguage(AppLocale locale);

private:
    void loadLanguage();
};
