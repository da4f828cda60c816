#pragma once

#include "data/models/attachment_model.h"
#include "features/examples_image_shortcuts/create_multiple_angles/models/angle_type.h"

#include <QList>
#include <QMetaType>
#include <QStringList>

#include <array>

/// The numbers of angles the sheet offers.
inline constexpr std::array<int, 4> kAngleCounts{2, 4, 6, 8};

/// Whether `count` is one of kAngleCounts.
bool isAngleCount(int count);

/// What the multiple-angles sheet hands to its opener: one to three pictures of one subject and how many
/// angles to make of it.
struct AngleGenerationData {
    QList<AttachmentModel> sourceImages;
    int angleCount = 4;

    /// The angles for `angleCount` in their fixed order; the straight front alone for any other number.
    QList<AngleType> getSelectedAngles() const;
    /// One prompt per selected angle, in the same order.
    QStringList generateAnglePrompts() const;
    /// The pictures in their order; every prompt travels with all of them.
    QList<AttachmentModel> getAttachments() const;

    bool operator==(const AngleGenerationData&) const = default;
};

Q_DECLARE_METATYPE(AngleGenerationData)
