/*
 * Checks how a locale is turned into a table of texts, from the parsing and canonical form of a
 * tag, through the choice of table, to the scope that serves a widget. Locale comparisons rest on
 * the canonical form, so deprecated codes and their replacements count as the same. The scope
 * tests build small widget trees and change the locale in sequence, each check depending on the
 * changes before it. The last part tests the parsing and filling of message patterns, which needs
 * no widgets.
 */
#include "l10n/app_localizations.h"

#include "l10n/app_localizations_de.h"
#include "l10n/app_localizations_delegate.h"
#include "l10n/app_localizations_en.h"
#include "l10n/app_localizations_he.h"
#include "l10n/app_localizations_id.h"
#include "l10n/app_localizations_pt.h"
#include "l10n/app_localizations_zh.h"
#include "l10n/localization_scope.h"
#include "l10n/message_pattern.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QWidget>

#include <typeinfo>

using namespace Qt::StringLiterals;

namespace {

struct LookupCase {
    const char* name;
    QString tag;
    // A reference is enough, as type_info objects live until the program ends.
    const std::type_info& table;
};

class Lookup : public testing::TestWithParam<LookupCase> {};

TEST_P(Lookup, PicksTheTableOfTheCanonicalLanguage) {
    const auto table = lookupAppLocalizations(AppLocale::fromTag(GetParam().tag));
    // typeid of the dereferenced pointer gives the table's dynamic type, and the match is exact. A
    // Brazilian table would not pass for the general Portuguese one, even if one class derives
    // from the other.
    EXPECT_EQ(typeid(*table), GetParam().table) << typeid(*table).name();
}

// Only Brazil and Portugal have Portuguese tables of their own, so pt-AO falls back to the general
// one. The other rows cover deprecated codes, a script between language and country, both
// separators and unusual letter case.
INSTANTIATE_TEST_SUITE_P(
    Locales, Lookup,
    testing::Values(LookupCase{"pt_BR", u"pt-BR"_s, typeid(AppLocalizationsPtBr)},
                    LookupCase{"pt_PT", u"pt_PT"_s, typeid(AppLocalizationsPtPt)},
                    LookupCase{"pt_AO", u"pt-AO"_s, typeid(AppLocalizationsPt)},
                    LookupCase{"pt", u"pt"_s, typeid(AppLocalizationsPt)},
                    LookupCase{"iw_deprecated_hebrew", u"iw"_s, typeid(AppLocalizationsHe)},
                    LookupCase{"in_deprecated_indonesian", u"in-ID"_s, typeid(AppLocalizationsId)},
                    LookupCase{"zh_TW", u"zh-Hant-TW"_s, typeid(AppLocalizationsZh)},
                    LookupCase{"en_GB", u"en-GB"_s, typeid(AppLocalizationsEn)},
                    LookupCase{"upper_case_tag", u"DE-at"_s, typeid(AppLocalizationsDe)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Lookup, RefusesALanguageWithoutATable) {
    try {
        lookupAppLocalizations(AppLocale(u"es", u"MX"));
        // Reached only when nothing was thrown. An exception of another type is not caught here
        // and fails the test through the framework.
        FAIL() << "es has no table";
    } catch (const UnsupportedLocaleError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what())
                        .startsWith(u"AppLocalizations.delegate failed to load unsupported locale \"es_MX\". "
                                    "This is likely an issue with the localizations generation tool."_s))
            << error.what();
    }
}

TEST(AppLocaleTest, CanonicalisesDeprecatedCodes) {
    EXPECT_EQ(AppLocale(u"iw"), AppLocale(u"he"));
    EXPECT_EQ(AppLocale(u"mo").languageCode(), u"ro"_s);
    EXPECT_EQ(AppLocale(u"de", u"DD").countryCode(), u"DE"_s);
    EXPECT_EQ(AppLocale(u"my", u"BU").countryCode(), u"MM"_s);
    EXPECT_EQ(AppLocale::fromTag(u"pt_PT").toLanguageTag(), u"pt-PT"_s);
    // The script is left out of the comparison, so a tag with Hant equals a locale made from
    // language and country alone.
    EXPECT_EQ(AppLocale::fromTag(u"zh-Hant-TW"), AppLocale(u"zh", u"TW"));
    EXPECT_EQ(AppLocale::fromQLocale(QLocale(QLocale::Portuguese, QLocale::Portugal)),
              AppLocale(u"pt", u"PT"));
}

TEST(Delegate, SupportsEveryCountryOfASupportedLanguageAndNothingElse) {
    const AppLocalizationsDelegate& delegate = AppLocalizations::delegate;
    EXPECT_FALSE(delegate.isSupported(AppLocale(u"es")));
    EXPECT_TRUE(delegate.isSupported(AppLocale(u"uk")));
    // No table exists for this country, but the support check goes by the language.
    EXPECT_TRUE(delegate.isSupported(AppLocale(u"pt", u"MZ")));
    EXPECT_TRUE(delegate.isSupported(AppLocale(u"iw")));
    EXPECT_EQ(delegate.load(AppLocale(u"de"))->home(), AppLocalizationsDe().home());
    const AppLocalizationsDelegate other;
    // Even a different delegate object asks for no reload.
    EXPECT_FALSE(delegate.shouldReload(other));
    EXPECT_FALSE(delegate.shouldReload(delegate));
}

TEST(SupportedLocales, ListNineteenLocalesWithTheVariantsAfterPortuguese) {
    QStringList names;
    for (const AppLocale& locale : AppLocalizations::supportedLocales()) {
        names.append(locale.toString());
    }
    // The comparison covers the order too, so a new locale has to be added here at its place in
    // the list.
    EXPECT_EQ(names.join(u' '), u"ar ca de el en fr he hi id it ja ko nl pt pt_BR pt_PT ru uk zh"_s);
}

TEST(LocalizationScopeTest, ServesTheNearestScopeAndFollowsTheLayoutDirection) {
    QWidget root;
    auto* page = new QWidget(&root);
    auto* label = new QLabel(page);
    // Added after the page and label exist, so it must also serve widgets that were there before
    // it.
    auto* scope = new LocalizationScope(&root);
    QSignalSpy changed(scope, &LocalizationScope::localizationsChanged);

    // Before a locale is set, the scope serves English.
    EXPECT_EQ(AppLocalizations::of(label).home(), u"Home"_s);
    scope->setLocale(AppLocale(u"he"));
    // Compares addresses: the lookup returns the scope's own table and not an equal copy.
    EXPECT_EQ(&AppLocalizations::of(label), &scope->localizations());
    EXPECT_EQ(AppLocalizations::of(label).cancel(), AppLocalizationsHe().cancel());
    EXPECT_EQ(label->layoutDirection(), Qt::RightToLeft);
    scope->setLocale(AppLocale(u"ar"));
    EXPECT_EQ(label->layoutDirection(), Qt::RightToLeft);
    scope->setLocale(AppLocale(u"de"));
    EXPECT_EQ(label->layoutDirection(), Qt::LeftToRight);
    // One signal for each of the three changes so far, to he, ar and de.
    EXPECT_EQ(changed.count(), 3);

    // The label sits under the page, so this scope is now nearer to it than the outer one. The
    // root is above the page and keeps the German texts.
    auto* innerScope = new LocalizationScope(page);
    innerScope->setLocale(AppLocale(u"zh"));
    EXPECT_EQ(AppLocalizations::of(label).home(), AppLocalizationsZh().home());
    EXPECT_EQ(AppLocalizations::of(&root).home(), AppLocalizationsDe().home());

    // There is no Swedish table, so the scope falls back to English and reports that as its
    // locale, not the one asked for.
    scope->setLocale(AppLocale(u"sv"));
    EXPECT_EQ(scope->locale(), AppLocale(u"en"));
}

// A lookup outside every scope fails the test, while the app goes on in the language it shows.
TEST(LocalizationScopeTest, AWidgetOutsideEveryScopeFailsTheTestAndGetsTheAppsLanguage) {
    QWidget root;
    auto* scope = new LocalizationScope(&root);
    // German rather than the default English, so the check at the end can tell the app's current
    // language from a plain fallback.
    scope->setLocale(AppLocale(u"de"));
    QWidget orphan;
    QString home;
    // The macro catches the expected failure, which would otherwise fail this test, and checks
    // that its message contains the given text. The assignment still runs, so the returned text
    // can be checked afterwards.
    EXPECT_NONFATAL_FAILURE(home = AppLocalizations::of(&orphan).home(), "outside every localization scope");
    EXPECT_EQ(home, AppLocalizationsDe().home());
}

struct PatternCase {
    const char* name;
    QString pattern;
    QString formatted;  // with a = "1", b = "2"; empty when the pattern must be refused
};

class MessagePatternTest : public testing::TestWithParam<PatternCase> {};

TEST_P(MessagePatternTest, JoinsPiecesAndParametersInOrder) {
    QString error;
    const auto pieces = MessagePattern::parse(GetParam().pattern, &error);
    // An empty expectation means refusal, so a pattern that is valid but formats to nothing cannot
    // be written as a case here. A refused pattern must also leave an error message, and it is
    // never passed to format().
    if (GetParam().formatted.isEmpty()) {
        EXPECT_FALSE(pieces.has_value());
        EXPECT_FALSE(error.isEmpty());
        return;
    }
    ASSERT_TRUE(pieces.has_value()) << error.toStdString();
    // Both arguments are given for each pattern, so one that the pattern does not use must do no
    // harm.
    EXPECT_EQ(MessagePattern::format(GetParam().pattern, {{u"a", u"1"_s}, {u"b", u"2"_s}}),
              GetParam().formatted);
}

// A name without an argument keeps its braces, so "x {c}" comes back unchanged, while "{a}{a}"
// uses one argument twice and gives "11". Unbalanced, nested and empty braces are refused by the
// parser.
INSTANTIATE_TEST_SUITE_P(Patterns, MessagePatternTest,
                         testing::Values(PatternCase{"parameter_first", u"{a} days"_s, u"1 days"_s},
                                         PatternCase{"parameter_inside", u"vor {a} Tagen"_s,
                                                     u"vor 1 Tagen"_s},
                                         PatternCase{"parameter_last", u"Error: {a}"_s, u"Error: 1"_s},
                                         PatternCase{"two_parameters", u"{a} • {b}"_s, u"1 • 2"_s},
                                         PatternCase{"repeated", u"{a}{a}"_s, u"11"_s},
                                         PatternCase{"no_argument_keeps_mark", u"x {c}"_s, u"x {c}"_s},
                                         PatternCase{"plain", u"Done"_s, u"Done"_s},
                                         PatternCase{"unclosed", u"Error: {a"_s, QString()},
                                         PatternCase{"stray_close", u"a} b"_s, QString()},
                                         PatternCase{"nested", u"{a{b}}"_s, QString()},
                                         PatternCase{"empty_name", u"x {}"_s, QString()}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
