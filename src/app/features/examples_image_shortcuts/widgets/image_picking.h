#pragma once

#include "data/models/attachment_model.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class FilePickerService;

/// The message of a picked file that is no image the gateway takes.
inline constexpr char kInvalidImageFileMessage[] = "Please select a valid image file";

/// What a pick of one image came to.
struct PickedImage {
    /// The chosen record, when it was taken.
    std::optional<AttachmentModel> image;
    /// Why nothing was taken, as the user should read it; nothing when the dialog was cancelled.
    std::optional<QString> refusal;
};

/// Opens the image dialog for one file and takes the chosen record when it is of kind image; a file of
/// another kind or one the service skipped gives the reason instead. Throws what
/// FilePickerService::pickImages throws.
QCoro::Task<PickedImage> pickOneImage(std::shared_ptr<FilePickerService> picker);
