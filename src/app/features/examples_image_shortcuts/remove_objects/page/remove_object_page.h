#pragma once

#include "features/examples_image_shortcuts/remove_objects/models/remove_object_data.h"
#include "features/examples_image_shortcuts/widgets/image_shortcut_page.h"

#include <memory>

class RemoveObjectCubit;
class FilePickerService;
class ImagePickerWidget;
class ShortcutTextInput;

/// The remove-objects sheet: the picture and what to erase from it.
class RemoveObjectPage : public ImageShortcutPage {
    Q_OBJECT

public:
    RemoveObjectPage(std::shared_ptr<FilePickerService> picker, QWidget* parent);
    ~RemoveObjectPage() override;

    /// Opens the sheet over `context`; completes with the request, or nothing when it was closed otherwise.
    static QCoro::Task<std::optional<RemoveObjectData>> show(QWidget* context);

    RemoveObjectCubit* cubit() const { return m_cubit; }
    ImagePickerWidget* subjectPicker() const { return m_subject; }
    ShortcutTextInput* descriptionInput() const { return m_description; }

protected:
    void generate() override;

private:
    RemoveObjectCubit* m_cubit;
    ImagePickerWidget* m_subject = nullptr;
    ShortcutTextInput* m_description = nullptr;
};
