#pragma once

#include "features/examples_image_shortcuts/create_multiple_angles/bloc/create_multiple_angles_state.h"
#include "features/examples_image_shortcuts/widgets/image_shortcut_cubit.h"

/// The state holder of the multiple-angles sheet.
class CreateMultipleAnglesCubit : public ImageShortcutCubit<CreateMultipleAnglesState> {
public:
    using ImageShortcutCubit::ImageShortcutCubit;

    /// Adds the chosen pictures up to three in all, several at once while fewer than two are held; what
    /// went wrong becomes the message.
    QCoro::Task<> pickImages();
    /// Without the picture at `index`; nothing for an index outside the list.
    void removeImage(qsizetype index);
    /// Takes an offered number and clears the message; another number only sets the message.
    void updateAngleCount(int count);
    /// The request, or nothing with the message published when the sheet cannot generate yet.
    std::optional<AngleGenerationData> prepareGenerationData();
};
