/*
 * Turns taps on the multiple-angles sheet into new states, and a valid state into a request. Each
 * change copies the current state, edits the copy and emits it whole. A pick below the limit emits
 * a busy state first, then the result or the failure once the dialog is done.
 */
#include "features/examples_image_shortcuts/create_multiple_angles/bloc/create_multiple_angles_cubit.h"

#include "data/services/file_picker_service.h"

#include <exception>

QCoro::Task<> CreateMultipleAnglesCubit::pickImages() {
    using State = CreateMultipleAnglesState;
    if (!state().canAddMoreImages()) {
        State full = state();
        full.errorMessage = QStringLiteral("Maximum 3 images allowed");
        emit(std::move(full));
        co_return;
    }
    // The cubit may be gone when the dialog returns, so this pointer is made before the wait and
    // tested before any member is used again.
    QPointer<CubitBase> self(this);
    State start = state();
    start.isPickingImage = true;
    start.errorMessage.reset();
    emit(std::move(start));
    // With one picture held this is 2, so several files may be chosen, and of three chosen images
    // the first two are kept. With two held it is 1 and a single file is asked for.
    const qsizetype remaining = State::kMaxSourceImages - state().sourceImages.size();
    std::optional<QString> failure;
    try {
        const PickedFiles picked = co_await picker().pickImages(remaining > 1);
        if (!isOpen(self)) {
            co_return;
        }
        // Read afresh, because a picture may have been removed while the dialog was open.
        State done = state();
        done.isPickingImage = false;
        QList<AttachmentModel> images;
        for (const AttachmentModel& record : picked.attachments) {
            if (record.type == AttachmentType::image) {
                images.append(record);
            }
        }
        // Images win: other files chosen beside them are dropped without a message. When nothing
        // was picked or skipped, no branch applies and just the busy flag is cleared.
        if (!images.isEmpty()) {
            done.sourceImages.append(images.first(std::min(remaining, images.size())));
        } else if (!picked.attachments.isEmpty()) {
            done.errorMessage = QStringLiteral("Please select valid image files");
        } else if (!picked.skipped.isEmpty()) {
            done.errorMessage = picked.skipped.first().message;
        }
        emit(std::move(done));
        co_return;
    } catch (const std::exception& error) {
        failure = QStringLiteral("Failed to pick images: ") + QString::fromUtf8(error.what());
    }
    if (isOpen(self)) {
        State failed = state();
        failed.isPickingImage = false;
        failed.errorMessage = failure;
        emit(std::move(failed));
    }
}

void CreateMultipleAnglesCubit::removeImage(qsizetype index) {
    if (index < 0 || index >= state().sourceImages.size()) {
        return;
    }
    CreateMultipleAnglesState next = state();
    next.sourceImages.removeAt(index);
    emit(std::move(next));
}

void CreateMultipleAnglesCubit::updateAngleCount(int count) {
    CreateMultipleAnglesState next = state();
    // A refused number leaves the earlier selection in place.
    if (isAngleCount(count)) {
        next.selectedAngleCount = count;
        next.errorMessage.reset();
    } else {
        next.errorMessage = QStringLiteral("Invalid angle count. Must be 2, 4, 6, or 8");
    }
    emit(std::move(next));
}

std::optional<AngleGenerationData> CreateMultipleAnglesCubit::prepareGenerationData() {
    if (!state().canGenerate()) {
        CreateMultipleAnglesState next = state();
        next.errorMessage = QStringLiteral("Please select at least one image and choose a valid angle count");
        emit(std::move(next));
        return std::nullopt;
    }
    return AngleGenerationData{state().sourceImages, state().selectedAngleCount};
}
