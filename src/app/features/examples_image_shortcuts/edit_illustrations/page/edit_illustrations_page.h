#pragma once

#include "features/examples_image_shortcuts/edit_illustrations/models/edit_illustration_data.h"
#include "features/examples_image_shortcuts/widgets/image_shortcut_page.h"

#include <memory>

class EditIllustrationsCubit;
class FilePickerService;
class ImagePickerWidget;
class ShortcutTextInput;

/// The edit-illustrations sheet: the illustration and the change to make.
class EditIllustrationsPage : public ImageShortcutPage {
    Q_OBJECT

public:
    EditIllustrationsPage(std::shared_ptr<FilePickerService> picker, QWidget* parent);
    ~EditIllustrationsPage() override;

    /// Opens the sheet over `context`; completes with the request, or nothing when it was closed otherwise.
    static QCoro::Task<std::optional<EditIllustrationData>> show(QWidget* context);

    EditIllustrationsCubit* cubit() const { return m_cubit; }
    ImagePickerWidget* illustrationPicker() const { return m_illustration; }
    ShortcutTextInput* descriptionInput() const { return m_description; }

protected:
    void generate() override;

private:
    EditIllustrationsCubit* m_cubit;
    ImagePickerWidget* m_illustration = nullptr;
    ShortcutTextInput* m_description = nullptr;
};
