#pragma once

#include "features/examples_image_shortcuts/change_illustration_colors/bloc/change_illustration_colors_state.h"
#include "features/examples_image_shortcuts/change_illustration_colors/models/illustration_color_change_data.h"
#include "features/examples_image_shortcuts/widgets/image_shortcut_cubit.h"

/// The state holder of the illustration-colours sheet.
class ChangeIllustrationColorsCubit : public ImageShortcutCubit<ChangeIllustrationColorsState> {
public:
    using ImageShortcutCubit::ImageShortcutCubit;

    QCoro::Task<> pickIllustrationImage() { return pickIllustrationStyle(); }
    void clearIllustrationImage() { emit(state().clearIllustration()); }
    /// Takes the field's whole text; the message stays.
    void updateColorChangeDescription(const QString& text);
    /// The request, or nothing (and no message) when the sheet cannot generate yet.
    std::optional<IllustrationColorChangeData> buildColorChangeData() const;
};
