#pragma once

#include "data/models/attachment_model.h"

#include <QString>

#include <optional>

/// What the remove-objects sheet holds: the picture, what to remove as typed, the picker's busy flag and
/// the message of the error toast.
struct RemoveObjectState {
    std::optional<AttachmentModel> subjectImage;
    QString objectDescription;
    bool isPickingImage = false;
    std::optional<QString> errorMessage;

    /// A picture and any typed text (blanks count).
    bool canGenerate() const { return subjectImage && !objectDescription.isEmpty(); }

    bool operator==(const RemoveObjectState&) const = default;
};
