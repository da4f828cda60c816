/*
 * Tests nicknames made of a colour and an animal, with and without a seed. A seed must give the
 * same nickname on every call, which fixed expectations pin; without one the result has to vary.
 * The word lists are repeated here, so isNickname judges the generator's output independently of
 * its own lists.
 */
#include "shared/utils/random_nickname_generator.h"

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

const QStringList kColours = {QStringLiteral("Red"),    QStringLiteral("Blue"),   QStringLiteral("Green"),
                              QStringLiteral("Yellow"), QStringLiteral("Purple"), QStringLiteral("Orange"),
                              QStringLiteral("Pink"),   QStringLiteral("Black"),  QStringLiteral("White"),
                              QStringLiteral("Cyan")};
const QStringList kAnimals = {QStringLiteral("Monkey"), QStringLiteral("Tiger"), QStringLiteral("Lion"),
                              QStringLiteral("Bear"),   QStringLiteral("Wolf"),  QStringLiteral("Fox"),
                              QStringLiteral("Eagle"),  QStringLiteral("Shark"), QStringLiteral("Panda"),
                              QStringLiteral("Koala")};

bool isNickname(const QString& text) {
    const QStringList words = text.split(u' ');
    // The count comes first on purpose of order: with exactly one space the split has two parts,
    // so words[1] exists. "Red" alone stops at the count, and "Red  Fox" with two spaces is
    // refused too.
    return text.count(u' ') == 1 && kColours.contains(words[0]) && kAnimals.contains(words[1]);
}

// Expected nicknames computed once with a separate FNV-1a and MT19937 written in Python (the engine
// checked against its reference value 3499211612 for seed 5489). A change here renames every author
// shown under a nickname.
struct SeedCase {
    const char* name;
    const char* seed;
    const char* nickname;
};

class SeededNickname : public ::testing::TestWithParam<SeedCase> {};

TEST_P(SeededNickname, IsFixedForTheSeed) {
    // The table holds UTF-8 bytes; decoding them here lets the non-ASCII row reach the generator
    // as real text.
    const QString seed = QString::fromUtf8(GetParam().seed);
    EXPECT_EQ(RandomNicknameGenerator::generate(seed).toStdString(), GetParam().nickname);
    // Two calls in a row must agree, so no random state may carry over from one seeded call to the
    // next.
    EXPECT_EQ(RandomNicknameGenerator::generate(seed), RandomNicknameGenerator::generate(seed));
}

INSTANTIATE_TEST_SUITE_P(
    RandomNicknameGenerator, SeededNickname,
    ::testing::Values(SeedCase{"user_id", "3f1c2a9e-5b7d-4e21-9a0f-8c6d2b1e4f70", "Black Tiger"},
                      SeedCase{"short_text", "alice", "Yellow Monkey"},
                      SeedCase{"other_text", "user-42", "Green Lion"},
                      SeedCase{"empty_text", "", "Black Tiger"},
                      SeedCase{"non_ascii", "Zoë", "Black Monkey"}),
    [](const ::testing::TestParamInfo<SeedCase>& info) { return std::string(info.param.name); });

TEST(RandomNicknameGenerator, WithoutASeedGivesVaryingNicknamesOfTheLists) {
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString nickname = RandomNicknameGenerator::generate();
        EXPECT_TRUE(isNickname(nickname)) << nickname.toStdString();
        seen.insert(nickname);
    }
    // Chance decides here, but 200 equal draws out of 100 equally likely nicknames are practically
    // impossible.
    EXPECT_GT(seen.size(), 1);
}

TEST(RandomNicknameGenerator, SeedsSpreadOverTheLists) {
    QSet<QString> seen;
    // A thousand seeds for 100 nicknames means ten each on average, so different seeds do share a
    // nickname.
    for (int i = 0; i < 1000; ++i) {
        const QString nickname = RandomNicknameGenerator::generate(QString::number(i));
        EXPECT_TRUE(isNickname(nickname)) << nickname.toStdString();
        seen.insert(nickname);
    }
    // The seeds are fixed, so this is no chance result: they reach every one of the 100 nicknames.
    EXPECT_EQ(seen.size(), 100);
}

}  // namespace
