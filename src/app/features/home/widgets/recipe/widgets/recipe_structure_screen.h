#pragma once

#include "data/models/recipe.h"

#include <QWidget>

#include <functional>
#include <optional>

class Clock;
class RecipeTextEditingController;

/// The first step of the recipe flow: the sentence with its ingredient chips, the five type buttons
/// that insert a chip at the caret, and "Try your recipe", which hands the recipe on.
class RecipeStructureScreen : public QWidget {
    Q_OBJECT

public:
    RecipeStructureScreen(std::function<void()> onBack, std::function<void(Recipe)> onComplete,
                          std::optional<Recipe> recipe, const Clock& clock, QWidget* parent = nullptr);

    RecipeTextEditingController* editor() const { return m_editor; }

    /// Splits the sentence into a recipe and hands it on; nothing for an empty text.
    void handleComplete();

private:
    QWidget* typeButton(IngredientType type);

    std::function<void(Recipe)> m_onComplete;
    RecipeTextEditingController* m_editor = nullptr;
};
