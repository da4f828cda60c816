#pragma once

#include "features/examples_image_shortcuts/add_person_to_scene/models/scene_generation_data.h"
#include "features/examples_image_shortcuts/widgets/image_shortcut_page.h"

#include <memory>

class AddPersonToSceneCubit;
class FilePickerService;
class ImagePickerWidget;
class ShortcutTextInput;

/// The add-person-to-scene sheet: the person, the scene as a picture and as a description.
class AddPersonToScenePage : public ImageShortcutPage {
    Q_OBJECT

public:
    AddPersonToScenePage(std::shared_ptr<FilePickerService> picker, QWidget* parent);
    ~AddPersonToScenePage() override;

    /// Opens the sheet over `context`; completes with the request, or nothing when it was closed otherwise.
    static QCoro::Task<std::optional<SceneGenerationData>> show(QWidget* context);

    AddPersonToSceneCubit* cubit() const { return m_cubit; }
    ImagePickerWidget* personPicker() const { return m_person; }
    ImagePickerWidget* scenePicker() const { return m_scene; }
    ShortcutTextInput* descriptionInput() const { return m_description; }

protected:
    void generate() override;

private:
    AddPersonToSceneCubit* m_cubit;
    ImagePickerWidget* m_person = nullptr;
    ImagePickerWidget* m_scene = nullptr;
    ShortcutTextInput* m_description = nullptr;
};
