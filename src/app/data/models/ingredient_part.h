#pragma once

#include "data/models/ingredient.h"

/// One typed slot of a recipe.
struct IngredientPart {
    Ingredient ingredient{};

    bool operator==(const IngredientPart&) const = default;
};
