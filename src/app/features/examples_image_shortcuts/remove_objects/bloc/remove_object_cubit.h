#pragma once

#include "features/examples_image_shortcuts/remove_objects/bloc/remove_object_state.h"
#include "features/examples_image_shortcuts/remove_objects/models/remove_object_data.h"
#include "features/examples_image_shortcuts/widgets/image_shortcut_cubit.h"

/// The state holder of the remove-objects sheet.
class RemoveObjectCubit : public ImageShortcutCubit<RemoveObjectState> {
public:
    using ImageShortcutCubit::ImageShortcutCubit;

    QCoro::Task<> pickSubjectImage();
    void clearSubjectImage();
    /// Takes the field's whole text; clears the message.
    void updateObjectDescription(const QString& text);
    /// The request, or nothing with the message published when the sheet cannot generate yet.
    std::optional<RemoveObjectData> prepareGenerationData();
};
