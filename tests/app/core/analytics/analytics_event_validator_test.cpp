/*
 * Pins down which event names and parameter maps the validator accepts, probing the limits from
 * both sides: 40 and 41 characters for a name, 25 and 26 entries for a map, 100 and 101 characters
 * for a text value. Two tables feed two parameterized tests, where a row holds the input and the
 * expected verdict and the test body calls the matching static check.
 */
#include "core/services/analytics/analytics_event_validator.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
    // GoogleTest builds the test's name from this, so it must be unique within its table and hold
    // just letters, digits and underscores.
    const char* name;
    QString eventName;
    bool valid;
};

class EventNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(EventNameTest, IsJudged) {
    EXPECT_EQ(AnalyticsEventValidator::isValidEventName(GetParam().eventName), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(
    Names, EventNameTest,
    ::testing::Values(NameCase{"forty_characters", QString(40, QLatin1Char('a')), true},
                      NameCase{"forty_one_characters", QString(41, QLatin1Char('a')), false},
                      NameCase{"empty", QString(), false},
                      NameCase{"leading_digit", QStringLiteral("1event"), false},
                      NameCase{"leading_underscore", QStringLiteral("_event"), false},
                      NameCase{"hyphen", QStringLiteral("app-open"), false},
                      NameCase{"letters_digits_underscores", QStringLiteral("app_open_2"), true},
                      NameCase{"non_ascii_letter", QStringLiteral("caf\u00e9"), false}),
    [](const auto& info) { return std::string(info.param.name); });

// Distinct keys make the map's size equal to count, since inserting a repeated key would
// overwrite. entries(26) runs from key_0 to key_25, so its size is the sole reason to refuse it.
QVariantMap entries(int count) {
    QVariantMap map;
    for (int i = 0; i < count; ++i) {
        map.insert(QStringLiteral("key_%1").arg(i), i);
    }
    return map;
}

struct ParametersCase {
    const char* name;
    QVariantMap parameters;
    bool valid;
};

class EventParametersTest : public ::testing::TestWithParam<ParametersCase> {};

TEST_P(EventParametersTest, IsJudged) {
    EXPECT_EQ(AnalyticsEventValidator::isValidEventParameters(GetParam().parameters), GetParam().valid);
}

// In long_list the digits alone come to 40 × 3 = 120 characters, past the 100 a text value may
// have, although its single key would pass.
INSTANTIATE_TEST_SUITE_P(
    Maps, EventParametersTest,
    ::testing::Values(
        ParametersCase{"twenty_five_entries", entries(25), true},
        ParametersCase{"twenty_six_entries", entries(26), false},
        ParametersCase{
            "value_of_100_characters", {{QStringLiteral("text"), QString(100, QLatin1Char('x'))}}, true},
        ParametersCase{
            "value_of_101_characters", {{QStringLiteral("text"), QString(101, QLatin1Char('x'))}}, false},
        ParametersCase{
            "empty_value", {{QStringLiteral("a"), QVariant()}, {QStringLiteral("z"), QVariant()}}, true},
        ParametersCase{"key_with_leading_digit", {{QStringLiteral("1key"), 1}}, false},
        ParametersCase{"key_of_41_characters", {{QString(41, QLatin1Char('k')), 1}}, false},
        ParametersCase{"number_judged_by_its_text", {{QStringLiteral("n"), 12345}}, true},
        ParametersCase{"boolean", {{QStringLiteral("flag"), true}}, true},
        ParametersCase{"long_list", {{QStringLiteral("list"), QVariantList(40, QVariant(123))}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
