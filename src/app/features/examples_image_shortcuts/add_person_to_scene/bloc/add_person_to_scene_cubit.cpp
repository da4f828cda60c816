/*
 * Changes the sheet's state by copying it, editing the copy and emitting that, and turns a
 * complete state into a generation request. Both pickers share one inherited routine, told by
 * member pointers which busy flag and picture to work on.
 */
#include "features/examples_image_shortcuts/add_person_to_scene/bloc/add_person_to_scene_cubit.h"

QCoro::Task<> AddPersonToSceneCubit::pickPersonImage() {
    return pickPersonStyle(&AddPersonToSceneState::isPickingPersonImage, &AddPersonToSceneState::personImage,
                           QStringLiteral("Failed to pick person image: "));
}

QCoro::Task<> AddPersonToSceneCubit::pickSceneImage() {
    return pickPersonStyle(&AddPersonToSceneState::isPickingSceneImage, &AddPersonToSceneState::sceneImage,
                           QStringLiteral("Failed to pick scene image: "));
}

// Leaves any error message in place; only the picture goes.
void AddPersonToSceneCubit::clearPersonImage() {
    AddPersonToSceneState next = state();
    next.personImage.reset();
    emit(std::move(next));
}

void AddPersonToSceneCubit::clearSceneImage() {
    AddPersonToSceneState next = state();
    next.sceneImage.reset();
    emit(std::move(next));
}

void AddPersonToSceneCubit::updateSceneDescription(const QString& text) {
    AddPersonToSceneState next = state();
    next.sceneDescription = text;
    next.errorMessage.reset();
    emit(std::move(next));
}

std::optional<SceneGenerationData> AddPersonToSceneCubit::prepareGenerationData() {
    if (!state().canGenerate()) {
        AddPersonToSceneState next = state();
        next.errorMessage =
            QStringLiteral("Please select a person image and provide either a scene image or description");
        emit(std::move(next));
        return std::nullopt;
    }
    // Past the check above a person image is present, so it can be dereferenced. Empty text
    // becomes nullopt, while a single blank is passed on as a description.
    const QString& typed = state().sceneDescription;
    return SceneGenerationData{*state().personImage, state().sceneImage,
                               typed.isEmpty() ? std::nullopt : std::optional<QString>(typed)};
}
