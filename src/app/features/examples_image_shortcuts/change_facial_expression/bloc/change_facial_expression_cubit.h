#pragma once

#include "features/examples_image_shortcuts/change_facial_expression/bloc/change_facial_expression_state.h"
#include "features/examples_image_shortcuts/change_facial_expression/models/expression_change_data.h"
#include "features/examples_image_shortcuts/widgets/image_shortcut_cubit.h"

/// The state holder of the facial-expression sheet.
class ChangeFacialExpressionCubit : public ImageShortcutCubit<ChangeFacialExpressionState> {
public:
    using ImageShortcutCubit::ImageShortcutCubit;

    QCoro::Task<> pickPersonImage();
    void clearPersonImage();
    /// Takes the field's whole text; clears the message.
    void updateExpressions(const QString& text);
    /// The request, or nothing with the message published when the sheet cannot generate yet.
    std::optional<ExpressionChangeData> prepareGenerationData();
};
