/*
 * Turns an edit request into prompts: three wordings sharing one opening line are handed, with the
 * typed text and a random generator, to the shared shuffling helper. Templates and generator are
 * function-local statics, so they are built on first use and shared by all records. Only the
 * generator changes afterwards, which is what lets the same record give its prompts in another
 * order on the next call.
 */
#include "features/examples_image_shortcuts/edit_illustrations/models/edit_illustration_data.h"

#include "features/examples_image_shortcuts/widgets/variation_shuffle.h"

#include <QRandomGenerator>

namespace {

// One generator for every record of the class, seeded from the system's entropy on first use.
QRandomGenerator& editVariationRandom() {
    // Initialising a static is thread-safe in C++, but later draws from a QRandomGenerator object
    // are not, so calls must not overlap across threads.
    static QRandomGenerator generator = QRandomGenerator::securelySeeded();
    return generator;
}

}  // namespace

const QList<QString>& EditIllustrationData::promptTemplates() {
    // Puts the user's wording first in each template, set off from the fixed instructions by a
    // blank line.
    static const QString request = QStringLiteral("Change request: {description}\n\n");
    static const QList<QString> templates{
        request +
            QStringLiteral(
                "Using the provided illustration, apply the requested visual change precisely while "
                "preserving the original drawing's line quality, existing color palette, shading style, "
                "and character proportions. Maintain crisp, clean edges with no blur, no style drift, and "
                "no added text. Keep the composition cohesive and faithful to the source."),
        request +
            QStringLiteral(
                "Using the provided illustration, apply the requested visual change faithfully; preserve "
                "line art weight, color palette harmony, shading logic, and original proportions. Ensure "
                "sharp, artifact-free edges, no unintended text, and a clean, cohesive finish that "
                "matches the source style."),
        request +
            QStringLiteral(
                "Edit the provided illustration to implement the requested change exactly, preserving "
                "the drawing's original line quality, palette, shading style, and proportions. Avoid "
                "blurriness, style drift, artifacts, or any added text; deliver a clean, cohesive result "
                "consistent with the source."),
    };
    return templates;
}

// The description is handed over untrimmed; canGenerate() trims only for its own check.
QStringList EditIllustrationData::generatePromptVariations() const {
    return shuffledTemplatePrompts(promptTemplates(), changeDescription, editVariationRandom());
}

QList<AttachmentModel> EditIllustrationData::getAttachments() const {
    return {illustrationImage};
}
