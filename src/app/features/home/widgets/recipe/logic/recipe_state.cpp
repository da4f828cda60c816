/*
 * Derives the next state of the recipe flow from the current one: it copies the whole state, then
 * overwrites just the fields for which a change was given.
 */
#include "features/home/widgets/recipe/logic/recipe_state.h"

namespace {

template <typename T>
void replaceIfGiven(T& field, const std::optional<T>& given) {
    if (given) {
        field = *given;
    }
}

// Takes the fields that are optional themselves, where the overload above cannot deduce one T for
// both arguments. An unset `given` means "keep", so it cannot empty the field.
template <typename T>
void replaceIfGiven(std::optional<T>& field, const std::optional<T>& given) {
    if (given) {
        field = given;
    }
}

}  // namespace

RecipeState RecipeState::copyWith(const Changes& changes, bool clearSketchingIngredientId) const {
    RecipeState copy = *this;
    replaceIfGiven(copy.status, changes.status);
    replaceIfGiven(copy.publishStatus, changes.publishStatus);
    replaceIfGiven(copy.step, changes.step);
    replaceIfGiven(copy.recipe, changes.recipe);
    replaceIfGiven(copy.generatedImageUrl, changes.generatedImageUrl);
    replaceIfGiven(copy.errorMessage, changes.errorMessage);
    replaceIfGiven(copy.sketchingIngredientId, changes.sketchingIngredientId);
    replaceIfGiven(copy.generatedPostId, changes.generatedPostId);
    replaceIfGiven(copy.generatedUserPrompt, changes.generatedUserPrompt);
    replaceIfGiven(copy.generatedModelName, changes.generatedModelName);
    replaceIfGiven(copy.generatedModelId, changes.generatedModelId);
    replaceIfGiven(copy.topics, changes.topics);
    replaceIfGiven(copy.hashtags, changes.hashtags);
    // Comes after the replacements so that clearing wins over an id given in the same call.
    if (clearSketchingIngredientId) {
        copy.sketchingIngredientId.reset();
    }
    return copy;
}
