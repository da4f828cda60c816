#pragma once

#include "features/examples_image_shortcuts/add_person_to_scene/bloc/add_person_to_scene_state.h"
#include "features/examples_image_shortcuts/add_person_to_scene/models/scene_generation_data.h"
#include "features/examples_image_shortcuts/widgets/image_shortcut_cubit.h"

/// The state holder of the add-person-to-scene sheet.
class AddPersonToSceneCubit : public ImageShortcutCubit<AddPersonToSceneState> {
public:
    using ImageShortcutCubit::ImageShortcutCubit;

    QCoro::Task<> pickPersonImage();
    QCoro::Task<> pickSceneImage();
    void clearPersonImage();
    void clearSceneImage();
    /// Takes the field's whole text; clears the message.
    void updateSceneDescription(const QString& text);
    /// The request, or nothing with the message published when the sheet cannot generate yet.
    std::optional<SceneGenerationData> prepareGenerationData();
};
