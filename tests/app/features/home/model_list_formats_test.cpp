/*
 * Pins the texts and dates that ModelListFormats derives from raw model data, by comparing its
 * results with literal strings. Prices, token counts and modality chips are checked from tables: a
 * struct holds one row, and a single test body runs once per row under the name the row carries.
 * The card price and the creation date have plain tests with their inputs written out. No window
 * or shared state is involved, so the cases can run in any order.
 */
#include "features/home/widgets/models/model_list_formats.h"

#include "support/qt_printers.h"

#include <QDate>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// The name becomes part of the generated test name, so it has to be unique in its suite and made
// of letters, digits and underscores only.
struct PriceCase {
    const char* name;
    std::optional<QString> perToken;
    QString expected;
};

class ModelListPriceText : public ::testing::TestWithParam<PriceCase> {};

TEST_P(ModelListPriceText, ShowsThePricePerMillionTokens) {
    // The text is the per-token price times a million, with fewer decimals as it grows: 0.00000015
    // gives 0.1500, 0.000002 gives 2.000 and 0.00015 gives 150.00. An absent price reads $0.00 and
    // a price of zero $0.0000, so the two stay distinguishable.
    EXPECT_EQ(ModelListFormats::price(GetParam().perToken, QStringLiteral("Input")), GetParam().expected);
}

