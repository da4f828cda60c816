#include "features/home/widgets/models/model_list_formats.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

struct PriceCase {
    const char* name;
    std::optional<QString> perToken;
    QString expected;
};

class ModelListPriceText : public ::testing::TestWithParam<PriceCase> {};

TEST_P(ModelListPriceText, ShowsThePricePerMillionTokens) {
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

}  // namespace
