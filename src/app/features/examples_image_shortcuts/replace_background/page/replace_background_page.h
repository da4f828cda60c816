#pragma once

#include "features/examples_image_shortcuts/replace_background/models/background_replacement_data.h"
#include "features/examples_image_shortcuts/widgets/image_shortcut_page.h"

#include <memory>

class FilePickerService;
class ImagePickerWidget;
class ReplaceBackgroundCubit;
class ShortcutTextInput;

/// The swap-backgrounds sheet: the subject, and the new background as a picture, a description or both.
class ReplaceBackgroundPage : public ImageShortcutPage {
    Q_OBJECT

public:
    ReplaceBackgroundPage(std::shared_ptr<FilePickerService> picker, QWidget* parent);
    ~ReplaceBackgroundPage() override;

    /// Opens the sheet over `context`; completes with the request, or nothing when it was closed otherwise.
    static QCoro::Task<std::optional<BackgroundReplacementData>> show(QWidget* context);

    ReplaceBackgroundCubit* cubit() const { return m_cubit; }
    ImagePickerWidget* subjectPicker() const { return m_subject; }
    ImagePickerWidget* backgroundPicker() const { return m_background; }
    ShortcutTextInput* descriptionInput() const { return m_description; }

protected:
    void generate() override;

private:
    ReplaceBackgroundCubit* m_cubit;
    ImagePickerWidget* m_subject = nullptr;
    ImagePickerWidget* m_background = nullptr;
    ShortcutTextInput* m_description = nullptr;
};
