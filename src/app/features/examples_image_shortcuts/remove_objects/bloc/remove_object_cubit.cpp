/*
 * Feeds the remove-objects state: picks go through a shared base helper that is told by member
 * pointer which fields to use, and edits publish a changed copy. A request asked for too early
 * leaves a message in the state.
 */
#include "features/examples_image_shortcuts/remove_objects/bloc/remove_object_cubit.h"

QCoro::Task<> RemoveObjectCubit::pickSubjectImage() {
    return pickPersonStyle(&RemoveObjectState::isPickingImage, &RemoveObjectState::subjectImage,
                           QStringLiteral("Failed to pick image: "));
}

void RemoveObjectCubit::clearSubjectImage() {
    // Only the picture goes; the busy flag and the message keep their values.
    RemoveObjectState next = state();
    next.subjectImage.reset();
    emit(std::move(next));
}

void RemoveObjectCubit::updateObjectDescription(const QString& text) {
    RemoveObjectState next = state();
    next.objectDescription = text;
    next.errorMessage.reset();
    emit(std::move(next));
}

std::optional<RemoveObjectData> RemoveObjectCubit::prepareGenerationData() {
    if (!state().canGenerate()) {
        RemoveObjectState next = state();
        next.errorMessage = QStringLiteral("Please select an image and describe what you want to remove");
        emit(std::move(next));
        return std::nullopt;
    }
    return RemoveObjectData{*state().subjectImage, state().objectDescription};
}