// The per-token examples are the gateway's own price texts.
INSTANTIATE_TEST_SUITE_P(
    ModelList, ModelListPriceText,
    ::testing::Values(PriceCase{"absent", std::nullopt, "$0.00/M Input"},
                      PriceCase{"below_a_dollar", QStringLiteral("0.00000015"), "$0.1500/M Input"},
                      PriceCase{"dollars", QStringLiteral("0.000002"), "$2.000/M Input"},
                      PriceCase{"hundreds", QStringLiteral("0.00015"), "$150.00/M Input"},
                      PriceCase{"free", QStringLiteral("0"), "$0.0000/M Input"},
                      PriceCase{"not_a_number", QStringLiteral("n/a"), "$n/a/M Input"},
                      PriceCase{"negative_means_variable", QStringLiteral("-1"), "variable"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ContextCase {
    const char* name;
    qint64 tokens;
    QString expected;
};

class ModelListContextText : public ::testing::TestWithParam<ContextCase> {};

TEST_P(ModelListContextText, RoundsToTheNearestUnit) {
    // The unit is picked before rounding: 999999 is still below a million, so it is divided by
    // 1000 and rounds to 1000k instead of turning into 1M.
    EXPECT_EQ(ModelListFormats::contextLength(GetParam().tokens, QStringLiteral("tokens")),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(ModelList, ModelListContextText,
                         ::testing::Values(ContextCase{"small", 512, "512 tokens"},
                                           ContextCase{"rounds_up_to_33k", 32768, "33k tokens"},
                                           ContextCase{"thousands", 128000, "128k tokens"},
                                           ContextCase{"just_below_a_million", 999999, "1000k tokens"},
                                           ContextCase{"binary_million", 1048576, "1M tokens"},
                                           ContextCase{"millions", 2000000, "2M tokens"},
                                           ContextCase{"billions", 1500000000, "1.5B tokens"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TokenTextCase {
    const char* name;
    qint64 tokens;
    QString card;
    QString selector;
};

class ModelTokenTexts : public ::testing::TestWithParam<TokenTextCase> {};

// The card rounds to the nearest unit with "B" above a billion; the selector stops at "M".
TEST_P(ModelTokenTexts, CardAndSelectorEachUseTheirOwnRule) {
    EXPECT_EQ(ModelListFormats::cardTokens(GetParam().tokens), GetParam().card);
    EXPECT_EQ(ModelListFormats::selectorContextLength(GetParam().tokens), GetParam().selector);
}

// 1500 is the tie, where 1.5 goes up to 2k. The last row is the one that separates the two rules:
// 1,500,000,000 is 1.5B on the card but 1500 times a million in the selector.
INSTANTIATE_TEST_SUITE_P(
    ModelList, ModelTokenTexts,
    ::testing::Values(TokenTextCase{"small", 512, "512 tokens", "512 tokens"},
                      TokenTextCase{"half_rounds_up", 1500, "2k tokens", "2k tokens"},
                      TokenTextCase{"binary_thousands", 131072, "131k tokens", "131k tokens"},
                      TokenTextCase{"thousands", 128000, "128k tokens", "128k tokens"},
                      TokenTextCase{"one_million", 1000000, "1M tokens", "1M tokens"},
                      TokenTextCase{"millions", 2000000, "2M tokens", "2M tokens"},
                      TokenTextCase{"billions", 1500000000, "1.5B tokens", "1500M tokens"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModelCardPrice, AbsentIsEmptyAndNegativeIsVariable) {
    // Unlike price(), which writes $0.00 for an absent price, the card gets an empty text. The
    // comparison accepts a null QString as well as an empty one.
    EXPECT_EQ(ModelListFormats::cardPrice(std::nullopt, QStringLiteral("tokens")), QString());
    // -0.5 shows that the sign decides, not the exact value -1.
    EXPECT_EQ(ModelListFormats::cardPrice(QStringLiteral("-0.5"), QStringLiteral("tokens")),
              QStringLiteral("variable"));
    EXPECT_EQ(ModelListFormats::cardPrice(QStringLiteral("0.000002"), QStringLiteral("req")),
              QStringLiteral("$2.000/M req"));
}

// 1,700,000,000 s is 2023-11-14 22:13:20 UTC; the card shows the local date of that instant.
TEST(ModelCreatedDate, ReadsSecondsUpToTwoBillionAndMillisecondsAbove) {
    // Going through local time keeps the test independent of the machine's zone: nine hours east
    // of UTC the same instant already falls on the 15th.
    const QDate expected =
        QDateTime(QDate(2023, 11, 14), QTime(22, 13, 20), QTimeZone::utc()).toLocalTime().date();
    EXPECT_EQ(ModelListFormats::createdDate(1'700'000'000), expected);
    EXPECT_EQ(ModelListFormats::createdDate(1'700'000'000'000), expected);
    // The limit itself still counts as seconds. Read as milliseconds it would land in January
    // 1970, which the check on the year 2033 rules out.
    const QDate twoBillion = QDateTime::fromSecsSinceEpoch(2'000'000'000).toLocalTime().date();
    EXPECT_EQ(ModelListFormats::createdDate(2'000'000'000), twoBillion) << "still seconds";
    EXPECT_EQ(twoBillion.year(), 2033);
    EXPECT_EQ(ModelListFormats::createdText(QDate(2023, 1, 5)), QStringLiteral("2023-01-05"));
    EXPECT_EQ(ModelListFormats::createdText(QDate(987, 12, 25)), QStringLiteral("987-12-25"))
        << "year unpadded";
    // The lowest qint64 has to come back as an invalid QDate; as seconds it would not even fit a
    // qint64 count of milliseconds.
    EXPECT_FALSE(ModelListFormats::createdDate(std::numeric_limits<qint64>::min()).isValid());
}

struct RawChipCase {
    const char* name;
    QString raw;
    QString label;
    QString description;
};

class ModelRawModalityChip : public ::testing::TestWithParam<RawChipCase> {};

TEST_P(ModelRawModalityChip, NamesTheRawKind) {
    const ModelListFormats::RawModalityChip chip = ModelListFormats::rawModalityChip(GetParam().raw);
    EXPECT_EQ(chip.label, GetParam().label);
    EXPECT_EQ(chip.description, GetParam().description);
}

// Case is ignored for known kinds, so IMAGE finds the image chip. An unknown kind is split at its
// underscores and each word capitalised, and that same text goes into both the label and the
// description.
INSTANTIATE_TEST_SUITE_P(
    ModelList, ModelRawModalityChip,
    ::testing::Values(
        RawChipCase{"image_in_capitals", "IMAGE", "Images", "Generates images and visual content"},
        RawChipCase{"documents", "documents", "Documents", "Generates structured documents"},
        RawChipCase{"tool", "tool", "Tools", "Can use external tools and functions"},
        RawChipCase{"unknown_words", "speech_to_text", "Speech To Text", "Generates Speech To Text content"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
