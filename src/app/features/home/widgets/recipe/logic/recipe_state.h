#pragma once

#include "data/models/recipe.h"
#include "features/home/widgets/recipe/logic/recipe_status.h"
#include "shared/constants/discovery_category.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

/// The state of one recipe flow.
struct RecipeState {
    RecipeStatus status = RecipeStatus::initial;
    RecipePublishStatus publishStatus = RecipePublishStatus::initial;
    RecipeStep step = RecipeStep::structure;
    std::optional<Recipe> recipe{};
    /// The public address of the generated picture, or its data URI when nothing was uploaded.
    std::optional<QString> generatedImageUrl{};
    std::optional<QString> errorMessage{};
    /// The ingredient whose sketch pad is open.
    std::optional<QString> sketchingIngredientId{};
    /// The community post made from the picture shown.
    std::optional<QString> generatedPostId{};
    /// The template form of the recipe that produced the picture.
    std::optional<QString> generatedUserPrompt{};
    std::optional<QString> generatedModelName{};
    std::optional<QString> generatedModelId{};
    /// In the order of choosing.
    QList<DiscoveryCategory> topics{};
    /// Without "#", in the order of adding.
    QStringList hashtags{};

    /// The fields a copy replaces; a field left unset keeps its value.
    struct Changes {
        std::optional<RecipeStatus> status{};
        std::optional<RecipePublishStatus> publishStatus{};
        std::optional<RecipeStep> step{};
        std::optional<Recipe> recipe{};
        std::optional<QString> generatedImageUrl{};
        std::optional<QString> errorMessage{};
        std::optional<QString> sketchingIngredientId{};
        std::optional<QString> generatedPostId{};
        std::optional<QString> generatedUserPrompt{};
        std::optional<QString> generatedModelName{};
        std::optional<QString> generatedModelId{};
        std::optional<QList<DiscoveryCategory>> topics{};
        std::optional<QStringList> hashtags{};
    };

    /// A copy with the given fields replaced; it never clears a field, except the sketching id when
    /// `clearSketchingIngredientId` is set (even when `changes` gives one).
    RecipeState copyWith(const Changes& changes, bool clearSketchingIngredientId = false) const;

    bool operator==(const RecipeState&) const = default;
};
