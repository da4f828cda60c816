#pragma once

#include <QString>

class AppLocale;

/// The name of `locale`'s language in that language ("Português" for every Portuguese locale); the
/// language code itself for a language without a name here.
QString getLanguageName(const AppLocale& locale);
