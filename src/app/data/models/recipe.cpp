/*
 * Converts a recipe between its list of parts and a flat form, a text with marks plus a list of
 * ingredients. templateText and ingredients walk the parts in the same order, so the n-th slot's
 * mark pairs with the n-th ingredient, and fromTemplate rebuilds by that position.
 */
#include "data/models/recipe.h"

namespace {

bool holdsPicture(IngredientType type) {
    return type == IngredientType::image || type == IngredientType::sketch;
}

}  // namespace

QString Recipe::templateText() const {
    QString text;
    for (const RecipePart& part : parts) {
        if (const auto* textPart = std::get_if<TextPart>(&part)) {
            text += textPart->text;
        } else {
            text += QChar(kIngredientMark);
        }
    }
    return text;
}

QList<Ingredient> Recipe::ingredients() const {
    QList<Ingredient> found;
    for (const RecipePart& part : parts) {
        if (const auto* slot = std::get_if<IngredientPart>(&part)) {
            found.append(slot->ingredient);
        }
    }
    return found;
}

Recipe Recipe::fromTemplate(const QString& id, const QString& userPrompt,
                            const QList<Ingredient>& ingredients, PictureValues pictureValues) {
    Recipe recipe{.id = id, .parts = {}};
    const QStringList pieces = userPrompt.split(QChar(kIngredientMark));
    // With M for the mark, "Add M to M" splits into "Add ", " to " and "". Two ingredients then
    // give text, slot, text, slot; the empty last piece adds nothing.
    for (qsizetype index = 0; index < pieces.size(); ++index) {
        if (!pieces.at(index).isEmpty()) {
            recipe.parts.append(TextPart{.text = pieces.at(index)});
        }
        if (index + 1 < pieces.size() && index < ingredients.size()) {
            Ingredient ingredient = ingredients.at(index);
            // Empties the value of the copy only: the slot keeps its place and type, and the
            // caller's list is unchanged.
            if (pictureValues == PictureValues::clear && holdsPicture(ingredient.type)) {
                ingredient.value = QVariant();
            }
            recipe.parts.append(IngredientPart{.ingredient = std::move(ingredient)});
        }
    }
    return recipe;
}
