/*
 * Maps a requested number of angles to a fixed list of views, and that list to the prompts sent
 * with the pictures.
 */
#include "features/examples_image_shortcuts/create_multiple_angles/models/angle_generation_data.h"

#include <algorithm>

bool isAngleCount(int count) {
    return std::find(kAngleCounts.begin(), kAngleCounts.end(), count) != kAngleCounts.end();
}

QList<AngleType> AngleGenerationData::getSelectedAngles() const {
    using enum AngleType;
    // The lists for 4, 6 and 8 each extend the one before, but the list for 2 does not start the
    // one for 4: it pairs the front with the left profile and skips the three-quarter view. A new
    // entry in kAngleCounts needs a case here, or it yields a single angle.
    switch (angleCount) {
        case 2:
            return {straightFront, leftProfile};
        case 4:
            return {straightFront, threeQuarterFront, leftProfile, rightProfile};
        case 6:
            return {straightFront, threeQuarterFront, leftProfile, rightProfile, threeQuarterBack, backView};
        case 8:
            return {straightFront,    threeQuarterFront, leftProfile,    rightProfile,
                    threeQuarterBack, backView,          highAngleFront, lowAngleFront};
        default:
            return {straightFront};
    }
}

QStringList AngleGenerationData::generateAnglePrompts() const {
    QStringList prompts;
    for (const AngleType angle : getSelectedAngles()) {
        prompts.append(anglePrompt(angle));
    }
    return prompts;
}

QList<AttachmentModel> AngleGenerationData::getAttachments() const {
    return sourceImages;
}
