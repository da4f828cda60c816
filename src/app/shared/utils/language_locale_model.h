/*
 * A plain value of three strings that can be compared and printed.
 */
#pragma once

#include <QString>

/// One speech-recognition locale offered by the transcription screen.
struct LanguageLocaleModel {
    QString emoji;
    QString longLocaleName;
    QString localeCode;

    // Equal only when flag, name and code all match.
    bool operator==(const LanguageLocaleModel&) const = default;

    QString toString() const {
        return QStringLiteral("LanguageLocaleModel(emoji: %1, longLocaleName: %2, localeCode: %3)")
            .arg(emoji, longLocaleName, localeCode);
    }
};
