/*
 * Builds the prompts and attachments for replacing something in a picture, with or without a
 * second picture showing the replacement. Without the reference, the description alone carries the
 * instruction; with it, fixed wordings explain the roles of the two pictures and the description
 * is added to them.
 */
#include "features/examples_image_shortcuts/replace_element/models/replace_element_data.h"

QStringList ReplaceElementData::generatePromptVariations() const {
    // Gives one prompt here but three with a reference, so callers should go by the list's size.
    // The description completes the sentence: "replace the lamp with a plant" becomes "Using the
    // provided image, replace the lamp with a plant. Blend naturally...".
    if (!referenceImage) {
        return {
            QStringLiteral("Using the provided image, ") + description +
            QStringLiteral(". Blend naturally with correct scale, lighting, depth, and perspective. Keep the "
                           "rest of the scene untouched. Remove any text or watermarks. Preserve the "
                           "original composition and edges.")};
    }
    QStringList prompts{
        QStringLiteral(
            "Using the provided subject image, replace the specified element(s) using the provided reference "
            "image as the replacement. Blend naturally with correct scale, lighting, depth, and perspective. "
            "Keep the rest of the scene untouched. Remove any text or watermarks. Preserve the original "
            "composition and edges. "),
        QStringLiteral(
            "Using the provided subject image, replace the specified element(s) using the provided reference "
            "image as the replacement. Match the subject's material, color, and texture; keep lighting "
            "direction soft and consistent. Preserve background and edges exactly; no extra text or "
            "watermarks. "),
        QStringLiteral(
            "Using the provided subject image, replace the specified element(s) with the replacement "
            "depicted "
            "in the second image. Maintain identical framing and background; align scale, perspective, and "
            "shadowing for realism. Do not add any new elements, text, or watermarks. "),
    };
    for (QString& prompt : prompts) {
        // Each wording ends in a blank, so the description can follow directly as its last
        // sentence.
        prompt += description;
    }
    return prompts;
}

QList<AttachmentModel> ReplaceElementData::getAttachments() const {
    // The source leads because the third wording calls the reference "the second image"; swapping
    // them would reverse the roles.
    QList<AttachmentModel> attachments{sourceImage};
    if (referenceImage) {
        attachments.append(*referenceImage);
    }
    return attachments;
}
