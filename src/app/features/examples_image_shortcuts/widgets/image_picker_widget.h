#pragma once

#include "data/models/attachment_model.h"
#include "features/examples_image_shortcuts/widgets/shortcut_box.h"
#include "features/examples_image_shortcuts/widgets/shortcut_text.h"
#include "shared/widgets/zuno_widget.h"

#include <functional>
#include <optional>

class ImageUploadPrompt;
class PickedImageContent;
class QLabel;
class ShortcutTitleRow;

/// A sheet's image picker: the title line, a hint, and a box 180 high that offers the file dialog while
/// empty, shows a spinner while the dialog is open and the picture with a remove button once chosen. It
/// reacts to taps only.
class ImagePickerWidget : public ZunoWidget {
    Q_OBJECT

public:
    static constexpr int kBoxHeight = 180;
    static constexpr double kBoxRadius = ShortcutBox::kRadius;

    struct Options {
        ShortcutText label = nullptr;
        ShortcutText hint = nullptr;
        bool isRequired = false;
        /// Told in the debug line of a shown picture, for the pickers that tell it.
        std::optional<bool> isSceneImage;
        /// Whether the debug line names the picture an illustration.
        bool isIllustration = false;
        std::function<void()> onPick;
        std::function<void()> onClear;
    };

    explicit ImagePickerWidget(Options options, QWidget* parent = nullptr);

    /// Shows `image` (none: the empty box) and the busy state of the dialog.
    void render(const std::optional<AttachmentModel>& image, bool isLoading);

    /// Whether the box shows the spinner of an open dialog.
    bool isLoading() const { return m_loading; }
    ShortcutTitleRow* titleRow() const { return m_titleRow; }
    ShortcutBox* box() const { return m_box; }
    /// The shown picture; null while the box is empty or busy.
    PickedImageContent* content() const { return m_content; }
    QWidget* removeButton() const { return m_remove; }
    QWidget* chooseButton() const;

protected:
    void applyTheme() override;

private:
    QString logLineFor(const AttachmentModel& image) const;
    void placeBoxChildren();

    Options m_options;
    ShortcutTitleRow* m_titleRow = nullptr;
    QLabel* m_hint = nullptr;
    ShortcutBox* m_box = nullptr;
    ImageUploadPrompt* m_empty = nullptr;
    QWidget* m_spinner = nullptr;
    PickedImageContent* m_content = nullptr;
    QWidget* m_remove = nullptr;
    std::optional<AttachmentModel> m_image;
    bool m_loading = false;
};
