#pragma once

#include "core/locale/app_locale.h"

/// The interface language. It has no equality on purpose: every published state is a change, so a
/// repeated choice still rebuilds the app.
struct LanguageState {
    AppLocale locale;
};
