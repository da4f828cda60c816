#pragma once

#include "data/models/attachment_model.h"

#include <QString>

#include <optional>

/// What the add-person-to-scene sheet holds: both pictures, the typed scene, the pickers' busy flags and
/// the message of the error toast.
struct AddPersonToSceneState {
    std::optional<AttachmentModel> personImage;
    std::optional<AttachmentModel> sceneImage;
    QString sceneDescription;
    bool isPickingPersonImage = false;
    bool isPickingSceneImage = false;
    std::optional<QString> errorMessage;

    /// A person and a scene, as a picture or as any typed text (blanks count).
    bool canGenerate() const { return personImage && (sceneImage || !sceneDescription.isEmpty()); }

    bool operator==(const AddPersonToSceneState&) const = default;
};
