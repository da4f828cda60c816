/*
 * Checks how community records are read from JSON and written back. Each input goes through parse
 * into a JSON object, then fromJson builds the record, whose fields are compared before toJson
 * writes it out again. The cases separate three kinds of input: values that are kept, odd values
 * that are tolerated, and wrong types that raise JsonReadError. They also pin down the difference
 * between an absent field, a null and an empty list, since callers of the written form can see it.
 */
#include "data/models/community_comment.h"
#include "data/models/community_post.h"
#include "data/models/ingredient.h"

#include "app/data/record_fixtures.h"
#include "core/json/json_read_error.h"

#include <QColor>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <functional>

namespace {

using fixtures::parse;

TEST(Ingredient, ColourValueTravelsAsArgbInteger) {
    // 4294901760 is 0xFFFF0000: alpha 255, red 255, green 0, blue 0. It is above 2147483647, so a
    // reader that went through a signed 32-bit integer could not hold it.
    const Ingredient red = Ingredient::fromJson(
        parse(R"({"id": "1700000000000", "label": "color", "type": "color", "value": 4294901760})"));
    // Fatal on purpose: with another stored type, value<QColor>() below would yield a converted or
    // default colour and blur the cause.
    ASSERT_EQ(red.value.typeId(), QMetaType::QColor);
    const QColor colour = red.value.value<QColor>();
    EXPECT_EQ(colour.alphaF(), 1.0);
    EXPECT_EQ(colour.redF(), 1.0);
    EXPECT_EQ(colour.greenF(), 0.0);
    EXPECT_EQ(colour.blueF(), 0.0);
    // Comparing the whole object also shows that the placeholder, absent from the input, is
    // written as an explicit null.
    EXPECT_EQ(red.toJson(), parse(R"({"id": "1700000000000", "label": "color", "type": "color",
        "value": 4294901760, "placeholder": null})"));
}

TEST(Ingredient, ReadingKeepsValuesAndFallsBackToText) {
    const Ingredient colourText =
        Ingredient::fromJson(parse(R"({"id": "a", "label": "color", "type": "color", "value": "#ff0000"})"));
    // A colour given as text stays a string; only the numeric form becomes a QColor.
    EXPECT_EQ(colourText.value, QVariant(QStringLiteral("#ff0000")));
    // An unknown type and a missing type take the same path: both become text, and the number 3 is
    // kept as it is.
    for (const char* json : {R"({"id": "b", "label": "x", "type": "video", "value": 3})",
                             R"({"id": "b", "label": "x", "value": 3})"}) {
        const Ingredient unknown = Ingredient::fromJson(parse(json));
        EXPECT_EQ(unknown.type, IngredientType::text) << json;
        EXPECT_EQ(unknown.value.toInt(), 3) << json;
    }
    // The leniency stops at id and label: a numeric id is not turned into text, and a missing
    // label is an error.
    EXPECT_THROW(Ingredient::fromJson(parse(R"({"id": 4, "label": "x"})")), JsonReadError);
    EXPECT_THROW(Ingredient::fromJson(parse(R"({"id": "c"})")), JsonReadError);
}

TEST(Ingredient, CopyWithNullKeepsTheOldValueAndBytesRoundTrip) {
    // The length 4 leaves out the terminating zero. The escape ends at \x89 because P is not a
    // hexadecimal digit.
    const Ingredient sketch{.id = "s",
                            .label = "sketch",
                            .type = IngredientType::sketch,
                            .value = QByteArray("\x89PNG", 4),
                            .placeholder = QStringLiteral("Draw")};
    // An invalid QVariant means "not given", so copyWith cannot be used to clear a value.
    EXPECT_EQ(sketch.copyWith(QVariant()), sketch);
    EXPECT_EQ(sketch.copyWith(QStringLiteral("https://cdn/x.png")).value, QVariant("https://cdn/x.png"));
    const QJsonObject json = sketch.toJson();
    // Bytes are written as unsigned numbers: 0x89 becomes 137, where a signed char would give
    // -119.
    EXPECT_EQ(json.value(u"value").toArray(), (QJsonArray{137, 80, 78, 71}));
    EXPECT_EQ(json.keys().size(), 5);
}

TEST(CommunityPost, ReadsModeAndIngredients) {
    const CommunityPost post = CommunityPost::fromJson(parse(R"({"_id": "p1", "mode": "mix",
        "userPrompt": "a \ufffc cat", "modelId": "google/gemini-2.5-flash-image", "systemPrompt": null, "image": "https://cdn/p1.png",
        "ingredients": [{"id": "1", "label": "image", "type": "image", "value": "https://cdn/1.png"}]})"));
    EXPECT_EQ(post.mode, ChatMode::mix);
    EXPECT_EQ(post.userPrompt, QStringLiteral(u"a \uFFFC cat"));
    EXPECT_EQ(post.systemPrompt, std::nullopt);
    EXPECT_EQ(post.image, QStringLiteral("https://cdn/p1.png"));
    // Stops here when the list is absent, because the next line dereferences the optional.
    ASSERT_TRUE(post.ingredients);
    EXPECT_EQ(post.ingredients->value(0).type, IngredientType::image);
    EXPECT_EQ(CommunityPost::fromJson(post.toJson()), post);

    // A null mode reads as absent, but an unknown name throws, unlike an ingredient's type, which
    // falls back to text.
    EXPECT_EQ(CommunityPost::fromJson(parse(R"({"mode": null})")).mode, std::nullopt);
    EXPECT_THROW(CommunityPost::fromJson(parse(R"({"mode": "battle"})")), JsonReadError);
    EXPECT_THROW(CommunityPost::fromJson(parse(R"({"modelId": 3})")), JsonReadError);
}

TEST(CommunityPost, AbsentIngredientsWriteNullAndAnEmptyListStaysEmpty) {
    EXPECT_TRUE(CommunityPost().toJson().value(u"ingredients").isNull());
    const QJsonValue empty = CommunityPost{.ingredients = QList<Ingredient>()}.toJson().value(u"ingredients");
    // Needed beside the next check: toArray() on a null value also gives an empty array, so
    // emptiness alone would not tell [] from null.
    EXPECT_TRUE(empty.isArray());
    EXPECT_TRUE(empty.toArray().isEmpty());
}

// Post maps as the repository's row mapping or another writer hands them over.
struct PostReadCase {
    // Becomes part of the test's name, so it must be unique in the table and use only letters,
    // digits and underscores.
    const char* name;
    const char* json;
    /// Empty when reading must fail.
    std::function<void(const CommunityPost&)> check;
};

class CommunityPostReading : public ::testing::TestWithParam<PostReadCase> {};

// Rows with a check must read, satisfy it and survive a round trip; rows without one must throw.
TEST_P(CommunityPostReading, ReadsWhatItMayAndRefusesTheRest) {
    const QJsonObject json = parse(GetParam().json);
    // A row ending in {} holds an empty std::function, which converts to false.
    if (!GetParam().check) {
        EXPECT_THROW(CommunityPost::fromJson(json), JsonReadError);
        return;
    }
    const CommunityPost post = CommunityPost::fromJson(json);
    // A fatal assertion inside the check leaves only the lambda, so the round trip below still
    // runs.
    GetParam().check(post);
    EXPECT_EQ(CommunityPost::fromJson(post.toJson()), post) << "the written form reads back the same";
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommunityPostReading,
    ::testing::Values(
        PostReadCase{"author_missing", R"({"_id": "p"})",
                     [](const CommunityPost& post) { EXPECT_EQ(post.user, std::nullopt); }},
        PostReadCase{"author_null", R"({"user": null})",
                     [](const CommunityPost& post) { EXPECT_EQ(post.user, std::nullopt); }},
        PostReadCase{"author_map",
                     R"({"user": {"_id": "u1", "displayName": "Ada", "avatarUrl": "https://a/p.png"}})",
                     [](const CommunityPost& post) {
                         // The outer parentheses keep the macro from splitting its arguments at
                         // the commas inside the braces.
                         EXPECT_EQ(post.user, (CommunityUser{QStringLiteral("u1"), QStringLiteral("Ada"),
                                                             QStringLiteral("https://a/p.png")}));
                     }},
        PostReadCase{"fractional_likes_drop_the_fraction", R"({"likesCount": 3.7, "commentsCount": null})",
                     [](const CommunityPost& post) {
                         // The fraction is cut, not rounded: 3.7 gives 3. A null count stays
                         // absent and does not become 0.
                         EXPECT_EQ(post.likesCount, 3);
                         EXPECT_EQ(post.commentsCount, std::nullopt);
                     }},
        PostReadCase{"mode_null", R"({"mode": null})",
                     [](const CommunityPost& post) { EXPECT_EQ(post.mode, std::nullopt); }},
        PostReadCase{"mode_battle", R"({"mode": "battle"})", {}},
        PostReadCase{"number_for_text", R"({"highlight": 3})", {}},
        PostReadCase{"number_in_topics", R"({"topics": ["Food", 3]})", {}},
        PostReadCase{"author_as_text", R"({"user": "u1"})", {}},
        PostReadCase{
            "comments_with_authors",
            R"({"comments": [{"_id": "c1", "content": "Nice", "user": {"_id": "u2"}, "likesCount": 2.9,
                        "isLiked": true, "date": "2026-01-02T03:04:05+00:00", "replyOn": null}]})",
            [](const CommunityPost& post) {
                ASSERT_TRUE(post.comments);
                const CommunityComment& comment = post.comments->first();
                EXPECT_EQ(comment.user->id, QStringLiteral("u2"));
                // 2.9 gives 2, where rounding would give 3.
                EXPECT_EQ(comment.likesCount, 2);
                EXPECT_EQ(comment.isLiked, true);
                // The date stays text, offset included, with no conversion to a date type.
                EXPECT_EQ(comment.date, QStringLiteral("2026-01-02T03:04:05+00:00"));
                EXPECT_EQ(comment.replyOn, std::nullopt);
            }},
        PostReadCase{"carried_fields", R"({"eventDate": "soon", "reactions": {"heart": 2}, "isOwned": true,
                        "isAnonymous": false, "privacyLevel": "buddies", "published": true,
                        "topics": ["Sci-Fi"], "hashtags": ["#cats", ""]})",
                     [](const CommunityPost& post) {
                         // "soon" is accepted because the event date is not parsed.
                         EXPECT_EQ(post.eventDate, QStringLiteral("soon"));
                         EXPECT_EQ(post.reactions->value(u"heart").toInt(), 2);
                         EXPECT_EQ(post.isOwned, true);
                         EXPECT_EQ(post.isAnonymous, false);
                         EXPECT_EQ(post.topics, QStringList{QStringLiteral("Sci-Fi")});
                         // The empty hashtag is kept as an entry. QString() matches it because Qt
                         // compares null and empty strings as equal.
                         EXPECT_EQ(post.hashtags, (QStringList{QStringLiteral("#cats"), QString()}));
                     }}),
    [](const ::testing::TestParamInfo<PostReadCase>& info) { return std::string(info.param.name); });

