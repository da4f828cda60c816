/*
 * Brings language and country codes into one canonical form, so that locales can be compared by
 * their codes. The constructor does this work, and fromTag and fromQLocale both end in it. Unknown
 * codes pass through unchanged; whether the interface offers a locale is for callers to test
 * against supportedLocales.
 */
#include "core/locale/app_locale.h"

#include <QLocale>

#include <array>
#include <utility>

namespace {

using Replacement = std::pair<QStringView, QStringView>;

// Deprecated subtags of the language subtag registry and their preferred values.
constexpr std::array kLanguageReplacements{
    Replacement{u"in", u"id"},   Replacement{u"iw", u"he"},   Replacement{u"ji", u"yi"},
    Replacement{u"jw", u"jv"},   Replacement{u"mo", u"ro"},   Replacement{u"aam", u"aas"},
    Replacement{u"adp", u"dz"},  Replacement{u"aue", u"ktz"}, Replacement{u"ayx", u"nun"},
    Replacement{u"bjd", u"drl"}, Replacement{u"ccq", u"rki"}, Replacement{u"cjr", u"mom"},
    Replacement{u"cka", u"cmr"}, Replacement{u"cmk", u"xch"}, Replacement{u"drh", u"khk"},
    Replacement{u"drw", u"prs"}, Replacement{u"gav", u"dev"}, Replacement{u"hrr", u"jal"},
    Replacement{u"ibi", u"opa"}, Replacement{u"kgh", u"kml"}, Replacement{u"lcq", u"ppr"},
    Replacement{u"mst", u"mry"}, Replacement{u"myt", u"mry"}, Replacement{u"sca", u"hle"},
    Replacement{u"tie", u"ras"}, Replacement{u"tkk", u"twm"}, Replacement{u"tlw", u"weo"},
    Replacement{u"tnf", u"prs"}, Replacement{u"ybd", u"rki"}, Replacement{u"yma", u"lrr"},
};

// Keys are upper case because the constructor changes the case before looking them up; the
// language table is lower case for the same reason.
constexpr std::array kCountryReplacements{
    Replacement{u"BU", u"MM"}, Replacement{u"DD", u"DE"}, Replacement{u"FX", u"FR"},
    Replacement{u"TP", u"TL"}, Replacement{u"YD", u"YE"}, Replacement{u"ZR", u"CD"},
};

// Replaces once and does not look up the result again, so the preferred code of an entry must not
// itself be a deprecated one.
template <std::size_t N>
QString canonical(QString code, const std::array<Replacement, N>& replacements) {
    for (const auto& [deprecated, preferred] : replacements) {
        if (code == deprecated) {
            return preferred.toString();
        }
    }
    return code;
}

}  // namespace

// Case comes before replacement: "IW" becomes "iw", then "he". An empty country matches no entry
// and stays empty.
AppLocale::AppLocale(QStringView languageCode, QStringView countryCode)
    : m_languageCode(canonical(languageCode.toString().toLower(), kLanguageReplacements)),
      m_countryCode(canonical(countryCode.toString().toUpper(), kCountryReplacements)) {}

// Splits at both separators, even mixed ones: "zh-Hant_TW" gives zh, Hant and TW; Hant is passed
// over for its length, and the result is zh with country TW.
AppLocale AppLocale::fromTag(QStringView tag) {
    QList<QStringView> subtags;
    for (const QStringView subtag : tag.tokenize(u'-')) {
        for (const QStringView part : subtag.tokenize(u'_')) {
            subtags.append(part);
        }
    }
    if (subtags.isEmpty()) {
        return AppLocale();
    }
    // A script subtag has four letters; a country (region) subtag two letters or three digits.
    for (qsizetype i = 1; i < subtags.size(); ++i) {
        // Only the length is tested, and the first fit after the language wins, so "es-419" gets
        // the country 419.
        if (subtags[i].size() == 2 || subtags[i].size() == 3) {
            return AppLocale(subtags.first(), subtags[i]);
        }
    }
    return AppLocale(subtags.first());
}

AppLocale AppLocale::fromQLocale(const QLocale& locale) {
    const QString country = locale.territory() == QLocale::AnyTerritory
                                ? QString()
                                : QLocale::territoryToCode(locale.territory());
    // The two-letter code is preferred because the supported locales use it; languages without
    // one, such as Hawaiian ("haw"), get their longer code.
    QString language = QLocale::languageToCode(locale.language(), QLocale::ISO639Part1);
    if (language.isEmpty()) {
        language = QLocale::languageToCode(locale.language());
    }
    return AppLocale(language, country);
}

// Built on the first call and shared afterwards, so pointers to its elements stay valid between
// calls.
const QList<AppLocale>& AppLocale::supportedLocales() {
    static const QList<AppLocale> locales{
        AppLocale(u"ar"), AppLocale(u"ca"), AppLocale(u"de"),        AppLocale(u"el"),
        AppLocale(u"en"), AppLocale(u"fr"), AppLocale(u"he"),        AppLocale(u"hi"),
        AppLocale(u"id"), AppLocale(u"it"), AppLocale(u"ja"),        AppLocale(u"ko"),
        AppLocale(u"nl"), AppLocale(u"pt"), AppLocale(u"pt", u"BR"), AppLocale(u"pt", u"PT"),
        AppLocale(u"ru"), AppLocale(u"uk"), AppLocale(u"zh"),
    };
    return locales;
}

// Decided by the language alone; the country plays no part.
bool AppLocale::isRightToLeft() const {
    return QLocale(m_languageCode).textDirection() == Qt::RightToLeft;
}

QString AppLocale::toString() const {
    return hasCountry() ? m_languageCode + u'_' + m_countryCode : m_languageCode;
}

// The form LanguageCubit stores and fromTag reads back.
QString AppLocale::toLanguageTag() const {
    return hasCountry() ? m_languageCode + u'-' + m_countryCode : m_languageCode;
}
