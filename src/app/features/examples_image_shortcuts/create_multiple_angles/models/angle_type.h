#pragma once

#include <QString>

/// The camera angles the multiple-angles sheet can ask for, in their fixed order.
enum class AngleType {
    straightFront,
    threeQuarterFront,
    leftProfile,
    rightProfile,
    threeQuarterBack,
    backView,
    highAngleFront,
    lowAngleFront,
};

/// "AngleType." and the value's name.
QString toString(AngleType angle);
/// The prompt that asks for the subject seen from `angle`.
QString anglePrompt(AngleType angle);
