/*
 * Turns a fixed table of speech locales into the lists a screen can offer. Each row holds only a
 * name and a code; the flag is worked out from the code's region when the list is built. The
 * dropdown entries are made from that same list, so both keep the table's order and a new row
 * shows up in both. Nothing is cached: each call builds its list anew.
 */
#include "shared/utils/language_locale_utils.h"

#include <array>

namespace {

// One row of the table below, kept as literals so that the table can be constexpr; QString objects
// are made only when a list is asked for. A new row needs a code that ends in a region of two
// letters from A to Z, because the flag is computed from them. Its position matters too: the
// English rows and three Spanish ones lead, and the rest follow in order of their codes.
struct SpeechLocale {
    // Shown to the user as it stands, in English whatever the app's language.
    const char16_t* longLocaleName;
    // Language, an optional script and the region, joined by hyphens, as in en-US or cmn-Hans-CN.
    const char16_t* localeCode;
};

// English name of the language with its region, the order the transcription screen lists them in.
constexpr std::array kSpeechLocales{
    SpeechLocale{u"English (United States)", u"en-US"},
    SpeechLocale{u"English (United Kingdom)", u"en-GB"},
    SpeechLocale{u"English (Australia)", u"en-AU"},
    SpeechLocale{u"English (Canada)", u"en-CA"},
    SpeechLocale{u"English (India)", u"en-IN"},
    SpeechLocale{u"English (Ireland)", u"en-IE"},
    SpeechLocale{u"English (New Zealand)", u"en-NZ"},
    SpeechLocale{u"English (South Africa)", u"en-ZA"},
    SpeechLocale{u"English (Philippines)", u"en-PH"},
    SpeechLocale{u"English (Singapore)", u"en-SG"},
    SpeechLocale{u"English (Hong Kong)", u"en-HK"},
    SpeechLocale{u"English (Pakistan)", u"en-PK"},
    SpeechLocale{u"English (Ghana)", u"en-GH"},
    SpeechLocale{u"English (Kenya)", u"en-KE"},
    SpeechLocale{u"English (Nigeria)", u"en-NG"},
    SpeechLocale{u"English (Tanzania)", u"en-TZ"},
    SpeechLocale{u"Spanish (Spain)", u"es-ES"},
    SpeechLocale{u"Spanish (United States)", u"es-US"},
    SpeechLocale{u"Spanish (Mexico)", u"es-MX"},
    SpeechLocale{u"Afrikaans (South Africa)", u"af-ZA"},
    SpeechLocale{u"Amharic (Ethiopia)", u"am-ET"},
    SpeechLocale{u"Arabic (United Arab Emirates)", u"ar-AE"},
    SpeechLocale{u"Arabic (Bahrain)", u"ar-BH"},
    SpeechLocale{u"Arabic (Algeria)", u"ar-DZ"},
    SpeechLocale{u"Arabic (Egypt)", u"ar-EG"},
    SpeechLocale{u"Arabic (Israel)", u"ar-IL"},
    SpeechLocale{u"Arabic (Iraq)", u"ar-IQ"},
    SpeechLocale{u"Arabic (Jordan)", u"ar-JO"},
    SpeechLocale{u"Arabic (Kuwait)", u"ar-KW"},
    SpeechLocale{u"Arabic (Lebanon)", u"ar-LB"},
    SpeechLocale{u"Arabic (Morocco)", u"ar-MA"},
    SpeechLocale{u"Arabic (Mauritania)", u"ar-MR"},
    SpeechLocale{u"Arabic (Oman)", u"ar-OM"},
    SpeechLocale{u"Arabic (State of Palestine)", u"ar-PS"},
    SpeechLocale{u"Arabic (Qatar)", u"ar-QA"},
    SpeechLocale{u"Arabic (Saudi Arabia)", u"ar-SA"},
    SpeechLocale{u"Arabic (Syria)", u"ar-SY"},
    SpeechLocale{u"Arabic (Tunisia)", u"ar-TN"},
    SpeechLocale{u"Arabic (Yemen)", u"ar-YE"},
    SpeechLocale{u"Azerbaijani (Azerbaijan)", u"az-AZ"},
    SpeechLocale{u"Bulgarian (Bulgaria)", u"bg-BG"},
    SpeechLocale{u"Bengali (Bangladesh)", u"bn-BD"},
    SpeechLocale{u"Bengali (India)", u"bn-IN"},
    SpeechLocale{u"Bosnian (Bosnia and Herzegovina)", u"bs-BA"},
    SpeechLocale{u"Catalan (Spain)", u"ca-ES"},
    SpeechLocale{u"Chinese (Simplified, China)", u"cmn-Hans-CN"},
    SpeechLocale{u"Chinese (Simplified, Hong Kong)", u"cmn-Hans-HK"},
    SpeechLocale{u"Chinese (Traditional, Taiwan)", u"cmn-Hant-TW"},
    SpeechLocale{u"Czech (Czech Republic)", u"cs-CZ"},
    SpeechLocale{u"Danish (Denmark)", u"da-DK"},
    SpeechLocale{u"German (Austria)", u"de-AT"},
    SpeechLocale{u"German (Switzerland)", u"de-CH"},
    SpeechLocale{u"German (Germany)", u"de-DE"},
    SpeechLocale{u"Greek (Greece)", u"el-GR"},
    SpeechLocale{u"Spanish (Argentina)", u"es-AR"},
    SpeechLocale{u"Spanish (Bolivia)", u"es-BO"},
    SpeechLocale{u"Spanish (Chile)", u"es-CL"},
    SpeechLocale{u"Spanish (Colombia)", u"es-CO"},
    SpeechLocale{u"Spanish (Costa Rica)", u"es-CR"},
    SpeechLocale{u"Spanish (Dominican Republic)", u"es-DO"},
    SpeechLocale{u"Spanish (Ecuador)", u"es-EC"},
    SpeechLocale{u"Spanish (Guatemala)", u"es-GT"},
    SpeechLocale{u"Spanish (Honduras)", u"es-HN"},
    SpeechLocale{u"Spanish (Nicaragua)", u"es-NI"},
    SpeechLocale{u"Spanish (Panama)", u"es-PA"},
    SpeechLocale{u"Spanish (Peru)", u"es-PE"},
    SpeechLocale{u"Spanish (Puerto Rico)", u"es-PR"},
    SpeechLocale{u"Spanish (Paraguay)", u"es-PY"},
    SpeechLocale{u"Spanish (El Salvador)", u"es-SV"},
    SpeechLocale{u"Spanish (Uruguay)", u"es-UY"},
    SpeechLocale{u"Spanish (Venezuela)", u"es-VE"},
    SpeechLocale{u"Estonian (Estonia)", u"et-EE"},
    SpeechLocale{u"Basque (Spain)", u"eu-ES"},
    SpeechLocale{u"Persian (Iran)", u"fa-IR"},
    SpeechLocale{u"Finnish (Finland)", u"fi-FI"},
    SpeechLocale{u"Filipino (Philippines)", u"fil-PH"},
    SpeechLocale{u"French (Belgium)", u"fr-BE"},
    SpeechLocale{u"French (Canada)", u"fr-CA"},
    SpeechLocale{u"French (Switzerland)", u"fr-CH"},
    SpeechLocale{u"French (France)", u"fr-FR"},
    SpeechLocale{u"Galician (Spain)", u"gl-ES"},
    SpeechLocale{u"Gujarati (India)", u"gu-IN"},
    SpeechLocale{u"Hindi (India)", u"hi-IN"},
    SpeechLocale{u"Croatian (Croatia)", u"hr-HR"},
    SpeechLocale{u"Hungarian (Hungary)", u"hu-HU"},
    SpeechLocale{u"Armenian (Armenia)", u"hy-AM"},
    SpeechLocale{u"Indonesian (Indonesia)", u"id-ID"},
    SpeechLocale{u"Icelandic (Iceland)", u"is-IS"},
    SpeechLocale{u"Italian (Switzerland)", u"it-CH"},
    SpeechLocale{u"Italian (Italy)", u"it-IT"},
    SpeechLocale{u"Hebrew (Israel)", u"iw-IL"},
    SpeechLocale{u"Japanese (Japan)", u"ja-JP"},
    SpeechLocale{u"Javanese (Indonesia)", u"jv-ID"},
    SpeechLocale{u"Georgian (Georgia)", u"ka-GE"},
    SpeechLocale{u"Kazakh (Kazakhstan)", u"kk-KZ"},
    SpeechLocale{u"Khmer (Cambodia)", u"km-KH"},
    SpeechLocale{u"Kannada (India)", u"kn-IN"},
    SpeechLocale{u"Korean (South Korea)", u"ko-KR"},
    SpeechLocale{u"Lao (Laos)", u"lo-LA"},
    SpeechLocale{u"Lithuanian (Lithuania)", u"lt-LT"},
    SpeechLocale{u"Latvian (Latvia)", u"lv-LV"},
    SpeechLocale{u"Macedonian (North Macedonia)", u"mk-MK"},
    SpeechLocale{u"Malayalam (India)", u"ml-IN"},
    SpeechLocale{u"Mongolian (Mongolia)", u"mn-MN"},
    SpeechLocale{u"Marathi (India)", u"mr-IN"},
    SpeechLocale{u"Malay (Malaysia)", u"ms-MY"},
    SpeechLocale{u"Burmese (Myanmar)", u"my-MM"},
    SpeechLocale{u"Nepali (Nepal)", u"ne-NP"},
    SpeechLocale{u"Dutch (Belgium)", u"nl-BE"},
    SpeechLocale{u"Dutch (Netherlands)", u"nl-NL"},
    SpeechLocale{u"Norwegian Bokmål (Norway)", u"no-NO"},
    SpeechLocale{u"Punjabi (Gurmukhi India)", u"pa-Guru-IN"},
    SpeechLocale{u"Polish (Poland)", u"pl-PL"},
    SpeechLocale{u"Portuguese (Brazil)", u"pt-BR"},
    SpeechLocale{u"Portuguese (Portugal)", u"pt-PT"},
    SpeechLocale{u"Romanian (Romania)", u"ro-RO"},
    SpeechLocale{u"Russian (Russia)", u"ru-RU"},
    SpeechLocale{u"Kinyarwanda (Rwanda)", u"rw-RW"},
    SpeechLocale{u"Sinhala (Sri Lanka)", u"si-LK"},
    SpeechLocale{u"Slovak (Slovakia)", u"sk-SK"},
    SpeechLocale{u"Slovenian (Slovenia)", u"sl-SI"},
    SpeechLocale{u"Albanian (Albania)", u"sq-AL"},
    SpeechLocale{u"Serbian (Serbia)", u"sr-RS"},
    SpeechLocale{u"Swati (Latin, South Africa)", u"ss-Latn-ZA"},
    SpeechLocale{u"Southern Sotho (South Africa)", u"st-ZA"},
    SpeechLocale{u"Sundanese (Indonesia)", u"su-ID"},
    SpeechLocale{u"Swedish (Sweden)", u"sv-SE"},
    SpeechLocale{u"Swahili (Kenya)", u"sw-KE"},
    SpeechLocale{u"Swahili (Tanzania)", u"sw-TZ"},
    SpeechLocale{u"Tamil (India)", u"ta-IN"},
    SpeechLocale{u"Tamil (Sri Lanka)", u"ta-LK"},
    SpeechLocale{u"Tamil (Malaysia)", u"ta-MY"},
    SpeechLocale{u"Tamil (Singapore)", u"ta-SG"},
    SpeechLocale{u"Telugu (India)", u"te-IN"},
    SpeechLocale{u"Thai (Thailand)", u"th-TH"},
    SpeechLocale{u"Tswana (Latin, South Africa)", u"tn-Latn-ZA"},
    SpeechLocale{u"Turkish (Turkey)", u"tr-TR"},
    SpeechLocale{u"Tsonga (South Africa)", u"ts-ZA"},
    SpeechLocale{u"Ukrainian (Ukraine)", u"uk-UA"},
    SpeechLocale{u"Urdu (India)", u"ur-IN"},
    SpeechLocale{u"Urdu (Pakistan)", u"ur-PK"},
    SpeechLocale{u"Uzbek (Uzbekistan)", u"uz-UZ"},
    SpeechLocale{u"Venda (South Africa)", u"ve-ZA"},
    SpeechLocale{u"Vietnamese (Vietnam)", u"vi-VN"},
    SpeechLocale{u"Xhosa (South Africa)", u"xh-ZA"},
    SpeechLocale{u"Chinese, Cantonese (Traditional Hong Kong)", u"yue-Hant-HK"},
    SpeechLocale{u"Zulu (South Africa)", u"zu-ZA"},
};

// The flag of the locale's region: the region letters as regional-indicator symbols.
QString flagEmoji(QStringView localeCode) {
    // Cuts after the last hyphen, not the first, so a script part is skipped: in cmn-Hans-CN the
    // last hyphen is at index 8 and the region is CN. Without a hyphen lastIndexOf gives -1, the
    // cut starts at 0 and the whole code is taken as the region. The view points into the caller's
    // string and copies nothing.
    const QStringView region = localeCode.mid(localeCode.lastIndexOf(u'-') + 1);
    QString flag;
    // The order of the letters counts, since a flag is the pair of symbols read in sequence.
    for (const QChar letter : region) {
        // U+1F1E6 stands for A and the other letters follow it in order. For US, U is 20 places
        // after A and gives U+1F1FA, S is 18 places after and gives U+1F1F8. Lower case is raised
        // first; a digit or other sign would land outside the 26 symbols, so regions must be
        // letters.
        const char32_t symbol = U'\U0001F1E6' + (letter.toUpper().unicode() - u'A');
        // The symbols lie beyond the 16-bit range, so each takes two QChars and a flag of two
        // letters has a length of 4.
        flag += QString::fromUcs4(&symbol, 1);
    }
    // A font without flag glyphs may show the two letters instead of a flag.
    return flag;
}

}  // namespace

