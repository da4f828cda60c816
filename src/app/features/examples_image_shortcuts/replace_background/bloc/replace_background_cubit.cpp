/*
 * Keeps the sheet's two pictures independent of each other: each has its own busy flag, and picks
 * and clears pass that pair to shared base helpers as member pointers.
 */
#include "features/examples_image_shortcuts/replace_background/bloc/replace_background_cubit.h"

// The flag must belong to the picture beside it. Both flags have one type and both pictures
// another, so a mixed-up pair would still compile.
QCoro::Task<std::optional<QString>> ReplaceBackgroundCubit::pickSubjectImage() {
    return pickReportingRefusal(&ReplaceBackgroundState::isLoadingSubject,
                                &ReplaceBackgroundState::subjectImage);
}

QCoro::Task<std::optional<QString>> ReplaceBackgroundCubit::pickBackgroundImage() {
    return pickReportingRefusal(&ReplaceBackgroundState::isLoadingBackground,
                                &ReplaceBackgroundState::backgroundImage);
}

void ReplaceBackgroundCubit::clearSubjectImage() {
    clearPicked(&ReplaceBackgroundState::subjectImage, &ReplaceBackgroundState::isLoadingSubject);
}

void ReplaceBackgroundCubit::clearBackgroundImage() {
    clearPicked(&ReplaceBackgroundState::backgroundImage, &ReplaceBackgroundState::isLoadingBackground);
}

void ReplaceBackgroundCubit::updateBackgroundDescription(const QString& text) {
    ReplaceBackgroundState next = state();
    next.backgroundDescription = text;
    emit(std::move(next));
}
