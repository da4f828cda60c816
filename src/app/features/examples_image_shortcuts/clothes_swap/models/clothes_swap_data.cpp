/*
 * Builds three dressing prompts by adding one common ending to fixed templates, and lists the two
 * pictures they speak of. The ending carries the optional pose wish and the output composition, so
 * every prompt asks for the same pose and format.
 */
#include "features/examples_image_shortcuts/clothes_swap/models/clothes_swap_data.h"

QStringList ClothesSwapData::generatePromptVariations() const {
    // "artifact‑free" and "cut‑off" are written with a non-breaking hyphen (U+2011).
    static const QStringList templates{
        QStringLiteral(
            "Using the provided images, dress the subject from the character photo in the garment from the "
            "clothes image. Extract the garment cleanly from its background/mannequin and adapt it to the "
            "character's pose. Preserve the garment's exact color, material, logos/patterns, seams, and "
            "stitching; do not invent new branding. Ensure realistic fabric drape, correct garment scale and "
            "alignment on the torso and sleeves, natural folds where the arms bend, and consistent scene "
            "lighting and shadows matching the character image. Keep the subject's face, skin, hair, hands, "
            "and accessories unchanged and artifact\u2011free. Avoid warped faces, extra limbs, clipped "
            "garments, mismatched colors, or any text/watermarks."),
        QStringLiteral(
            "Using the character photo as base, replace the current top with the garment from the clothes "
            "image. Precisely match the garment's cut, collar, sleeve length, fabric thickness, and color; "
            "keep any logos/patterns intact. Fit the garment to the subject's posture with believable "
            "wrinkles at shoulders, elbows, and waist; align hems and cuffs cleanly. Maintain original "
            "lighting direction and shadow softness; preserve skin, hair, and hands without blur or "
            "distortion. Avoid artifacts, extra limbs, clipped edges, or invented text."),
        QStringLiteral(
            "Dress the subject from the character image in the exact garment shown in the clothes image. "
            "Remove any mannequin/background from the clothes; keep true color, knit/weave texture, seams, "
            "and any logo marks. Fit naturally over the torso with realistic drape and tension, correct "
            "sleeve length, and clean neckline alignment; maintain the original lighting and soft shadows. "
            "Keep the subject's face, hair, skin, and hands untouched and sharp. No artifacts, no extra "
            "limbs, no cut\u2011off garment edges, no added text."),
    };
    // With the pose "waving" and the ratio "16:9" the ending is: Additionally, adjust the
    // character's pose and expression to: "waving". Output as a 16:9 composition. Without a pose
    // only the last sentence remains.
    QString ending;
    // The empty string is tested as well as the absent one, because a record can be filled without
    // going through the cubit that folds the two together.
    if (poseExpression && !poseExpression->isEmpty()) {
        ending = QStringLiteral(" Additionally, adjust the character's pose and expression to: \"") +
                 *poseExpression + QStringLiteral("\".");
    }
    // The leading space separates this sentence from the template or from the pose sentence before
    // it.
    ending += QStringLiteral(" Output as a ") + aspectRatio + QStringLiteral(" composition.");
    // The static templates live across calls, so the ending is added to a copy. The list is
    // implicitly shared and detaches on the first write, leaving the stored texts unchanged.
    QStringList prompts = templates;
    for (QString& prompt : prompts) {
        prompt += ending;
    }
    return prompts;
}

QList<AttachmentModel> ClothesSwapData::getAttachments() const {
    // The prompts tell the pictures apart as character and clothes, so keep this order in step
    // with what the receiver expects.
    return {characterImage, clothesImage};
}
