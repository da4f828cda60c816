/*
 * Produces the recolouring prompts for one illustration by filling three stored templates with the
 * typed change and shuffling them. The templates and the random generator are shared by all
 * records, while the picture and the description belong to each record.
 */
#include "features/examples_image_shortcuts/change_illustration_colors/models/illustration_color_change_data.h"

#include "features/examples_image_shortcuts/widgets/variation_shuffle.h"

#include <QRandomGenerator>

namespace {

// One generator for every record of the class, seeded from the system's entropy on first use.
QRandomGenerator& colorVariationRandom() {
    // Being static, the generator continues its sequence from call to call. Keep its use on one
    // thread, because QRandomGenerator does not synchronise draws on a shared object.
    static QRandomGenerator generator = QRandomGenerator::securelySeeded();
    return generator;
}

}  // namespace

// Each template holds {description} exactly once; keep that marker when editing. The typed text
// must read well in each place: "sky to pink" gives "Change only the sky to pink while
// preserving..." in the first.
const QList<QString>& IllustrationColorChangeData::promptTemplates() {
    static const QList<QString> templates{
        QStringLiteral(
            "Change only the {description} while preserving all original details, textures, and shading. "
            "Keep the overall palette harmonious with smooth gradients; avoid color bleeding, artifacts, "
            "text "
            "distortion, or over-saturation. Maintain composition, lighting, and linework exactly as-is."),
        QStringLiteral(
            "Recolor {description} with smooth tonal transitions and zero color bleed. Preserve original "
            "linework, edges, textures, and gradients; keep background and other elements unchanged. Ensure "
            "the new colors integrate naturally with the existing palette while maintaining all fine "
            "details."),
        QStringLiteral(
            "Using the provided illustration, change {description}. Keep everything else exactly the same: "
            "preserve all textures, shading patterns, edge details, and the original artistic style. Avoid "
            "artifacts, color bleeding, text distortion, or oversaturation. Maintain smooth gradients and "
            "tonal consistency."),
    };
    return templates;
}

QStringList IllustrationColorChangeData::generatePromptVariations() const {
    return shuffledTemplatePrompts(promptTemplates(), colorChangeDescription, colorVariationRandom());
}

QList<AttachmentModel> IllustrationColorChangeData::getAttachments() const {
    return {illustrationImage};
}
