// Rows come from the matcher's rules: exact names, the alias table, and fuzzy scores worked out by hand
// from the four weighted sub-scores.
#include "data/services/logo/logo_fuzzy_matcher_service.h"

#include <gtest/gtest.h>

namespace {

// The id and the logo names go in, and the winning name and its score come out. The asset path
// needs no field here, because the test derives it from logoName.
struct MatchCase {
    // Becomes the last part of the generated test name, so it must be unique among the rows and
    // hold only letters, digits and underscores.
    const char* name;
    // The part before the slash is what gets matched, and an id without a slash counts whole:
    // "anthropic" alone scores 1.0. "/openai" has nothing before its slash and ends in "default".
    QString modelId;
    QStringList table;
    QString logoName;
    // Also tells a real match on a logo called "default" (1.0) from the fallback to that same name
    // (0.0).
    double score;
};

class MatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchTest, FindsTheExpectedLogo) {
    const MatchCase& row = GetParam();
    const LogoMatchResult result = LogoFuzzyMatcherService::findBestMatch(row.modelId, row.table);
    EXPECT_EQ(result.logoName, row.logoName);
    EXPECT_NEAR(result.score, row.score, 1e-9);
    // This call passes names without paths, so the path follows from the winning name. Even an
    // empty table gives assets/svg/ai-logos/default.svg.
    EXPECT_EQ(result.assetPath,
              QStringLiteral("assets/svg/ai-logos/") + row.logoName + QStringLiteral(".svg"));
}

const QStringList kTable = {QStringLiteral("anthropic"), QStringLiteral("default"), QStringLiteral("openai"),
                            QStringLiteral("yi")};

// When the canonical logo is absent, the order of the aliases decides, not that of the table:
// "x-ai" takes "xai" at 0.9 although "grok" stands first. In a fuzzy tie the table order does
// decide: "abc" scores the same against "abcd" and "abce", and the earlier entry wins. A score of
// exactly 0.3 ("abab" against "axbab") is still accepted, while "abab" against "bbab" stays below
// it and is reported as "default" with 0.0, not with its low score.
INSTANTIATE_TEST_SUITE_P(
    Rows, MatchTest,
    ::testing::Values(
        MatchCase{"empty_id", QString(), kTable, QStringLiteral("default"), 0.0},
        MatchCase{"exact", QStringLiteral("openai/gpt-5-mini"), kTable, QStringLiteral("openai"), 1.0},
        MatchCase{"exact_in_capitals", QStringLiteral("OpenAI/gpt-5-mini"), kTable, QStringLiteral("openai"),
                  1.0},
        MatchCase{"provider_only", QStringLiteral("anthropic"), kTable, QStringLiteral("anthropic"), 1.0},
        MatchCase{"alias_to_canonical", QStringLiteral("gpt/x"), kTable, QStringLiteral("openai"), 0.95},
        MatchCase{"alias_01_ai", QStringLiteral("01-ai/yi-large"), kTable, QStringLiteral("yi"), 0.95},
        MatchCase{"canonical_missing_first_alias_wins",
                  QStringLiteral("x-ai/grok-4"),
                  {QStringLiteral("grok"), QStringLiteral("xai")},
                  QStringLiteral("xai"),
                  0.9},
        MatchCase{"leading_slash_has_no_provider", QStringLiteral("/openai"), kTable,
                  QStringLiteral("default"), 0.0},
        MatchCase{"empty_table", QStringLiteral("openai/gpt"), {}, QStringLiteral("default"), 0.0},
        MatchCase{"only_default",
                  QStringLiteral("openai/gpt"),
                  {QStringLiteral("default")},
                  QStringLiteral("default"),
                  0.0},
        MatchCase{"default_matches_itself",
                  QStringLiteral("default/x"),
                  {QStringLiteral("default")},
                  QStringLiteral("default"),
                  1.0},
        MatchCase{"fuzzy_above",
                  QStringLiteral("acme/m"),
                  {QStringLiteral("acmex")},
                  QStringLiteral("acmex"),
                  0.5777777777777778},
        MatchCase{"fuzzy_exactly_threshold",
                  QStringLiteral("abab/m"),
                  {QStringLiteral("axbab")},
                  QStringLiteral("axbab"),
                  0.3},
        MatchCase{"fuzzy_below_threshold",
                  QStringLiteral("abab/m"),
                  {QStringLiteral("bbab")},
                  QStringLiteral("default"),
                  0.0},
        MatchCase{"fuzzy_tie_takes_first_in_table",
                  QStringLiteral("abc/m"),
                  {QStringLiteral("abcd"), QStringLiteral("abce")},
                  QStringLiteral("abcd"),
                  0.5464285714285715},
        MatchCase{"fuzzy_token_and_low_weight",
                  QStringLiteral("arcee-ai/m"),
                  {QStringLiteral("arcee")},
                  QStringLiteral("arcee"),
                  0.6163461538461539}),
    [](const auto& info) { return std::string(info.param.name); });

