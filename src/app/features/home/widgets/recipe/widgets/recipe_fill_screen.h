#pragma once

#include "core/services/file_picker.h"
#include "data/models/recipe.h"
#include "platform/time/clock.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AttachmentOptionsPortal;
class CoffeeLoadingWidget;
class ElidedLabel;
class HomeCubit;
class OffsetNotifier;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class RecipeCubit;
class SketchScreen;
class ZunoButton;
struct RecipeState;

/// The second step of the recipe flow: over the moving dots, the sentence with a view per slot, Generate
/// with its two checks and the image model, the topics and hashtags of the post, the preview of the
/// picture and, while there is one, the bar that deletes, shares or publishes it. Tapping a slot asks for
/// its value: the picture menu, the sketch pad, the colour dialog or the value sheet.
class RecipeFillScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr char kShareText[] = "Check out this recipe I created with Halvora!\n";

    /// `home` (may be null: no model box) is switched to imagine mode at once; `clock` drives the menus
    /// and the waiting animation.
    RecipeFillScreen(std::shared_ptr<RecipeCubit> cubit, std::shared_ptr<HomeCubit> home,
                     std::function<void(Recipe)> onGenerate, std::function<void()> onBack,
                     Clock& clock = Clock::system(), QWidget* parent = nullptr);
    ~RecipeFillScreen() override;

    /// Why Generate refuses `recipe`: "Please fill in all ingredients" while a slot is empty (an empty
    /// text counts as empty), "Please add at least one image or sketch" without a picture; none to go on.
    static std::optional<QString> generateRefusal(const Recipe& recipe);
    /// The tag the hashtag field adds to `tags`: its text without any "#", trimmed; none when that leaves
    /// nothing or the tag is there already.
    static std::optional<QString> hashtagToAdd(const QString& field, const QStringList& tags);

    /// The image slot whose picture menu is open.
    const std::optional<QString>& activeImagePickerId() const { return m_activeImagePickerId; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render(const RecipeState& state);
    void renderSentence(const Recipe& recipe);
    void renderHashtags(const QStringList& hashtags);
    void renderPreview(const RecipeState& state);
    void renderModel();
    /// The picture in the preview, or the error mark for a picture that could not be had.
    void showPicture(const QImage& picture);
    void handleIngredientTap(const Ingredient& ingredient);
    /// Opens the picture menu of the slot `ingredientId`, or closes it when it is open.
    void toggleImagePicker(const QString& ingredientId);
    void closeImagePicker();
    void generate();
    void addHashtag();
    void confirmDelete();
    QCoro::Task<> share();
    QCoro::Task<> pickModel();
    /// A sheet that asks for a text or number slot's value.
    void showTextInput(const Ingredient& ingredient);
    /// A dialog that asks for a colour slot's colour.
    void showColorPicker(const Ingredient& ingredient);
    /// Opens the sketch pad over the screen for the slot being sketched.
    void showSketchPad(const QString& ingredientId);
    /// Lets the user choose a file of `kind` for the image slot; a file that is no picture is refused.
    QCoro::Task<> pickPicture(QString ingredientId, FilePicker::Kind kind);

    std::shared_ptr<RecipeCubit> m_cubit;
    std::shared_ptr<HomeCubit> m_home;
    std::function<void(Recipe)> m_onGenerate;
    Clock& m_clock;
    QWidget* m_sentence = nullptr;
    ElidedLabel* m_modelName = nullptr;
    QWidget* m_advanced = nullptr;
    QList<QPushButton*> m_topicChips;
    QWidget* m_hashtagChips = nullptr;
    QLineEdit* m_hashtagField = nullptr;
    QStackedWidget* m_preview = nullptr;
    QLabel* m_previewHint = nullptr;
    CoffeeLoadingWidget* m_coffee = nullptr;
    QWidget* m_previewLoading = nullptr;
    QLabel* m_previewPicture = nullptr;
    QWidget* m_previewError = nullptr;
    QWidget* m_resultBar = nullptr;
    ZunoButton* m_publish = nullptr;
    OffsetNotifier* m_scrollShift = nullptr;
    QPointer<SketchScreen> m_sketchPad;
    QHash<QString, AttachmentOptionsPortal*> m_imagePickers;
    std::optional<QString> m_activeImagePickerId;
    /// The address the preview shows or is loading.
    QString m_previewUrl;
    std::optional<Recipe> m_shownRecipe;
    std::optional<QStringList> m_shownHashtags;
    std::optional<QString> m_shownSketchingId;
};
