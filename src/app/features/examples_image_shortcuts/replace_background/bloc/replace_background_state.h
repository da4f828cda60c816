#pragma once

#include "data/models/attachment_model.h"

#include <QString>

#include <optional>

/// What the swap-backgrounds sheet holds: the subject, the background as a picture and as typed, and the
/// pickers' busy flags.
struct ReplaceBackgroundState {
    std::optional<AttachmentModel> subjectImage;
    std::optional<AttachmentModel> backgroundImage;
    QString backgroundDescription;
    bool isLoadingSubject = false;
    bool isLoadingBackground = false;

    /// A subject and a background, as a picture or as a description with more than blanks.
    bool canGenerate() const {
        return subjectImage && (backgroundImage || !backgroundDescription.trimmed().isEmpty());
    }

    bool operator==(const ReplaceBackgroundState&) const = default;
};