TEST(CommunityPost, WritesEveryKeyNullsIncluded) {
    const QJsonObject json = CommunityPost{.id = QStringLiteral("p")}.toJson();
    const QStringList keys{"_id",          "user",          "highlight",    "image",       "eventDate",
                           "privacyLevel", "reactions",     "comments",     "isOwned",     "isAnonymous",
                           "userPrompt",   "aiResponse",    "systemPrompt", "modelName",   "modelId",
                           "mode",         "history",       "published",    "ingredients", "isLiked",
                           "likesCount",   "commentsCount", "topics",       "hashtags"};
    // Both lists are sorted so that order does not matter, while a missing or additional key still
    // fails.
    QStringList written = json.keys();
    QStringList expected = keys;
    written.sort();
    expected.sort();
    EXPECT_EQ(written, expected);
    for (const QString& key : keys) {
        // A missing key would fail here too: its value is undefined, for which isNull() is false.
        EXPECT_EQ(json.value(key).isNull(), key != u"_id") << key.toStdString();
    }
}

TEST(CommunityPost, CopyWithReplacesOnlyTheGivenFields) {
    const CommunityPost post{.id = QStringLiteral("p"),
                             .isLiked = false,
                             .likesCount = 4,
                             .commentsCount = 1,
                             .topics = QStringList{QStringLiteral("Art")}};
    // Fields left out of the argument keep their old value, so commentsCount stays 1 and the
    // topics stay as they were.
    const CommunityPost liked = post.copyWith({.isLiked = true, .likesCount = 5});
    EXPECT_EQ(liked.isLiked, true);
    EXPECT_EQ(liked.likesCount, 5);
    EXPECT_EQ(liked.commentsCount, 1);
    EXPECT_EQ(liked.topics, post.topics);
    EXPECT_EQ(post.copyWith({}), post);
}

}  // namespace
