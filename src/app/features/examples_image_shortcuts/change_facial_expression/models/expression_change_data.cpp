/*
 * Turns the typed expressions into three fixed-order edit prompts and supplies the one picture
 * they refer to. The text is first cleaned into a single lower-case list, which is then built into
 * each prompt.
 */
#include "features/examples_image_shortcuts/change_facial_expression/models/expression_change_data.h"

QStringList ExpressionChangeData::generatePromptVariations() const {
    // As an example, " Happy, ,Surprised " splits into " Happy", " " and "Surprised ", keeps
    // "Happy" and "Surprised", and ends up as "happy, surprised".
    QStringList kept;
    for (const QString& piece : expressions.split(u',')) {
        const QString trimmed = piece.trimmed();
        // Doubled or trailing commas yield blank pieces, which would otherwise leave stray
        // separators in the prompts.
        if (!trimmed.isEmpty()) {
            kept.append(trimmed);
        }
    }
    // QString::toLower does not depend on the system locale, so the same input gives the same
    // prompts on every machine.
    const QString x = kept.join(QStringLiteral(", ")).toLower();
    // Each prompt uses x twice, once for the wanted look and once for the features to adjust.
    // Plain concatenation keeps typed characters such as "%1" literal, which chained arg calls
    // might replace.
    return {
        QStringLiteral("Using the provided photo, change ONLY the face to show ") + x +
            QStringLiteral(
                " expression while keeping everything else identical. Maintain photorealism, consistent "
                "lighting, skin texture, and facial structure. Apply subtle but clear emotional cues: adjust "
                "eyebrows, eyes, mouth, and facial muscles appropriately for ") +
            x +
            QStringLiteral(
                ". Avoid distortions, mismatched skin tones, duplicate features, artifacts, or style shifts. "
                "Keep clothing, accessories, background, and framing unchanged."),
        QStringLiteral("Edit the face to show a natural ") + x +
            QStringLiteral(" expression. Keep photorealistic detail and original lighting, skin tone, and "
                           "bone structure. "
                           "Adjust facial features to convey ") +
            x +
            QStringLiteral(
                ": modify brow position, eye openness, mouth shape, and muscle tension appropriately. Do not "
                "change hair, clothing, accessories, or background. No artifacts or duplicates. Maintain the "
                "natural photo look."),
        QStringLiteral(
            "Keep the image identical except for the expression: make the subject look convincingly ") +
            x +
            QStringLiteral(
                ". Preserve identity, facial proportions, skin texture, pores, and lighting. Adjust only the "
                "expression-related facial features: eyebrows, eyelids, mouth, jaw tension, and subtle "
                "muscle "
                "movements that convey ") +
            x +
            QStringLiteral(
                ". Avoid warping, color shifts, extra features, or asymmetry. Maintain natural photo "
                "authenticity."),
    };
}

QList<AttachmentModel> ExpressionChangeData::getAttachments() const {
    return {personImage};
}
