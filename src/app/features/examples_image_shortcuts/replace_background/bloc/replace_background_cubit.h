#pragma once

#include "features/examples_image_shortcuts/replace_background/bloc/replace_background_state.h"
#include "features/examples_image_shortcuts/widgets/image_shortcut_cubit.h"

/// The state holder of the swap-backgrounds sheet. Its picks give the reason a chosen file was not taken;
/// a failing dialog propagates.
class ReplaceBackgroundCubit : public ImageShortcutCubit<ReplaceBackgroundState> {
public:
    using ImageShortcutCubit::ImageShortcutCubit;

    QCoro::Task<std::optional<QString>> pickSubjectImage();
    QCoro::Task<std::optional<QString>> pickBackgroundImage();
    /// Without the subject and not busy with it.
    void clearSubjectImage();
    /// Without the background picture and not busy with it.
    void clearBackgroundImage();
    /// Takes the field's whole text.
    void updateBackgroundDescription(const QString& text);
};
