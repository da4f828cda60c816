/*
 * Checks how a recipe is rebuilt from a prompt text in which a mark character holds the place of
 * an ingredient, and how a recipe turns back into such a text. fromTemplate has to pair marks with
 * ingredients by position and produce a list of text and ingredient parts. describe flattens that
 * list into short strings, so a table row can state the parts it expects. The last test goes the
 * other way, through templateText and ingredients, and back again.
 */
#include "data/models/recipe.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <ostream>

namespace {

const QString kMark = QString(QChar(Recipe::kIngredientMark));

Ingredient ingredient(const QString& id, IngredientType type, QVariant value) {
    return Ingredient{.id = id, .label = id, .type = type, .value = std::move(value), .placeholder = {}};
}

/// "T:text" per text part, "I:id=value" per ingredient part.
QStringList describe(const Recipe& recipe) {
    QStringList parts;
    for (const RecipePart& part : recipe.parts) {
        // get_if gives null when the part is no text. std::get then throws for anything but an
        // ingredient, so a new kind of part needs a branch of its own here. An ingredient t with
        // value cat becomes I:t=cat; an empty value and an unset one both end at the equals sign.
        if (const auto* text = std::get_if<TextPart>(&part)) {
            parts.append(QStringLiteral("T:") + text->text);
        } else {
            const Ingredient& slot = std::get<IngredientPart>(part).ingredient;
            parts.append(QStringLiteral("I:") + slot.id + u'=' + slot.value.toString());
        }
    }
    return parts;
}

struct TemplateCase {
    const char* name;
    QString userPrompt;
    QList<Ingredient> ingredients;
    Recipe::PictureValues pictureValues;
    QStringList parts;
};

// GoogleTest finds this through the namespace of TemplateCase, so it has to stay in the same one.
// Failures then show the row's name instead of a dump of the struct.
void PrintTo(const TemplateCase& row, std::ostream* out) {
    *out << row.name;
}

class RecipeTemplate : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(RecipeTemplate, RebuildsTheRecipeFromAPost) {
    const TemplateCase& test = GetParam();
    const Recipe recipe =
        Recipe::fromTemplate(QStringLiteral("id"), test.userPrompt, test.ingredients, test.pictureValues);
    EXPECT_EQ(recipe.id, QStringLiteral("id"));
    EXPECT_EQ(describe(recipe), test.parts);
}

const Ingredient kText = ingredient(QStringLiteral("t"), IngredientType::text, QStringLiteral("cat"));
const Ingredient kPhoto =
    ingredient(QStringLiteral("p"), IngredientType::image, QStringLiteral("https://x/p.png"));
const Ingredient kSketch =
    ingredient(QStringLiteral("s"), IngredientType::sketch, QStringLiteral("https://x/s.png"));

// With two marks and one ingredient, the second mark disappears and the texts on either side of it
// stay separate parts. Marks at the start or side by side yield no empty text parts, and
// ingredients beyond the number of marks are dropped. Under clear, the image and sketch slots
// remain but lose their values, while the text slot keeps cat.
INSTANTIATE_TEST_SUITE_P(
    Templates, RecipeTemplate,
    ::testing::Values(TemplateCase{"twoMarksOneIngredient",
                                   QStringLiteral("a ") + kMark + QStringLiteral(" and ") + kMark + u'!',
                                   {kText},
                                   Recipe::PictureValues::keep,
                                   {QStringLiteral("T:a "), QStringLiteral("I:t=cat"),
                                    QStringLiteral("T: and "), QStringLiteral("T:!")}},
                      TemplateCase{"leadingMark",
                                   kMark + QStringLiteral(" sleeps"),
                                   {kText},
                                   Recipe::PictureValues::keep,
                                   {QStringLiteral("I:t=cat"), QStringLiteral("T: sleeps")}},
                      TemplateCase{"noMark",
                                   QStringLiteral("just words"),
                                   {kText},
                                   Recipe::PictureValues::keep,
                                   {QStringLiteral("T:just words")}},
                      TemplateCase{"surplusIngredients",
                                   QStringLiteral("a ") + kMark,
                                   {kText, kPhoto, kSketch},
                                   Recipe::PictureValues::keep,
                                   {QStringLiteral("T:a "), QStringLiteral("I:t=cat")}},
                      TemplateCase{"pictureValuesKept",
                                   kMark + kMark + kMark,
                                   {kText, kPhoto, kSketch},
                                   Recipe::PictureValues::keep,
                                   {QStringLiteral("I:t=cat"), QStringLiteral("I:p=https://x/p.png"),
                                    QStringLiteral("I:s=https://x/s.png")}},
                      TemplateCase{
                          "pictureValuesCleared",
                          kMark + kMark + kMark,
                          {kText, kPhoto, kSketch},
                          Recipe::PictureValues::clear,
                          {QStringLiteral("I:t=cat"), QStringLiteral("I:p="), QStringLiteral("I:s=")}}),
    [](const ::testing::TestParamInfo<TemplateCase>& info) { return std::string(info.param.name); });

TEST(RecipeTemplateForm, HoldsOneMarkPerIngredientAndRebuildsTheSameRecipe) {
    const Recipe recipe{
        .id = QStringLiteral("id"),
        .parts = {TextPart{.text = QStringLiteral("a ")}, IngredientPart{.ingredient = kPhoto},
                  TextPart{.text = QStringLiteral(" by ")}, IngredientPart{.ingredient = kText}}};
    // Marks carry no id, so the order of ingredients() is the sole link between a slot and its
    // place: the first mark belongs to p, the second to t. Another order would rebuild a different
    // recipe.
    EXPECT_EQ(recipe.templateText(), QStringLiteral("a ") + kMark + QStringLiteral(" by ") + kMark);
    EXPECT_EQ(recipe.ingredients(), (QList<Ingredient>{kPhoto, kText}));
    EXPECT_EQ(Recipe::fromTemplate(recipe.id, recipe.templateText(), recipe.ingredients(),
                                   Recipe::PictureValues::keep),
              recipe);
}

}  // namespace
