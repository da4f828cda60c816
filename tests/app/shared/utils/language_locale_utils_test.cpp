/*
 * Checks the table of speech locales and the dropdown entries built from it. Size, uniqueness and
 * flag are tested over the whole list, while names, flags and positions are sampled at single
 * codes.
 */
#include "shared/utils/language_locale_utils.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(LanguageLocaleUtils, OffersEverySpeechLocaleOnceWithItsFlag) {
    const QList<LanguageLocaleModel> locales = LanguageLocaleUtils::speechLocales();
    ASSERT_EQ(locales.size(), 147);
    QSet<QString> codes;
    for (const LanguageLocaleModel& locale : locales) {
        codes.insert(locale.localeCode);
        EXPECT_EQ(locale.emoji.size(), 4) << locale.localeCode.toStdString();  // two surrogate pairs
    }
    // A set drops duplicates, so the same size as the list means that no code occurs twice.
    EXPECT_EQ(codes.size(), 147);

    const auto byCode = [&](const QString& code) {
        // The search result is dereferenced unchecked, so byCode may only be asked for codes that
        // are in the list.
        return *std::find_if(locales.begin(), locales.end(),
                             [&](const auto& l) { return l.localeCode == code; });
    };
    EXPECT_EQ(byCode(u"iw-IL"_s).longLocaleName, u"Hebrew (Israel)"_s);
    EXPECT_EQ(byCode(u"iw-IL"_s).emoji, u"🇮🇱"_s);
    EXPECT_EQ(byCode(u"cmn-Hans-CN"_s).longLocaleName, u"Chinese (Simplified, China)"_s);
    EXPECT_EQ(byCode(u"pa-Guru-IN"_s).emoji, u"🇮🇳"_s);
    EXPECT_EQ(byCode(u"yue-Hant-HK"_s).longLocaleName, u"Chinese, Cantonese (Traditional Hong Kong)"_s);
    EXPECT_EQ(
        byCode(u"en-US"_s).toString(),
        u"LanguageLocaleModel(emoji: 🇺🇸, longLocaleName: English (United States), localeCode: en-US)"_s);
    // The order of the list is fixed as well, not just its content.
    EXPECT_EQ(locales[16].localeCode, u"es-ES"_s);
    EXPECT_EQ(locales[18].localeCode, u"es-MX"_s);
}

TEST(LanguageLocaleUtils, LabelsDropdownEntriesWithFlagAndName) {
    const auto items = LanguageLocaleUtils::getAllLanguagesAsDropdownItems();
    ASSERT_EQ(items.size(), 147);
    EXPECT_EQ(items.first().label, u"🇺🇸 English (United States)"_s);
    EXPECT_EQ(items.first().value, u"en-US"_s);
    // The item compared here carries a different label, so the two are equal only because equality
    // leaves the label out.
    EXPECT_EQ(items[1], (ZunoDropdownItem<QString>{u"another label"_s, u"en-GB"_s, {}, {}, {}}));
}

}  // namespace
