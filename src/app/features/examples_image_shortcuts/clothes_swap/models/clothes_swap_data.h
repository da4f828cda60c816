#pragma once

#include "data/models/attachment_model.h"

#include <QList>
#include <QMetaType>
#include <QStringList>

#include <optional>

/// What the clothes-swap sheet hands to its opener: the character, the garment, the pose wish as typed and
/// the output composition.
struct ClothesSwapData {
    AttachmentModel characterImage;
    AttachmentModel clothesImage;
    std::optional<QString> poseExpression;
    QString aspectRatio;

    /// The three dressing prompts in their fixed order, each with the pose wish when there is one and the
    /// composition.
    QStringList generatePromptVariations() const;
    /// The character, then the garment.
    QList<AttachmentModel> getAttachments() const;

    bool operator==(const ClothesSwapData&) const = default;
};

Q_DECLARE_METATYPE(ClothesSwapData)
