/*
 * Turns the answer of a one-file dialog into a single PickedImage, which holds an image, a refusal
 * or neither.
 */
#include "features/examples_image_shortcuts/widgets/image_picking.h"

#include "data/services/file_picker_service.h"

QCoro::Task<PickedImage> pickOneImage(std::shared_ptr<FilePickerService> picker) {
    const PickedFiles picked = co_await picker->pickImages(false);
    if (!picked.attachments.isEmpty()) {
        const AttachmentModel& first = picked.attachments.first();
        if (first.type != AttachmentType::image) {
            co_return PickedImage{std::nullopt, QString::fromLatin1(kInvalidImageFileMessage)};
        }
        co_return PickedImage{first, std::nullopt};
    }
    if (!picked.skipped.isEmpty()) {
        co_return PickedImage{std::nullopt, picked.skipped.first().message};
    }
    // Both lists are empty when nothing was chosen, so the caller gets neither an image nor a
    // message.
    co_return PickedImage{};
}
