#pragma once

#include "features/examples_image_shortcuts/edit_illustrations/bloc/edit_illustrations_state.h"
#include "features/examples_image_shortcuts/edit_illustrations/models/edit_illustration_data.h"
#include "features/examples_image_shortcuts/widgets/image_shortcut_cubit.h"

/// The state holder of the edit-illustrations sheet.
class EditIllustrationsCubit : public ImageShortcutCubit<EditIllustrationsState> {
public:
    using ImageShortcutCubit::ImageShortcutCubit;

    QCoro::Task<> pickIllustrationImage() { return pickIllustrationStyle(); }
    void clearIllustrationImage() { emit(state().clearIllustration()); }
    /// Takes the field's whole text; the message stays.
    void updateChangeDescription(const QString& text);
    /// The request, or nothing (and no message) when the sheet cannot generate yet.
    std::optional<EditIllustrationData> buildEditIllustrationData() const;
};
