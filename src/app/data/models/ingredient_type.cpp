/*
 * Links the slot types to their names through one table that serves both directions. Ingredient
 * uses it to write its "type" key and to read it back, so renaming an entry affects recipes
 * already saved.
 */
#include "data/models/ingredient_type.h"

#include <array>

namespace {

using IngredientTypeEntry = EnumNames<IngredientType>::Entry;
constexpr std::array kIngredientTypeEntries{
    IngredientTypeEntry{IngredientType::image, "image"},
    IngredientTypeEntry{IngredientType::text, "text"},
    IngredientTypeEntry{IngredientType::number, "number"},
    IngredientTypeEntry{IngredientType::sketch, "sketch"},
    IngredientTypeEntry{IngredientType::color, "color"},
};

}  // namespace

const EnumNames<IngredientType>& ingredientTypeNames() {
    static constexpr EnumNames<IngredientType> names("IngredientType", kIngredientTypeEntries);
    return names;
}

QString toString(IngredientType value) {
    return ingredientTypeNames().nameOf(value);
}

// Reports an unknown name as nothing; the fallback to text is made by `Ingredient::fromJson`, not
// here.
std::optional<IngredientType> ingredientTypeFromString(QStringView name) {
    return ingredientTypeNames().valueOf(name);
}
