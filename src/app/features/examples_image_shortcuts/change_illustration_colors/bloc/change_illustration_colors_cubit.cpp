/*
 * Stores the typed colour change in the sheet's state and builds the request from that state once
 * it is complete.
 */
#include "features/examples_image_shortcuts/change_illustration_colors/bloc/change_illustration_colors_cubit.h"

void ChangeIllustrationColorsCubit::updateColorChangeDescription(const QString& text) {
    ChangeIllustrationColorsState next = state();
    next.colorChangeDescription = text;
    emit(std::move(next));
}

std::optional<IllustrationColorChangeData> ChangeIllustrationColorsCubit::buildColorChangeData() const {
    if (!state().canGenerate()) {
        return std::nullopt;
    }
    // The check above guarantees an image to dereference; the description is passed on untrimmed.
    return IllustrationColorChangeData{*state().illustrationImage, state().colorChangeDescription};
}
