#include "core/helpers/text_shortening.h"

#include <gtest/gtest.h>

namespace {

struct ShorteningCase {
    const char* name;
    QString text;
    qsizetype limit;
    qsizetype keep;
    QString expected;
};

// Titles count UTF-16 code units and only keep surrogate pairs whole, so a combining accent at the cut is
// dropped while the letter it sits on stays.
TEST(ShortenText, KeepsTheFirstCodeUnitsAndNeverSplitsASurrogatePair) {
    const ShorteningCase cases[] = {
        {"at_the_limit", QStringLiteral("abcde"), 5, 3, QStringLiteral("abcde")},
        {"over_the_limit", QStringLiteral("abcdef"), 5, 3, QStringLiteral("abc...")},
        {"pair_at_the_cut", QStringLiteral("ab👍cd"), 4, 3, QStringLiteral("ab...")},
        {"accent_at_the_cut", QStringLiteral("abe\u0301cd"), 4, 3, QStringLiteral("abe...")},
    };
    for (const ShorteningCase& c : cases) {
        EXPECT_EQ(shortenText(c.text, c.limit, c.keep), c.expected) << c.name;
    }
}

// Chips count what the reader sees as one character.
TEST(ShortenToCharacters, CountsWhatTheReaderSeesAsOneCharacter) {
    const ShorteningCase cases[] = {
        {"emoji_with_modifier_at_the_cut", QStringLiteral("ab👍🏽cd"), 3, 3,
         QStringLiteral("ab👍🏽…")},
        {"exactly_the_count", QStringLiteral("ab👍🏽"), 3, 3, QStringLiteral("ab👍🏽")},
        {"accent_at_the_cut", QStringLiteral("abe\u0301cd"), 3, 3, QStringLiteral("abe\u0301…")},
        {"empty", QString(), 3, 3, QString()},
    };
    for (const ShorteningCase& c : cases) {
        EXPECT_EQ(shortenToCharacters(c.text, c.limit), c.expected) << c.name;
    }
}

}  // namespace
