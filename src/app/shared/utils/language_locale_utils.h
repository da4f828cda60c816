#pragma once

#include "shared/utils/language_locale_model.h"
#include "shared/widgets/zuno_dropdown/zuno_dropdown_item.h"

#include <QList>

/// The speech-recognition locales of the transcription screen (147, United States English first).
class LanguageLocaleUtils {
public:
    static QList<LanguageLocaleModel> speechLocales();
    /// One entry per speech locale, labelled with its flag and name, valued with its locale code.
    static QList<ZunoDropdownItem<QString>> getAllLanguagesAsDropdownItems();
};
