#pragma once

#include "data/models/attachment_model.h"

#include <QString>

#include <optional>

/// What the edit-illustrations sheet holds: the illustration, the typed change, the picker's busy flag
/// and the message of the error toast (empty for none).
struct EditIllustrationsState {
    std::optional<AttachmentModel> illustrationImage;
    QString changeDescription;
    bool isLoadingIllustration = false;
    std::optional<QString> errorMessage;

    /// An illustration and a description with more than blanks.
    bool canGenerate() const { return illustrationImage && !changeDescription.trimmed().isEmpty(); }
    /// Without the illustration and not busy; the description and the message stay.
    EditIllustrationsState clearIllustration() const {
        EditIllustrationsState next = *this;
        next.illustrationImage.reset();
        next.isLoadingIllustration = false;
        return next;
    }

    bool operator==(const EditIllustrationsState&) const = default;
};
