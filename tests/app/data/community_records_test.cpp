#include "data/models/community_post.h"
#include "data/models/ingredient.h"

#include "app/data/record_fixtures.h"
#include "core/json/json_read_error.h"

#include <QColor>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using fixtures::parse;

TEST(Ingredient, ColourValueTravelsAsArgbInteger) {
    const Ingredient red = Ingredient::fromJson(
        parse(R"({"id": "1700000000000", "label": "color", "type": "color", "value": 4294901760})"));
    ASSERT_EQ(red.value.typeId(), QMetaType::QColor);
    const QColor colour = red.value.value<QColor>();
    EXPECT_EQ(colour.alphaF(), 1.0);
    EXPECT_EQ(colour.redF(), 1.0);
    EXPECT_EQ(colour.greenF(), 0.0);
    EXPECT_EQ(colour.blueF(), 0.0);
    EXPECT_EQ(red.toJson(), parse(R"({"id": "1700000000000", "label": "color", "type": "color",
        "value": 4294901760, "placeholder": null})"));
}

TEST(Ingredient, ReadingKeepsValuesAndFallsBackToText) {
    const Ingredient colourText =
        Ingredient::fromJson(parse(R"({"id": "a", "label": "color", "type": "color", "value": "#ff0000"})"));
    EXPECT_EQ(colourText.value, QVariant(QStringLiteral("#ff0000")));
    for (const char* json : {R"({"id": "b", "label": "x", "type": "video", "value": 3})",
                             R"({"id": "b", "label": "x", "value": 3})"}) {
        const Ingredient unknown = Ingredient::fromJson(parse(json));
        EXPECT_EQ(unknown.type, IngredientType::text) << json;
        EXPECT_EQ(unknown.value.toInt(), 3) << json;
    }
    EXPECT_THROW(Ingredient::fromJson(parse(R"({"id": 4, "label": "x"})")), JsonReadError);
    EXPECT_THROW(Ingredient::fromJson(parse(R"({"id": "c"})")), JsonReadError);
}

TEST(Ingredient, CopyWithNullKeepsTheOldValueAndBytesRoundTrip) {
    const Ingredient sketch{.id = "s",
                            .label = "sketch",
                            .type = IngredientType::sketch,
                            .value = QByteArray("\x89PNG", 4),
                            .placeholder = QStringLiteral("Draw")};
    EXPECT_EQ(sketch.copyWith(QVariant()), sketch);
    EXPECT_EQ(sketch.copyWith(QStringLiteral("https://cdn/x.png")).value, QVariant("https://cdn/x.png"));
    const QJsonObject json = sketch.toJson();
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
    ASSERT_TRUE(post.ingredients);
    EXPECT_EQ(post.ingredients->value(0).type, IngredientType::image);
    EXPECT_EQ(CommunityPost::fromJson(post.toJson()), post);

    EXPECT_EQ(CommunityPost::fromJson(parse(R"({"mode": null})")).mode, std::nullopt);
    EXPECT_THROW(CommunityPost::fromJson(parse(R"({"mode": "battle"})")), JsonReadError);
    EXPECT_THROW(CommunityPost::fromJson(parse(R"({"modelId": 3})")), JsonReadError);
}

TEST(CommunityPost, AbsentIngredientsWriteNullAndAnEmptyListStaysEmpty) {
    EXPECT_TRUE(CommunityPost().toJson().value(u"ingredients").isNull());
    const QJsonValue empty = CommunityPost{.ingredients = QList<Ingredient>()}.toJson().value(u"ingredients");
    EXPECT_TRUE(empty.isArray());
    EXPECT_TRUE(empty.toArray().isEmpty());
}

}  // namespace
