#pragma once

#include "data/models/attachment_model.h"

#include <QString>

#include <optional>

/// What the facial-expression sheet holds: the person, the typed expressions, the picker's busy flag and
/// the message of the error toast.
struct ChangeFacialExpressionState {
    std::optional<AttachmentModel> personImage;
    QString expressions;
    bool isPickingImage = false;
    std::optional<QString> errorMessage;

    /// A person and any typed text (not trimmed).
    bool canGenerate() const { return personImage && !expressions.isEmpty(); }

    bool operator==(const ChangeFacialExpressionState&) const = default;
};
