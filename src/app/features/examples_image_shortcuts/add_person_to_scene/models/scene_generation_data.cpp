/*
 * Turns one scene request into what image generation needs: three prompts drawn from six fixed
 * templates, and the pictures that go with them. The prompt method shuffles the template indices
 * with a generator shared by all records, takes the first three and puts the typed text, if there
 * is some, in front of each. The pictures are listed person first, then scene, which is the order
 * the templates' wording relies on. Neither method changes the record; what differs between calls
 * is the generator's state.
 */
#include "features/examples_image_shortcuts/add_person_to_scene/models/scene_generation_data.h"

#include "features/examples_image_shortcuts/widgets/variation_shuffle.h"

#include <QRandomGenerator>

namespace {

// One generator for every record of the class, seeded from the system's entropy on first use.
QRandomGenerator& sceneVariationRandom() {
    // Handed out by reference so that each draw moves the one sequence on; a copy would repeat the
    // same numbers.
    static QRandomGenerator generator = QRandomGenerator::securelySeeded();
    return generator;
}

}  // namespace

// The array is built once, on first use, and shared by reference. Valid indices are 0 to 5, and
// generatePromptVariations writes them out by hand, so a change in the number of templates has to
// be made there as well as in the array's type.
const std::array<QString, 6>& SceneGenerationData::promptTemplates() {
    // Several templates speak of the first and second image, which ties their wording to the order
    // in getAttachments. Adjacent literals join with no separator, so a piece that runs on into
    // the next must end in its own space.
    static const std::array<QString, 6> templates{
        QStringLiteral(
            "Cut out the character from the first image and place them believably into the second image as "
            "the destination scene. Maintain consistent lighting direction, color temperature, exposure, and "
            "grain. Add appropriate contact shadow and soft shadowing; keep edges clean including hair "
            "wisps; "
            "preserve skin and hands. Avoid halos, double edges, floating feet, and any text/watermarks. "
            "Match lens feel and depth of field for a seamless composite."),
        QStringLiteral(
            "Using the provided portrait as the subject and the outdoor photo as the destination background, "
            "create a realistic composite. Seat the subject on the low curb along the foreground wall, "
            "elbows "
            "on knees, looking toward camera. Keep human scale accurate relative to railing and lamp post. "
            "Match midday lighting and color temperature; ensure consistent shadow direction from upper left "
            "with soft edge, and add subtle contact shadow to ground. Keep edges clean including fine hair "
            "and hoodie fibers; preserve skin and hands detail. Match grain and depth of field to "
            "background; "
            "avoid halos, double edges, floating feet, duplicated limbs, or any text/watermarks."),
        QStringLiteral(
            "Composite the person from the portrait naturally into the background scene as the destination "
            "environment. Stand them casually near the railing at mid-ground, body three-quarters toward "
            "camera, consistent scale with cars and railing. Match daylight color temperature and exposure. "
            "Maintain lens character similar to a smartphone wide lens; moderate depth of field with sharp "
            "subject and slightly softer distant buildings. Create grounded contact with accurate shadow "
            "direction from the upper left and subtle ambient bounce. Preserve hair wisps, hoodie texture, "
            "skin and hands. Avoid halos, double edges, mismatched grain, floating, duplicated limbs, or any "
            "text/watermarks."),
        QStringLiteral(
            "Using the provided images, place the person from the portrait into the outdoor scene as the "
            "destination background. Position them seated near the front-right foreground at natural human "
            "scale, slightly to the left of the table edge, facing camera. Match the scene's midday daylight "
            "color temperature and exposure. Match lens feel and depth of field: background trees/buildings "
            "remain moderately sharp, subject in sharp focus. Integrate with believable contact and "
            "occlusion "
            "where needed. Add realistic soft shadow on the ground consistent with sun direction from upper "
            "left; subtle reflection on nearby metal surfaces. Maintain clean hair wisps and hoodie edges; "
            "preserve skin and hands fidelity and natural textures. Avoid halos, double edges, duplicated "
            "limbs, floating feet, mismatched grain, or any text or watermarks. Keep overall "
            "photojournalistic realism."),
        QStringLiteral(
            "Composite the subject from the first image into the second image as the background. Ensure "
            "correct perspective and natural scale; match white balance, exposure, and grain. Add soft, "
            "scene-consistent shadows and contact points; keep edges crisp with no halos. Preserve "
            "skin/hands "
            "detail. Avoid floating, duplication, or distortion. Match depth of field and lens character for "
            "realism."),
        QStringLiteral(
            "Using the provided images, cut out the person/character from the first image and composite them "
            "naturally into the second image as the destination background. Match perspective, scale, and "
            "camera feel; align color temperature and exposure. Add consistent contact shadows and soft "
            "reflections if appropriate. Preserve fine edges and hair wisps; keep skin and hands intact and "
            "natural. Avoid halos, double edges, mismatched grain, floating feet, duplicated limbs, and any "
            "text or watermarks. Maintain the background scene intact except where occlusion is necessary. "
            "If "
            "depth of field is present in the scene, match subject sharpness and blur to fit. Final look: "
            "seamless, photorealistic blend with clean cutout and believable lighting."),
    };
    return templates;
}

// Gives three prompts built on three different templates. Two calls on the same record can give
// different sets, so a caller that needs the same prompts again has to keep the list.
QStringList SceneGenerationData::generatePromptVariations() const {
    const bool hasScene = sceneImage.has_value();
    // An empty description counts the same as an unset one, so no prompt quotes an empty text.
    // Both branches that dereference the description depend on this flag.
    const bool hasText = sceneDescription && !sceneDescription->isEmpty();
    QList<qsizetype> indices{0, 1, 2, 3, 4, 5};
    // Shuffling distinct indices and reading from the front is what keeps a template from being
    // used twice. If the shuffle leaves 4, 0, 5, 2, 1, 3, the prompts use templates 4, 0 and 5.
    fisherYatesShuffle(indices, drawFrom(sceneVariationRandom()));
    QStringList prompts;
    for (qsizetype position = 0; position < 3; ++position) {
        const QString& chosen = promptTemplates()[std::size_t(indices[position])];
        // The scene picture only decides the lead-in here. With the text "a beach" and no picture,
        // the second branch opens the prompt with: Create a photorealistic scene based on this
        // description: "a beach". Then the chosen template follows.
        if (hasScene && hasText) {
            prompts.append(QStringLiteral("Using the provided images: The scene should reflect: \"") +
                           *sceneDescription + QStringLiteral("\". ") + chosen);
        } else if (hasText) {
            prompts.append(QStringLiteral("Create a photorealistic scene based on this description: \"") +
                           *sceneDescription + QStringLiteral("\". Then ") + chosen);
        } else {
            // Without text the template goes out unchanged, whether or not there is a scene
            // picture.
            prompts.append(chosen);
        }
    }
    return prompts;
}

// The person always comes first and the scene, if present, second, so the list holds one or two
// pictures. Swapping them would make the templates take the scene for the person.
QList<AttachmentModel> SceneGenerationData::getAttachments() const {
    QList<AttachmentModel> attachments{personImage};
    if (sceneImage) {
        attachments.append(*sceneImage);
    }
    return attachments;
}