// Rows that share a region get the same flag, such as en-IN, hi-IN and ta-IN, so the flag alone
// does not identify a locale; the code does.
QList<LanguageLocaleModel> LanguageLocaleUtils::speechLocales() {
    QList<LanguageLocaleModel> locales;
    // The final size is known, so the list need not grow while it is filled.
    locales.reserve(kSpeechLocales.size());
    for (const SpeechLocale& row : kSpeechLocales) {
        // Reads up to the literal's terminating zero. The string is kept in a local because it
        // serves twice, as the source of the flag and as the stored code.
        const QString code = QString::fromUtf16(row.localeCode);
        // The braces fill the model by position: flag, name, code. All three are QStrings, so a
        // swapped order would still compile.
        locales.append({flagEmoji(code), QString::fromUtf16(row.longLocaleName), code});
    }
    return locales;
}

// Pairs the text to show with the locale code as the item's value, so a choice yields en-US and
// not the displayed name.
QList<ZunoDropdownItem<QString>> LanguageLocaleUtils::getAllLanguagesAsDropdownItems() {
    QList<ZunoDropdownItem<QString>> items;
    // The returned list is a temporary that lives until the loop ends, so the references into it
    // stay valid.
    for (const LanguageLocaleModel& locale : speechLocales()) {
        // For the first row the text is the US flag, a space and English (United States), and the
        // value is en-US. The three empty braces leave the item's remaining fields at their empty
        // values; as the fields are filled by position, a change to their order in the item type
        // must be followed here.
        items.append({locale.emoji + u' ' + locale.longLocaleName, locale.localeCode, {}, {}, {}});
    }
    return items;
}
