#pragma once

#include "data/models/recipe_part.h"

#include <QList>
#include <QString>

/// A sentence template with typed ingredient slots, its parts in reading order.
struct Recipe {
    /// Stands for each ingredient in the template form of a recipe (U+FFFC).
    static constexpr char16_t kIngredientMark = u'\uFFFC';

    /// What a rebuild from a post does with the values of picture slots (image and sketch).
    enum class PictureValues { keep, clear };

    /// Nothing compares or stores it: recipes rebuilt from a post get a random UUID.
    QString id{};
    QList<RecipePart> parts{};

    /// The text of every part in order, each ingredient as one kIngredientMark.
    QString templateText() const;
    /// The ingredients in reading order.
    QList<Ingredient> ingredients() const;

    /// Splits `userPrompt` at each mark: every non-empty piece becomes a text part, and after each piece
    /// but the last the next of `ingredients` by position, while there are any. Surplus ingredients are
    /// dropped; a mark without an ingredient leaves no slot.
    static Recipe fromTemplate(const QString& id, const QString& userPrompt,
                               const QList<Ingredient>& ingredients, PictureValues pictureValues);

    bool operator==(const Recipe&) const = default;
};
