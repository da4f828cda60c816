#pragma once

#include "features/examples_image_shortcuts/replace_element/models/replace_element_data.h"
#include "features/examples_image_shortcuts/widgets/image_shortcut_page.h"

#include <memory>
#include <optional>

class ElementImageSection;
class FilePickerService;
class QLabel;
class ShortcutTextInput;
class ZunoButton;

/// The replace-element sheet: the picture to edit, what to replace with what, and optionally a picture of
/// the replacement. It keeps what was given itself, without a state holder.
class ReplaceElementPage : public ImageShortcutPage {
    Q_OBJECT

public:
    static constexpr int kMinDescriptionLength = 5;

    ReplaceElementPage(std::shared_ptr<FilePickerService> picker, QWidget* parent);

    /// Opens the sheet over `context`; completes with the request, or nothing when it was closed otherwise.
    static QCoro::Task<std::optional<ReplaceElementData>> show(QWidget* context);

    const std::optional<AttachmentModel>& sourceImage() const { return m_sourceImage; }
    const std::optional<AttachmentModel>& referenceImage() const { return m_referenceImage; }
    ElementImageSection* sourceSection() const { return m_sourceSection; }
    ElementImageSection* referenceSection() const { return m_referenceSection; }
    ShortcutTextInput* descriptionInput() const { return m_description; }
    ZunoButton* elementGenerateButton() const { return m_generateButton; }
    /// The line under the button that says what is missing; hidden while the sheet can generate.
    QLabel* hintLine() const { return m_hintLine; }

protected:
    void generate() override;
    void applyTheme() override;

private:
    /// A source picture and a description of at least five characters, trimmed.
    bool isValid() const;
    /// Opens the dialog for one picture and puts it into `into`; a refused file is told in a toast.
    QCoro::Task<> pickInto(std::optional<AttachmentModel> ReplaceElementPage::*into);
    void setImage(std::optional<AttachmentModel> ReplaceElementPage::*image,
                  std::optional<AttachmentModel> value);
    void refresh();

    std::shared_ptr<FilePickerService> m_picker;
    std::optional<AttachmentModel> m_sourceImage;
    std::optional<AttachmentModel> m_referenceImage;
    ElementImageSection* m_sourceSection = nullptr;
    ShortcutTextInput* m_description = nullptr;
    ElementImageSection* m_referenceSection = nullptr;
    ZunoButton* m_generateButton = nullptr;
    QLabel* m_hintLine = nullptr;
};
