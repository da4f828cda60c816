#pragma once

#include "data/models/attachment_model.h"

#include <QString>

#include <optional>

/// What the illustration-colours sheet holds: the illustration, the typed change, the picker's busy flag
/// and the message of the error toast (empty for none).
struct ChangeIllustrationColorsState {
    std::optional<AttachmentModel> illustrationImage;
    QString colorChangeDescription;
    bool isLoadingIllustration = false;
    std::optional<QString> errorMessage;

    /// An illustration and a description with more than blanks.
    bool canGenerate() const { return illustrationImage && !colorChangeDescription.trimmed().isEmpty(); }
    /// Without the illustration and not busy; the description and the message stay.
    ChangeIllustrationColorsState clearIllustration() const {
        ChangeIllustrationColorsState next = *this;
        next.illustrationImage.reset();
        next.isLoadingIllustration = false;
        return next;
    }

    bool operator==(const ChangeIllustrationColorsState&) const = default;
};
