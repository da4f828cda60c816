/*
 * Holds the edits of the facial-expression sheet: a change copies the current state, alters the
 * copy and emits it whole, so followers see no half-made update.
 */
#include "features/examples_image_shortcuts/change_facial_expression/bloc/change_facial_expression_cubit.h"

QCoro::Task<> ChangeFacialExpressionCubit::pickPersonImage() {
    // The member pointers tell the shared pick routine which busy flag and which image slot of
    // this state belong to it.
    return pickPersonStyle(&ChangeFacialExpressionState::isPickingImage,
                           &ChangeFacialExpressionState::personImage,
                           QStringLiteral("Failed to pick image: "));
}

void ChangeFacialExpressionCubit::clearPersonImage() {
    ChangeFacialExpressionState next = state();
    next.personImage.reset();
    emit(std::move(next));
}

void ChangeFacialExpressionCubit::updateExpressions(const QString& text) {
    ChangeFacialExpressionState next = state();
    next.expressions = text;
    next.errorMessage.reset();
    emit(std::move(next));
}

std::optional<ExpressionChangeData> ChangeFacialExpressionCubit::prepareGenerationData() {
    if (!state().canGenerate()) {
        ChangeFacialExpressionState next = state();
        next.errorMessage = QStringLiteral("Please select a person image and describe the facial expression");
        emit(std::move(next));
        return std::nullopt;
    }
    // canGenerate has already proved that the image is present, which makes the dereference valid.
    return ExpressionChangeData{*state().personImage, state().expressions};
}
