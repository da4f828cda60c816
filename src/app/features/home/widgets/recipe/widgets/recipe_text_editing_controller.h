#pragma once

#include "data/models/recipe.h"

#include <QHash>
#include <QTextEdit>

#include <memory>

class Clock;
class QMimeData;

/// The sentence editor of a recipe: plain text in which each ingredient stands as one object replacement
/// character drawn as a chip with the type's colour, icon and label. Each chip carries its ingredient's id
/// in its character format, so the ingredients are read from the document in order: deleting a chip
/// removes its own ingredient, and undo brings it back with its value.
class RecipeTextEditingController : public QTextEdit {
    Q_OBJECT

public:
    static constexpr int kChipObjectType = QTextFormat::UserObject + 1;
    static constexpr int kIngredientIdProperty = QTextFormat::UserProperty + 1;

    explicit RecipeTextEditingController(const Clock& clock, QWidget* parent = nullptr);
    ~RecipeTextEditingController() override;

    /// Shows `recipe`'s sentence with a chip per ingredient, the caret at the end.
    void setRecipe(const Recipe& recipe);
    /// Puts a new slot of `type` in place of the selection (at the caret without one); its id is the time
    /// in ms, with a suffix when taken, its label the type's name.
    void addIngredient(IngredientType type);
    /// The ingredients of the chips, in text order.
    QList<Ingredient> ingredients() const;
    /// The ingredient of the chip `id`, as last set; none for an id the editor never held.
    std::optional<Ingredient> ingredientOf(const QString& id) const;
    /// The sentence as a recipe of text and ingredient parts; none for an empty text.
    std::optional<Recipe> toRecipe(const QString& id) const;

Q_SIGNALS:
    void ingredientsChanged();

protected:
    /// Pastes plain text only: a pasted object replacement character belongs to no ingredient.
    void insertFromMimeData(const QMimeData* source) override;

private:
    /// Lines stand one and a half times their height apart; new paragraphs take it from the one before.
    void spaceLines();
    void insertChip(QTextCursor& cursor, const Ingredient& ingredient);

    const Clock& m_clock;
    std::unique_ptr<QObject> m_chipPainter;
    /// Every ingredient the editor has held, so undo can bring a chip back with its value.
    QHash<QString, Ingredient> m_known;
};
