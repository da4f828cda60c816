/*
 * Publishes each edit of the description as a changed copy of the whole state, and builds the
 * request from that state once it is complete.
 */
#include "features/examples_image_shortcuts/edit_illustrations/bloc/edit_illustrations_cubit.h"

void EditIllustrationsCubit::updateChangeDescription(const QString& text) {
    EditIllustrationsState next = state();
    next.changeDescription = text;
    emit(std::move(next));
}

std::optional<EditIllustrationData> EditIllustrationsCubit::buildEditIllustrationData() const {
    if (!state().canGenerate()) {
        return std::nullopt;
    }
    // canGenerate() has just established that the optional holds a picture, so it can be
    // dereferenced.
    return EditIllustrationData{*state().illustrationImage, state().changeDescription};
}