// Calls the sub-scores one by one, because a weighted total would not show which of them had
// changed.
TEST(MatcherSubScores, FollowTheirDefinitions) {
    // Three edits: k becomes s, e becomes i, and g is appended.
    EXPECT_EQ(
        LogoFuzzyMatcherService::levenshteinDistance(QStringLiteral("kitten"), QStringLiteral("sitting")), 3);
    EXPECT_DOUBLE_EQ(LogoFuzzyMatcherService::levenshteinSimilarity(QString(), QStringLiteral("a")), 0.0);
    EXPECT_DOUBLE_EQ(
        LogoFuzzyMatcherService::tokenBasedSimilarity(QStringLiteral("a-b"), QStringLiteral("ab")), 0.0)
        << "one-character tokens are dropped";
    // Neither string contains the other, but both hold "xyz", which earns a partial 0.3 instead of
    // 0.0.
    EXPECT_DOUBLE_EQ(
        LogoFuzzyMatcherService::containmentScore(QStringLiteral("xyz1"), QStringLiteral("1xyz")), 0.3);
    // A single shared leading character earns nothing.
    EXPECT_DOUBLE_EQ(LogoFuzzyMatcherService::prefixSimilarity(QStringLiteral("ax"), QStringLiteral("ay")),
                     0.0);
}

struct ManifestCase {
    const char* name;
    QString manifest;
    QStringList names;
    // Only the names listed here have their path checked, so a row with an empty map tests the
    // names alone.
    QHash<QString, QString> paths;
};

class ManifestTest : public ::testing::TestWithParam<ManifestCase> {};

TEST_P(ManifestTest, BuildsTheTable) {
    const ManifestCase& row = GetParam();
    const LogoTable table = LogoFuzzyMatcherService::buildLogoTable(row.manifest);
    EXPECT_EQ(table.names, row.names);
    EXPECT_EQ(LogoFuzzyMatcherService::getAvailableLogos(row.manifest), row.names);
    for (auto it = row.paths.begin(); it != row.paths.end(); ++it) {
        // value() gives an empty string for an unknown name, so a missing entry shows up as a
        // failed comparison.
        EXPECT_EQ(table.assetPaths.value(it.key()), it.value()) << it.key().toStdString();
    }
}

// The manifest may be a JSON object or a plain array. A plain file wins over its variant even when
// the variant comes first. Suffixes are cut only after a hyphen: "c-text-cn" becomes "c", but
// "b.text-cn" stays whole. A subfolder remains part of the name, as in "dark/x".
INSTANTIATE_TEST_SUITE_P(
    Rows, ManifestTest,
    ::testing::Values(
        ManifestCase{"no_logo_paths", QStringLiteral("{\"assets/images/a.png\":[]}"), {}, {}},
        ManifestCase{
            "variant_and_plain_are_one_name",
            QStringLiteral("{\"assets/svg/ai-logos/openai-color.svg\":[\"assets/svg/ai-logos/openai.svg\"]}"),
            {QStringLiteral("openai")},
            {{QStringLiteral("openai"), QStringLiteral("assets/svg/ai-logos/openai.svg")}}},
        ManifestCase{"only_a_variant_resolves_to_it",
                     QStringLiteral("[\"assets/svg/ai-logos/acme-brand-color.svg\"]"),
                     {QStringLiteral("acme")},
                     {{QStringLiteral("acme"), QStringLiteral("assets/svg/ai-logos/acme-brand-color.svg")}}},
        ManifestCase{
            "subfolder_and_sorting",
            QStringLiteral("[\"assets/svg/ai-logos/zeta.svg\", \"assets/svg/ai-logos/dark/x.svg\", "
                           "\"assets/svg/ai-logos/b.text-cn.svg\", \"assets/svg/ai-logos/c-text-cn.svg\"]"),
            {QStringLiteral("b.text-cn"), QStringLiteral("c"), QStringLiteral("dark/x"),
             QStringLiteral("zeta")},
            {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MatcherWithTable, GivesThePathOfTheFileThatExists) {
    const LogoTable table =
        LogoFuzzyMatcherService::buildLogoTable(QStringLiteral("[\"assets/svg/ai-logos/openai-color.svg\"]"));
    // With a LogoTable instead of bare names, the path comes from the table. The alias leads from
    // "gpt" to "openai", whose only file is the colour variant, so a path composed from the name
    // would point to no file.
    const LogoMatchResult result = LogoFuzzyMatcherService::findBestMatch(QStringLiteral("gpt/x"), table);
    EXPECT_EQ(result.logoName, QStringLiteral("openai"));
    EXPECT_EQ(result.assetPath, QStringLiteral("assets/svg/ai-logos/openai-color.svg"));
}

}  // namespace
