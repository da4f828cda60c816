/*
 * Builds the prompts and the attachment list of one removal request from the record alone, afresh
 * on each call. The inputs are not checked here; the cubit makes a record only when there is a
 * picture and some typed text.
 */
#include "features/examples_image_shortcuts/remove_objects/models/remove_object_data.h"

QStringList RemoveObjectData::generatePromptVariations() const {
    QStringList prompts{
        QStringLiteral(
            "Using the provided image, remove {object} and fill the area naturally. Preserve original "
            "fabric texture, patterns, seams, wrinkles, and colors. Match lighting, shading, and "
            "perspective. Do not add any text or watermark. Keep subject, pose, and background "
            "unchanged."),
        QStringLiteral(
            "Remove {object} from the image so the area becomes clean and natural. Carefully inpaint "
            "consistent textures with realistic details, soft shadows, and natural continuity. Keep "
            "everything else exactly the same. No added text or marks."),
        QStringLiteral(
            "Make the image natural by removing {object} while preserving original colors, textures, "
            "and realistic lighting. Keep the person, pose, and background unchanged. No text or "
            "watermarks."),
    };
    for (QString& prompt : prompts) {
        // Replaces each placeholder without scanning the inserted text again. With "the red cup"
        // the second prompt starts "Remove the red cup from the image".
        prompt.replace(QStringLiteral("{object}"), objectDescription);
    }
    return prompts;
}

QList<AttachmentModel> RemoveObjectData::getAttachments() const {
    return {subjectImage};
}
