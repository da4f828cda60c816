#pragma once

#include "data/models/recipe.h"

#include <QWidget>

#include <memory>
#include <optional>

class RecipeCubit;

/// The page of the recipe flow: it owns the flow's state holder, closed with the page, and shows one
/// screen per step. Given a recipe (rebuilt from a post) it starts on the fill step.
class RecipeFlow : public QWidget {
    Q_OBJECT

public:
    /// The holder's services come from the service container.
    explicit RecipeFlow(std::optional<Recipe> recipe, QWidget* parent = nullptr);
    /// Over a holder made elsewhere, which the page closes.
    explicit RecipeFlow(std::shared_ptr<RecipeCubit> cubit, std::optional<Recipe> recipe,
                        QWidget* parent = nullptr);

    /// The route's extra value as a recipe; none for anything else.
    static std::optional<Recipe> recipeFromExtra(const QVariant& extra);
};
