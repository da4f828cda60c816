/*
 * Keeps the clothes-swap input in one state, with an image slot and a busy flag for each of the
 * two pictures. Picks and clears share generic helpers that are told by member pointers which pair
 * to work on.
 */
#include "features/examples_image_shortcuts/clothes_swap/bloc/clothes_swap_cubit.h"

QCoro::Task<std::optional<QString>> ClothesSwapCubit::pickCharacterImage() {
    return pickReportingRefusal(&ClothesSwapState::isLoadingCharacter, &ClothesSwapState::characterImage);
}

QCoro::Task<std::optional<QString>> ClothesSwapCubit::pickClothesImage() {
    return pickReportingRefusal(&ClothesSwapState::isLoadingClothes, &ClothesSwapState::clothesImage);
}

void ClothesSwapCubit::clearCharacterImage() {
    clearPicked(&ClothesSwapState::characterImage, &ClothesSwapState::isLoadingCharacter);
}

void ClothesSwapCubit::clearClothesImage() {
    clearPicked(&ClothesSwapState::clothesImage, &ClothesSwapState::isLoadingClothes);
}

void ClothesSwapCubit::updatePoseExpression(const std::optional<QString>& text) {
    ClothesSwapState next = state();
    // Absent and empty text both become nullopt, so "no pose" has a single form and such states
    // compare equal. Blanks alone are kept.
    next.poseExpression = text && !text->isEmpty() ? text : std::nullopt;
    emit(std::move(next));
}

void ClothesSwapCubit::updateAspectRatio(const QString& value) {
    ClothesSwapState next = state();
    next.aspectRatio = value;
    emit(std::move(next));
}
