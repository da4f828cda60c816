#pragma once

#include "data/models/attachment_model.h"

#include <QString>

#include <optional>

/// What the clothes-swap sheet holds: the character, the garment, the pose wish, the output composition and
/// the pickers' busy flags.
struct ClothesSwapState {
    std::optional<AttachmentModel> characterImage;
    std::optional<AttachmentModel> clothesImage;
    /// None while the field is empty.
    std::optional<QString> poseExpression;
    /// One of the values the sheet offers.
    QString aspectRatio = QStringLiteral("16:9");
    bool isLoadingCharacter = false;
    bool isLoadingClothes = false;

    bool operator==(const ClothesSwapState&) const = default;
};
