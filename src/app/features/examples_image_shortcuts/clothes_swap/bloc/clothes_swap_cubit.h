#pragma once

#include "features/examples_image_shortcuts/clothes_swap/bloc/clothes_swap_state.h"
#include "features/examples_image_shortcuts/widgets/image_shortcut_cubit.h"

/// The state holder of the clothes-swap sheet. Its picks give the reason a chosen file was not taken; a
/// failing dialog propagates.
class ClothesSwapCubit : public ImageShortcutCubit<ClothesSwapState> {
public:
    using ImageShortcutCubit::ImageShortcutCubit;

    QCoro::Task<std::optional<QString>> pickCharacterImage();
    QCoro::Task<std::optional<QString>> pickClothesImage();
    /// Without the character and not busy with it.
    void clearCharacterImage();
    /// Without the garment and not busy with it.
    void clearClothesImage();
    /// Takes the field's whole text; an empty or absent one leaves no pose wish.
    void updatePoseExpression(const std::optional<QString>& text);
    void updateAspectRatio(const QString& value);
};
