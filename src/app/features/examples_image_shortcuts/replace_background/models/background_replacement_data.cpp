/*
 * Turns a background swap into three prompts and the pictures they refer to. The choice of wording
 * depends on which background inputs are present: a description alone asks for a generated scene,
 * while a picture selects the stored templates, extended by the description if there is one. The
 * attachment order belongs to the wording, since the templates refer to the pictures by position.
 */
#include "features/examples_image_shortcuts/replace_background/models/background_replacement_data.h"

const QStringList& BackgroundReplacementData::promptTemplates() {
    static const QStringList templates{
        QStringLiteral(
            "Using the provided subject photo, replace only the background with the provided background "
            "image. Preserve the subject exactly (hair edges, clothing textures, skin tones, facial "
            "details). "
            "Match lighting direction, white balance, and depth of field to look natural. Remove any text or "
            "watermarks. Keep framing similar to the original portrait and ensure seamless edges around hair "
            "and jacket."),
        QStringLiteral("Composite the subject from the first image onto the second image as the new "
                       "background. Maintain "
                       "exact subject contours, especially flyaway hairs and jacket edges. Balance color and "
                       "contrast so "
                       "the subject integrates naturally with the studio background; no halos. Keep shallow "
                       "depth-of-field consistent; remove any visible text or logos."),
        QStringLiteral(
            "Replace the background in the subject image with the provided background image while keeping "
            "the "
            "subject untouched. Carefully cut out around hair, hoodie, and jacket; align perspective and "
            "lighting; harmonize color temperature; avoid any artifacts, text, or watermarks. Output as a "
            "clean portrait composition centered on the subject."),
    };
    return templates;
}

QStringList BackgroundReplacementData::generatePromptVariations() const {
    // Tested without trimming, so blanks count as a description here, whereas canGenerate()
    // ignores them.
    const bool hasDescription = !backgroundDescription.isEmpty();
    // With "a beach at dusk" and no picture, the templates would not fit, because they speak of a
    // provided background image. The text is quoted inside a prompt that has the scene created
    // first and the subject composited into it.
    if (!backgroundImage && hasDescription) {
        const QString generated =
            QStringLiteral("Create a photorealistic background scene based on this description: \"") +
            backgroundDescription +
            QStringLiteral(
                "\". Then extract the subject from the provided image and composite them naturally into this "
                "generated background. Match lighting, perspective, scale, and depth of field. Preserve all "
                "subject details (hair, clothing, skin tones). Add appropriate shadows and reflections. "
                "Remove "
                "any text or watermarks. Ensure seamless integration with no halos or artifacts.");
        // Repeating the one prompt keeps the number of results at three, the same as on the
        // template path.
        return {generated, generated, generated};
    }
    // A copy, so the additions below leave the shared static templates untouched. With a picture
    // and no description it is returned unchanged.
    QStringList prompts = promptTemplates();
    if (hasDescription) {
        for (QString& prompt : prompts) {
            // Added at the end, so the full instructions for the picture stay in force. The
            // leading blank separates the new sentence from the template's last one.
            prompt +=
                QStringLiteral(" The background scene should additionally reflect: \"") +
                backgroundDescription +
                QStringLiteral(
                    "\". Enhance the provided background image to match this description while maintaining "
                    "photorealistic quality.");
        }
    }
    return prompts;
}

QList<AttachmentModel> BackgroundReplacementData::getAttachments() const {
    // The subject has to come first: one template composites "the subject from the first image
    // onto the second image". Without a background picture the list holds just the subject.
    QList<AttachmentModel> attachments{subjectImage};
    if (backgroundImage) {
        attachments.append(*backgroundImage);
    }
    return attachments;
}
