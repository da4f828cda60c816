#pragma once

#include "features/examples_image_shortcuts/change_illustration_colors/models/illustration_color_change_data.h"
#include "features/examples_image_shortcuts/widgets/image_shortcut_page.h"

#include <memory>

class ChangeIllustrationColorsCubit;
class FilePickerService;
class ImagePickerWidget;
class ShortcutTextInput;

/// The illustration-colours sheet: the illustration and the colours to change.
class ChangeIllustrationColorsPage : public ImageShortcutPage {
    Q_OBJECT

public:
    ChangeIllustrationColorsPage(std::shared_ptr<FilePickerService> picker, QWidget* parent);
    ~ChangeIllustrationColorsPage() override;

    /// Opens the sheet over `context`; completes with the request, or nothing when it was closed otherwise.
    static QCoro::Task<std::optional<IllustrationColorChangeData>> show(QWidget* context);

    ChangeIllustrationColorsCubit* cubit() const { return m_cubit; }
    ImagePickerWidget* illustrationPicker() const { return m_illustration; }
    ShortcutTextInput* descriptionInput() const { return m_description; }

protected:
    void generate() override;

private:
    ChangeIllustrationColorsCubit* m_cubit;
    ImagePickerWidget* m_illustration = nullptr;
    ShortcutTextInput* m_description = nullptr;
};
