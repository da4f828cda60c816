#pragma once

#include "data/models/attachment_model.h"
#include "features/examples_image_shortcuts/create_multiple_angles/models/angle_generation_data.h"

#include <QList>
#include <QString>

#include <optional>

/// What the multiple-angles sheet holds: the pictures in the order added, the number of angles, the
/// picker's busy flag and the message of the error toast.
struct CreateMultipleAnglesState {
    static constexpr qsizetype kMaxSourceImages = 3;

    QList<AttachmentModel> sourceImages;
    int selectedAngleCount = 4;
    bool isPickingImage = false;
    std::optional<QString> errorMessage;

    /// One to three pictures and an offered number of angles.
    bool canGenerate() const {
        return !sourceImages.isEmpty() && sourceImages.size() <= kMaxSourceImages &&
               isAngleCount(selectedAngleCount);
    }
    bool canAddMoreImages() const { return sourceImages.size() < kMaxSourceImages; }

    bool operator==(const CreateMultipleAnglesState&) const = default;
};
