/*
 * Gives each camera angle two texts: a name and the full English prompt for the image request.
 * Both functions are plain switches that share no state. AngleGenerationData calls anglePrompt
 * once per selected angle, so each prompt has to make sense on its own, without reference to the
 * others.
 */
#include "features/examples_image_shortcuts/create_multiple_angles/models/angle_type.h"

QString toString(AngleType angle) {
    // There is no default case, so a compiler that checks enum switches can point out a newly
    // added angle that has no name here.
    switch (angle) {
        case AngleType::straightFront:
            return QStringLiteral("AngleType.straightFront");
        case AngleType::threeQuarterFront:
            return QStringLiteral("AngleType.threeQuarterFront");
        case AngleType::leftProfile:
            return QStringLiteral("AngleType.leftProfile");
        case AngleType::rightProfile:
            return QStringLiteral("AngleType.rightProfile");
        case AngleType::threeQuarterBack:
            return QStringLiteral("AngleType.threeQuarterBack");
        case AngleType::backView:
            return QStringLiteral("AngleType.backView");
        case AngleType::highAngleFront:
            return QStringLiteral("AngleType.highAngleFront");
        case AngleType::lowAngleFront:
            return QStringLiteral("AngleType.lowAngleFront");
    }
    // Reached just for a value outside the enumerators, such as one cast from an integer; the
    // result is then a null string.
    return {};
}

// Picks one complete prompt per angle. All eight ask for identity, clothing and lighting to be
// kept and for no text or watermarks, so a change to that shared wording has to be made in every
// case. The adjacent literals are joined into one string, which is why each piece but the last
// ends with a space.
QString anglePrompt(AngleType angle) {
    switch (angle) {
        case AngleType::straightFront:
            return QStringLiteral(
                "Using the provided image, render the same subject with identity, clothing, and lighting "
                "preserved. Generate a clean portrait at eye level, straight-on front view, neutral "
                "expression, same attire, consistent setting. Avoid any text or watermarks. Keep framing "
                "centered, shoulders visible.");
        case AngleType::threeQuarterFront:
            return QStringLiteral(
                "Using the provided image, preserve identity, clothing, and lighting. Generate a "
                "three-quarter front view (about 30\u00B0 turn to the right), chest-up framing, same "
                "background vibe, neutral expression. Avoid any text or watermarks.");
        case AngleType::leftProfile:
            return QStringLiteral(
                "Using the provided image, preserve identity, clothing, and lighting. Generate a left "
                "profile (90\u00B0 side view), shoulder-up, same attire, consistent environment and "
                "lighting. Avoid any text or watermarks.");
        // Differs from the left profile in the word for the side alone, so the two should be
        // edited together.
        case AngleType::rightProfile:
            return QStringLiteral(
                "Using the provided image, preserve identity, clothing, and lighting. Generate a right "
                "profile (90\u00B0 side view), shoulder-up, same attire, consistent environment and "
                "lighting. Avoid any text or watermarks.");
        // The two back views leave out the neutral expression that the four front views ask for.
        case AngleType::threeQuarterBack:
            return QStringLiteral(
                "Using the provided image, preserve identity, clothing, and lighting. Generate a "
                "three-quarter back view with the head slightly turned toward camera, attire visible, "
                "chest-up framing, same lighting. Avoid any text or watermarks.");
        case AngleType::backView:
            return QStringLiteral(
                "Using the provided image, preserve identity, clothing, and lighting. Generate a back view "
                "(180\u00B0), shoulders and upper back visible with the attire visible, consistent setting "
                "and lighting. Avoid any text or watermarks.");
        // This prompt and the next mirror each other: the camera is 15° above eye level here and
        // 15° below it there.
        case AngleType::highAngleFront:
            return QStringLiteral(
                "Using the provided image, preserve identity, clothing, and lighting. Generate a slightly "
                "high angle front view (camera above eye level by 15\u00B0), chest-up, same environment and "
                "attire, neutral expression. Avoid any text or watermarks.");
        case AngleType::lowAngleFront:
            return QStringLiteral(
                "Using the provided image, preserve identity, clothing, and lighting. Generate a slightly "
                "low angle front view (camera below eye level by 15\u00B0), chest-up, same environment and "
                "attire, neutral expression. Avoid any text or watermarks.");
    }
    return {};
}
