#pragma once

#include "data/models/recipe.h"

#include <QCoroTask>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class RecipeCubit;
class ZunoButton;
struct RecipeState;

/// The second step of the recipe flow: the sentence with a view per slot, Generate with its two checks,
/// the topics and hashtags of the post, the preview of the picture and, while there is one, the bar that
/// deletes or publishes it.
class RecipeFillScreen : public QWidget {
    Q_OBJECT

public:
    RecipeFillScreen(std::shared_ptr<RecipeCubit> cubit, std::function<void(Recipe)> onGenerate,
                     std::function<void()> onBack, QWidget* parent = nullptr);
    ~RecipeFillScreen() override;

    /// Why Generate refuses `recipe`: "Please fill in all ingredients" while a slot is empty (an empty
    /// text counts as empty), "Please add at least one image or sketch" without a picture; none to go on.
    static std::optional<QString> generateRefusal(const Recipe& recipe);
    /// The tag the hashtag field adds to `tags`: its text without any "#", trimmed; none when that leaves
    /// nothing or the tag is there already.
    static std::optional<QString> hashtagToAdd(const QString& field, const QStringList& tags);

private:
    void render(const RecipeState& state);
    void renderSentence(const Recipe& recipe);
    void renderHashtags(const QStringList& hashtags);
    void renderPreview(const RecipeState& state);
    /// The picture in the preview, or the error mark for a picture that could not be had.
    void showPicture(const QImage& picture);
    void generate();
    void addHashtag();
    void confirmDelete();
    /// A sheet that asks for a text or number slot's value.
    void showTextInput(const Ingredient& ingredient);
    /// Lets the user choose a picture file for the image slot; a file that is no picture is refused.
    QCoro::Task<> pickPicture(QString ingredientId);

    std::shared_ptr<RecipeCubit> m_cubit;
    std::function<void(Recipe)> m_onGenerate;
    QWidget* m_sentence = nullptr;
    ZunoButton* m_generate = nullptr;
    QWidget* m_advanced = nullptr;
    QList<QPushButton*> m_topicChips;
    QWidget* m_hashtagChips = nullptr;
    QLineEdit* m_hashtagField = nullptr;
    QLabel* m_preview = nullptr;
    QWidget* m_resultBar = nullptr;
    ZunoButton* m_publish = nullptr;
    /// The address the preview shows or is loading.
    QString m_previewUrl;
    std::optional<Recipe> m_shownRecipe;
    std::optional<QStringList> m_shownHashtags;
};
