/*
 * Checks the prompts and attachments that each image shortcut's record produces, without widgets
 * or network. Most tests build a record from stub pictures, call its prompt generator and compare
 * the strings with fixed wording, then check that the main picture comes first in the attachments.
 * Where prompts are drawn at random, the tests repeat the call and check rules that hold for any
 * draw. The clothes and angle-count tests also drive the cubits that hold the sheet's choices, and
 * the last test feeds the shared shuffle scripted draws to make it predictable.
 */
#include "features/examples_image_shortcuts/add_person_to_scene/models/scene_generation_data.h"
#include "features/examples_image_shortcuts/change_facial_expression/models/expression_change_data.h"
#include "features/examples_image_shortcuts/change_illustration_colors/models/illustration_color_change_data.h"
#include "features/examples_image_shortcuts/clothes_swap/bloc/clothes_swap_cubit.h"
#include "features/examples_image_shortcuts/clothes_swap/models/clothes_swap_data.h"
#include "features/examples_image_shortcuts/create_multiple_angles/bloc/create_multiple_angles_cubit.h"
#include "features/examples_image_shortcuts/create_multiple_angles/models/angle_generation_data.h"
#include "features/examples_image_shortcuts/edit_illustrations/models/edit_illustration_data.h"
#include "features/examples_image_shortcuts/remove_objects/models/remove_object_data.h"
#include "features/examples_image_shortcuts/replace_background/models/background_replacement_data.h"
#include "features/examples_image_shortcuts/replace_element/models/replace_element_data.h"
#include "features/examples_image_shortcuts/widgets/variation_shuffle.h"

#include "data/services/file_picker_service.h"

#include <QSet>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Fills the fields by hand. The image data is the same for every picture, so the id is what tells
// pictures apart when the attachment order is checked.
AttachmentModel pictureRecord(const QString& id) {
    AttachmentModel record;
    record.id = id;
    record.name = id + QStringLiteral(".png");
    record.mimeType = QStringLiteral("image/png");
    record.type = AttachmentType::image;
    record.base64Data = QStringLiteral("data:image/png;base64,AAAA");
    return record;
}

// The template index a prompt ends with; -1 for none.
qsizetype sceneTemplateOf(const QString& prompt) {
    const auto& templates = SceneGenerationData::promptTemplates();
    for (std::size_t index = 0; index < templates.size(); ++index) {
        // Matching on the end lets any opening stand in front of the template. The first match
        // wins, so the result is only clear as long as no template ends with another one.
        if (prompt.endsWith(templates[index])) {
            return qsizetype(index);
        }
    }
    return -1;
}

struct SceneCase {
    const char* name;
    bool hasScene;
    // An absent description and a blank one are different cases: nullopt adds no sentence, while
    // three spaces are quoted in the prompt like any other text.
    std::optional<QString> description;
    QString prefix;
    qsizetype attachments;
};

class SceneRecord : public ::testing::TestWithParam<SceneCase> {};

TEST_P(SceneRecord, DrawsThreeDistinctTemplatesBehindTheRightOpening) {
    const SceneCase& row = GetParam();
    const SceneGenerationData record{
        pictureRecord(QStringLiteral("person")),
        row.hasScene ? std::optional(pictureRecord(QStringLiteral("scene"))) : std::nullopt, row.description};
    // Each call draws anew; every one of them keeps to the rules.
    for (int call = 0; call < 20; ++call) {
        // A fresh draw from the same record, since one lucky draw would not show that repeats are
        // ruled out.
        const QStringList prompts = record.generatePromptVariations();
        ASSERT_EQ(prompts.size(), 3);
        QSet<qsizetype> used;
        for (const QString& prompt : prompts) {
            EXPECT_TRUE(prompt.startsWith(row.prefix)) << qPrintable(prompt.left(120));
            const qsizetype chosen = sceneTemplateOf(prompt);
            ASSERT_GE(chosen, 0) << qPrintable(prompt.left(120));
            // The prompt is known to start with the prefix and end with the template; equal
            // lengths then leave no room for anything between them or for a second opening.
            EXPECT_EQ(prompt.size(),
                      row.prefix.size() + SceneGenerationData::promptTemplates()[chosen].size());
            used.insert(chosen);
        }
        // A set drops repeats, so three entries from three prompts means that no template was used
        // twice in one call.
        EXPECT_EQ(used.size(), 3);
    }
    const QList<AttachmentModel> attachments = record.getAttachments();
    ASSERT_EQ(attachments.size(), row.attachments);
    // The person leads the list whether or not a scene picture follows.
    EXPECT_EQ(attachments.first().id, QStringLiteral("person"));
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, SceneRecord,
    ::testing::Values(
        SceneCase{"scene_image_only", true, std::nullopt, QString(), 2},
        SceneCase{"description_only", false, QStringLiteral("Times Square at night"),
                  QStringLiteral("Create a photorealistic scene based on this description: \"Times Square at "
                                 "night\". Then "),
                  1},
        SceneCase{"both", true, QStringLiteral("rainy street"),
                  QStringLiteral("Using the provided images: The scene should reflect: \"rainy street\". "),
                  2},
        SceneCase{"blank_description_counts", false, QStringLiteral("   "),
                  QStringLiteral("Create a photorealistic scene based on this description: \"   \". Then "),
                  1}),
    [](const auto& info) { return std::string(info.param.name); });

// This shares its suite name with the parameterised class but is a plain TEST, so it has no row
// and runs once.
TEST(SceneRecord, DrawsEveryOrderOfTemplatesOverManyCalls) {
    const SceneGenerationData record{pictureRecord(QStringLiteral("person")),
                                     pictureRecord(QStringLiteral("scene")), std::nullopt};
    QSet<QString> orders;
    // With even draws, one given order is missed by 2000 calls with a chance of (119/120)^2000,
    // about 5 in 100 million. Over 120 orders that is under 1 in 100,000, so a failure points to
    // the drawing and not to bad luck.
    for (int call = 0; call < 2000; ++call) {
        QString order;
        for (const QString& prompt : record.generatePromptVariations()) {
            // Each template index is a single digit from 0 to 5, so a call becomes a key such as
            // "041" that records both the choice and its order.
            order += QString::number(sceneTemplateOf(prompt));
        }
        orders.insert(order);
    }
    // 6 × 5 × 4 ordered choices of three templates.
    EXPECT_EQ(orders.size(), 120);
}

// The typed list is lowercased and loses its empty entries: "Big Smile, surprise,," becomes "big
// smile, surprise", and ", ," becomes nothing at all.
struct ExpressionCase {
    const char* name;
    QString typed;
    QString normalised;
};

class ExpressionRecord : public ::testing::TestWithParam<ExpressionCase> {};

TEST_P(ExpressionRecord, ListsTheExpressionsTwiceInEachFixedPrompt) {
    const ExpressionCase& row = GetParam();
    const ExpressionChangeData record{pictureRecord(QStringLiteral("person")), row.typed};
    const QStringList prompts = record.generatePromptVariations();
    ASSERT_EQ(prompts.size(), 3);
    // Only the wording around the inserted list is compared, so these checks pin where the list
    // goes and leave the rest of the sentences free.
    EXPECT_TRUE(
        prompts[0].startsWith(QStringLiteral("Using the provided photo, change ONLY the face to show ") +
                              row.normalised + QStringLiteral(" expression while")));
    EXPECT_TRUE(prompts[1].startsWith(QStringLiteral("Edit the face to show a natural ") + row.normalised +
                                      QStringLiteral(" expression.")));
    EXPECT_TRUE(prompts[2].startsWith(
        QStringLiteral("Keep the image identical except for the expression: make the subject look "
                       "convincingly ") +
        row.normalised + QStringLiteral(". Preserve")));
    EXPECT_TRUE(
        prompts[1].contains(QStringLiteral("to convey ") + row.normalised + QStringLiteral(": modify")));
    EXPECT_TRUE(
        prompts[2].endsWith(QStringLiteral("that convey ") + row.normalised +
                            QStringLiteral(". Avoid warping, color shifts, extra features, or asymmetry. "
                                           "Maintain natural photo authenticity.")));
    // An empty search text matches at every position, so the count of two only means something
    // when a list is left.
    if (!row.normalised.isEmpty()) {
        for (const QString& prompt : prompts) {
            EXPECT_EQ(prompt.count(row.normalised), 2) << qPrintable(prompt);
        }
    }
    EXPECT_EQ(record.expressions, row.typed) << "the record keeps the text as typed";
    EXPECT_EQ(record.getAttachments().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Expressions, ExpressionRecord,
    ::testing::Values(ExpressionCase{"mixed_case", QStringLiteral("Happy, SURPRISED"),
                                     QStringLiteral("happy, surprised")},
                      ExpressionCase{"trailing_commas", QStringLiteral("Big Smile, surprise,,"),
                                     QStringLiteral("big smile, surprise")},
                      ExpressionCase{"only_commas_and_blanks", QStringLiteral(", ,"), QString()}),
    [](const auto& info) { return std::string(info.param.name); });

// The list is put between "to show " and " expression", each with its own blank, so an empty list
// leaves both blanks side by side.
TEST(ExpressionRecord, AnEmptyListLeavesTwoBlanksWhereItStands) {
    const ExpressionChangeData record{pictureRecord(QStringLiteral("person")), QStringLiteral(", ,")};
    EXPECT_TRUE(record.generatePromptVariations().first().contains(QStringLiteral("to show  expression")));
}

TEST(RemoveObjectRecord, NamesTheObjectAsTypedInEachFixedPrompt) {
    // Besides an ordinary object this tries blanks, which are kept as typed, and the placeholder
    // itself, which must come through as plain text.
    for (const QString& typed :
         {QStringLiteral("her sunglasses"), QStringLiteral("   "), QStringLiteral("{object}")}) {
        const RemoveObjectData record{pictureRecord(QStringLiteral("photo")), typed};
        const QStringList prompts = record.generatePromptVariations();
        ASSERT_EQ(prompts.size(), 3);
        EXPECT_TRUE(prompts[0].startsWith(QStringLiteral("Using the provided image, remove ") + typed +
                                          QStringLiteral(" and fill the area naturally.")));
        EXPECT_TRUE(
            prompts[1].startsWith(QStringLiteral("Remove ") + typed + QStringLiteral(" from the image")));
        EXPECT_TRUE(prompts[2].startsWith(QStringLiteral("Make the image natural by removing ") + typed +
                                          QStringLiteral(" while")));
        for (const QString& prompt : prompts) {
            // A filled template holds no placeholder, so the count is 0. When the user typed
            // "{object}", the inserted text is itself the one match.
            EXPECT_EQ(prompt.count(QStringLiteral("{object}")), typed == QStringLiteral("{object}") ? 1 : 0);
        }
        EXPECT_EQ(record.getAttachments().size(), 1);
    }
}

// The description is a plain string here, so an empty one means none was given. Blanks are not
// empty and count as a description.
struct BackgroundCase {
    const char* name;
    bool hasBackground;
    QString description;
    qsizetype attachments;
};

class BackgroundRecord : public ::testing::TestWithParam<BackgroundCase> {};

// Three outcomes are possible: no picture gives the description's prompt, a picture alone gives
// the bare templates, and a picture with a description gives the templates with a sentence added.
TEST_P(BackgroundRecord, BuildsItsThreePromptsFromWhatWasGiven) {
    const BackgroundCase& row = GetParam();
    const BackgroundReplacementData record{
        pictureRecord(QStringLiteral("subject")),
        row.hasBackground ? std::optional(pictureRecord(QStringLiteral("studio"))) : std::nullopt,
        row.description};
    const QStringList prompts = record.generatePromptVariations();
    ASSERT_EQ(prompts.size(), 3);
    const QStringList& templates = BackgroundReplacementData::promptTemplates();
    for (qsizetype index = 0; index < 3; ++index) {
        if (!row.hasBackground) {
            EXPECT_EQ(prompts[index], prompts[0]) << "the description's prompt three times";
            EXPECT_TRUE(prompts[index].startsWith(
                QStringLiteral("Create a photorealistic background scene based on this description: \"") +
                row.description + QStringLiteral("\". Then extract the subject")));
        } else if (row.description.isEmpty()) {
            // The prompts keep the order of the templates, so they can be compared index by index,
            // unlike the scene prompts, which are drawn.
            EXPECT_EQ(prompts[index], templates[index]);
        } else {
            // The row with two blanks lands here as well and gets the added sentence with the
            // blanks between the quotes.
            EXPECT_EQ(prompts[index],
                      templates[index] +
                          QStringLiteral(" The background scene should additionally reflect: \"") +
                          row.description +
                          QStringLiteral("\". Enhance the provided background image to match this "
                                         "description while maintaining photorealistic quality."));
        }
    }
    const QList<AttachmentModel> attachments = record.getAttachments();
    ASSERT_EQ(attachments.size(), row.attachments);
    EXPECT_EQ(attachments.first().id, QStringLiteral("subject"));
}

INSTANTIATE_TEST_SUITE_P(
    Backgrounds, BackgroundRecord,
    ::testing::Values(BackgroundCase{"description_only", false, QStringLiteral("outer space"), 1},
                      BackgroundCase{"image_only", true, QString(), 2},
                      BackgroundCase{"both", true, QStringLiteral("neon lights"), 2},
                      BackgroundCase{"blanks_with_image", true, QStringLiteral("  "), 2}),
    [](const auto& info) { return std::string(info.param.name); });

struct ClothesCase {
    const char* name;
    /// What the pose field reported, one change after the other.
    QList<std::optional<QString>> poseChanges;
    /// The chip tapped; none keeps the first composition.
    std::optional<QString> chosenRatio;
    std::optional<QString> pose;
    QString ratio;
};

// The cases run through the cubit instead of filling the record directly, so they also cover how
// the field's changes end up as a pose.
class ClothesSwapRecord : public ::testing::TestWithParam<ClothesCase> {};

TEST_P(ClothesSwapRecord, DressesTheCharacterInThreeFixedPromptsEndingInTheComposition) {
    const ClothesCase& row = GetParam();
    ClothesSwapCubit cubit(std::make_shared<FilePickerService>());
    // Changes are replayed in order and the last one decides: "s", "slight smile" and then an
    // empty text leave no pose.
    for (const std::optional<QString>& change : row.poseChanges) {
        cubit.updatePoseExpression(change);
    }
    // Without a tap the cubit's starting ratio stays, which the rows expect to be 16:9.
    if (row.chosenRatio) {
        cubit.updateAspectRatio(*row.chosenRatio);
    }
    // An emptied field must read as nullopt and not as an empty string, or the prompts would gain
    // a pose sentence with nothing in its quotes. Blanks are kept as they are.
    EXPECT_EQ(cubit.state().poseExpression, row.pose);
    EXPECT_EQ(cubit.state().aspectRatio, row.ratio);
    const ClothesSwapData record{pictureRecord(QStringLiteral("character")),
                                 pictureRecord(QStringLiteral("clothes")), cubit.state().poseExpression,
                                 cubit.state().aspectRatio};
    const QStringList prompts = record.generatePromptVariations();
    ASSERT_EQ(prompts.size(), 3);
    EXPECT_TRUE(prompts[0].startsWith(QStringLiteral("Using the provided images, dress the subject")));
    EXPECT_TRUE(
        prompts[1].startsWith(QStringLiteral("Using the character photo as base, replace the current top")));
    EXPECT_TRUE(prompts[2].startsWith(QStringLiteral("Dress the subject from the character image")));
    // The non-breaking hyphens stay as they are.
    EXPECT_TRUE(prompts[0].contains(QStringLiteral("unchanged and artifact\u2011free.")));
    EXPECT_TRUE(prompts[2].contains(QStringLiteral("no cut\u2011off garment edges")));
    // The pose sentence comes before the composition sentence. For "confident" and 1:1 the ending
    // quotes the pose first and then says "Output as a 1:1 composition.", while without a pose
    // only the second part remains.
    QString ending;
    if (row.pose) {
        ending = QStringLiteral(" Additionally, adjust the character's pose and expression to: \"") +
                 *row.pose + QStringLiteral("\".");
    }
    ending += QStringLiteral(" Output as a ") + row.ratio + QStringLiteral(" composition.");
    for (const QString& prompt : prompts) {
        EXPECT_TRUE(prompt.endsWith(ending)) << qPrintable(prompt.right(160));
        // The ending check alone would not notice a pose sentence placed earlier in the prompt, or
        // one added when there is no pose.
        EXPECT_EQ(prompt.count(QStringLiteral("Additionally")), row.pose ? 1 : 0);
    }
    const QList<AttachmentModel> attachments = record.getAttachments();
    ASSERT_EQ(attachments.size(), 2);
    // The order matters because the prompts speak of a character image and a clothes image, and
    // the character has to come first.
    EXPECT_EQ(attachments[0].id, QStringLiteral("character"));
    EXPECT_EQ(attachments[1].id, QStringLiteral("clothes"));
}

INSTANTIATE_TEST_SUITE_P(
    Poses, ClothesSwapRecord,
    ::testing::Values(ClothesCase{"no_pose", {}, std::nullopt, std::nullopt, QStringLiteral("16:9")},
                      ClothesCase{"pose_typed_then_emptied",
                                  {QStringLiteral("s"), QStringLiteral("slight smile"), QString()},
                                  std::nullopt,
                                  std::nullopt,
                                  QStringLiteral("16:9")},
                      ClothesCase{"pose_typed_then_absent",
                                  {QStringLiteral("smile"), std::nullopt},
                                  std::nullopt,
                                  std::nullopt,
                                  QStringLiteral("16:9")},
                      ClothesCase{"blank_pose_kept",
                                  {QStringLiteral("   ")},
                                  std::nullopt,
                                  QStringLiteral("   "),
                                  QStringLiteral("16:9")},
                      ClothesCase{"square_chip",
                                  {QStringLiteral("confident")},
                                  QStringLiteral("1:1"),
                                  QStringLiteral("confident"),
                                  QStringLiteral("1:1")}),
    [](const auto& info) { return std::string(info.param.name); });

struct AngleCase {
    const char* name;
    int count;
    QList<AngleType> angles;
};

class AngleRecord : public ::testing::TestWithParam<AngleCase> {};

TEST_P(AngleRecord, AsksForEachSelectedAngleWithAllThePictures) {
    const AngleCase& row = GetParam();
    const AngleGenerationData record{
        {pictureRecord(QStringLiteral("front")), pictureRecord(QStringLiteral("side"))}, row.count};
    const QList<AngleType> angles = record.getSelectedAngles();
    // The names are gathered only for the failure message, where the enum values alone would say
    // little.
    QStringList names;
    for (const AngleType angle : angles) {
        names.append(toString(angle));
    }
    EXPECT_EQ(angles, row.angles) << qPrintable(names.join(u' '));
    const QStringList prompts = record.generateAnglePrompts();
    // The sizes must agree before the loop, because it uses the prompt index to read the expected
    // angles too.
    ASSERT_EQ(prompts.size(), row.angles.size());
    for (qsizetype index = 0; index < prompts.size(); ++index) {
        EXPECT_EQ(prompts[index], anglePrompt(row.angles[index]));
        EXPECT_TRUE(prompts[index].startsWith(QStringLiteral("Using the provided image, ")));
    }
    const QList<AttachmentModel> attachments = record.getAttachments();
    ASSERT_EQ(attachments.size(), 2) << "every prompt travels with every picture";
    EXPECT_EQ(attachments[0].id, QStringLiteral("front"));
    EXPECT_EQ(attachments[1].id, QStringLiteral("side"));
}

using enum AngleType;
// The sets for four, six and eight each extend the one before, but the set for two does not start
// the set for four: its second angle is the left profile, where four has the three-quarter front.
// A count that is not offered, such as 3, falls back to the straight front alone.
INSTANTIATE_TEST_SUITE_P(
    Counts, AngleRecord,
    ::testing::Values(AngleCase{"two", 2, {straightFront, leftProfile}},
                      AngleCase{"four", 4, {straightFront, threeQuarterFront, leftProfile, rightProfile}},
                      AngleCase{"six",
                                6,
                                {straightFront, threeQuarterFront, leftProfile, rightProfile,
                                 threeQuarterBack, backView}},
                      AngleCase{"eight",
                                8,
                                {straightFront, threeQuarterFront, leftProfile, rightProfile,
                                 threeQuarterBack, backView, highAngleFront, lowAngleFront}},
                      AngleCase{"three_is_no_count", 3, {straightFront}}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks the printed name with its type prefix and the degree sign, written as an escape so that
// the source file's encoding cannot change it.
TEST(AngleRecord, NamesItsAnglesAndWritesTheDegreeSign) {
    EXPECT_EQ(toString(AngleType::threeQuarterBack), QStringLiteral("AngleType.threeQuarterBack"));
    EXPECT_TRUE(anglePrompt(AngleType::threeQuarterFront).contains(QStringLiteral("about 30\u00B0 turn")));
    EXPECT_TRUE(anglePrompt(AngleType::backView).contains(QStringLiteral("back view (180\u00B0)")));
}

// The tapped count and the resulting one differ when the tap is refused.
struct AngleCountCase {
    const char* name;
    int tapped;
    int count;
    std::optional<QString> message;
};

class AngleCountRules : public ::testing::TestWithParam<AngleCountCase> {};

TEST_P(AngleCountRules, TakeOnlyOfferedCountsAndClearTheMessage) {
    const AngleCountCase& row = GetParam();
    CreateMultipleAnglesCubit cubit(std::make_shared<FilePickerService>());
    // Generating without a picture leaves a message for the count to clear.
    EXPECT_FALSE(cubit.prepareGenerationData().has_value());
    EXPECT_EQ(cubit.state().errorMessage,
              QStringLiteral("Please select at least one image and choose a valid angle count"));
    cubit.updateAngleCount(row.tapped);
    // A refused count leaves the selection where it was. Tapping 3 keeps the initial 4 and
    // replaces the earlier message with the one about valid counts; tapping 2 selects 2 and leaves
    // no message.
    EXPECT_EQ(cubit.state().selectedAngleCount, row.count);
    EXPECT_EQ(cubit.state().errorMessage, row.message);
    // No picture was ever added, so index 0 is just as far outside the list as -1.
    cubit.removeImage(0);
    cubit.removeImage(-1);
    EXPECT_TRUE(cubit.state().sourceImages.isEmpty()) << "an index outside the list removes nothing";
}

// An empty optional, meaning that the accepted count left no message behind.
const std::optional<QString> kNoAngleMessage;
const QString kInvalidAngleCount = QStringLiteral("Invalid angle count. Must be 2, 4, 6, or 8");

INSTANTIATE_TEST_SUITE_P(Counts, AngleCountRules,
                         ::testing::Values(AngleCountCase{"two", 2, 2, kNoAngleMessage},
                                           AngleCountCase{"eight", 8, 8, kNoAngleMessage},
                                           AngleCountCase{"three", 3, 4, kInvalidAngleCount},
                                           AngleCountCase{"zero", 0, 4, kInvalidAngleCount}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ElementCase {
    const char* name;
    bool hasReference;
};

class ReplaceElementRecord : public ::testing::TestWithParam<ElementCase> {};

// The reference picture decides both counts: without one there is one prompt and one attachment,
// with one there are three prompts and two attachments.
TEST_P(ReplaceElementRecord, AsksOnceWithoutAReferenceAndThriceWithOne) {
    const ElementCase& row = GetParam();
    const QString description = QStringLiteral("Replace the doberman with a golden retriever");
    const ReplaceElementData record{
        pictureRecord(QStringLiteral("source")), description,
        row.hasReference ? std::optional(pictureRecord(QStringLiteral("reference"))) : std::nullopt};
    const QStringList prompts = record.generatePromptVariations();
    const QList<AttachmentModel> attachments = record.getAttachments();
    ASSERT_EQ(attachments.size(), row.hasReference ? 2 : 1);
    EXPECT_EQ(attachments.first().id, QStringLiteral("source"));
    if (!row.hasReference) {
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_EQ(prompts[0],
                  QStringLiteral("Using the provided image, ") + description +
                      QStringLiteral(". Blend naturally with correct scale, lighting, depth, and "
                                     "perspective. Keep the rest of the scene untouched. Remove any "
                                     "text or watermarks. Preserve the original composition and "
                                     "edges."));
        // The checks below read a second and third prompt and a second attachment, none of which
        // exist without a reference.
        return;
    }
    ASSERT_EQ(prompts.size(), 3);
    // With a reference the description closes each of the three prompts; without one it sits in
    // the middle of the single prompt.
    EXPECT_TRUE(
        prompts[0].endsWith(QStringLiteral("Preserve the original composition and edges. ") + description));
    EXPECT_TRUE(prompts[1].endsWith(QStringLiteral("no extra text or watermarks. ") + description));
    EXPECT_TRUE(prompts[2].startsWith(QStringLiteral(
        "Using the provided subject image, replace the specified element(s) with the replacement "
        "depicted in the second image.")));
    EXPECT_TRUE(prompts[2].endsWith(QStringLiteral("text, or watermarks. ") + description));
    EXPECT_EQ(attachments[1].id, QStringLiteral("reference"));
}

INSTANTIATE_TEST_SUITE_P(References, ReplaceElementRecord,
                         ::testing::Values(ElementCase{"no_reference", false},
                                           ElementCase{"with_reference", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct IllustrationCase {
    const char* name;
    QString description;
};

class IllustrationRecords : public ::testing::TestWithParam<IllustrationCase> {
protected:
    // Each of `templates` exactly once among `prompts`, filled with `description`.
    static void expectEachTemplateOnce(const QStringList& prompts, const QList<QString>& templates,
                                       const QString& description) {
        // A wrong size ends only this helper, so the caller goes on to its remaining checks.
        ASSERT_EQ(prompts.size(), 3);
        QStringList expected;
        // The loop takes a copy because replace() changes the string in place, and the stored
        // templates must stay untouched for the next call.
        for (QString stored : templates) {
            expected.append(stored.replace(QStringLiteral("{description}"), description));
        }
        for (const QString& filled : expected) {
            // Counting equal strings ignores their position, so the prompts may come in any order.
            // A template used twice or left out still fails.
            EXPECT_EQ(prompts.count(filled), 1) << qPrintable(filled.left(80));
        }
    }
};

TEST_P(IllustrationRecords, FillEachTemplateOnceWithTheDescriptionAsTyped) {
    const QString& description = GetParam().description;
    const IllustrationColorChangeData colors{pictureRecord(QStringLiteral("drawing")), description};
    const EditIllustrationData edit{pictureRecord(QStringLiteral("drawing")), description};
    // Ten calls, so that a repeated or missing template has several chances to show up. The
    // records themselves are built once and must not change between calls.
    for (int call = 0; call < 10; ++call) {
        expectEachTemplateOnce(colors.generatePromptVariations(),
                               IllustrationColorChangeData::promptTemplates(), description);
        const QStringList edits = edit.generatePromptVariations();
        expectEachTemplateOnce(edits, EditIllustrationData::promptTemplates(), description);
        for (const QString& prompt : edits) {
            // Edit prompts also put the request in front, set off by a blank line, with the
            // padding kept exactly as typed.
            EXPECT_TRUE(
                prompt.startsWith(QStringLiteral("Change request: ") + description + QStringLiteral("\n\n")));
        }
    }
    EXPECT_EQ(colors.getAttachments().size(), 1);
    EXPECT_EQ(edit.getAttachments().size(), 1);
}

// The padded row shows that nothing is trimmed. The last row types the placeholder itself, which
// must stay in the prompt as text and not be filled a second time.
INSTANTIATE_TEST_SUITE_P(Descriptions, IllustrationRecords,
                         ::testing::Values(IllustrationCase{"plain", QStringLiteral("the sky in blue")},
                                           IllustrationCase{"padded", QStringLiteral("  the tornado blue  ")},
                                           IllustrationCase{"holding_the_placeholder",
                                                            QStringLiteral("{description} twice")}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IllustrationRecords, InsertTheirOwnPlaceholderOnlyOnce) {
    const IllustrationColorChangeData colors{pictureRecord(QStringLiteral("drawing")),
                                             QStringLiteral("{description}")};
    for (const QString& prompt : colors.generatePromptVariations()) {
        // The one placeholder in the template is replaced by the same text, so exactly one
        // remains. Filling more than once with a longer description would make the text grow.
        EXPECT_EQ(prompt.count(QStringLiteral("{description}")), 1) << qPrintable(prompt);
    }
}

struct ShuffleCase {
    const char* name;
    // What the scripted source answers, in order, one for each position the shuffle asks about.
    QList<qsizetype> draws;
    QList<int> result;
};

class FisherYates : public ::testing::TestWithParam<ShuffleCase> {};

// Replaces the random source with a fixed list, so the result follows from the swaps alone. For
// the draws 0, 1, 1 the list 0 1 2 3 becomes 3 1 2 0, then 3 2 1 0, and the last draw swaps
// position 1 with itself.
TEST_P(FisherYates, SwapsEachPositionWithTheDrawnOne) {
    const ShuffleCase& row = GetParam();
    QList<int> items{0, 1, 2, 3};
    QList<qsizetype> asked;
    qsizetype next = 0;
    fisherYatesShuffle(items, [&](qsizetype highest) {
        // The shuffle passes the highest index it will accept. Recording it shows the range of
        // each draw, which the final order alone would not reveal.
        asked.append(highest);
        // The rows hold three draws for four items, so a fourth request would read past the end of
        // the list.
        return row.draws.at(next++);
    });
    EXPECT_EQ(items, row.result);
    // The first position is never asked about, since by then only one item is left for it.
    EXPECT_EQ(asked, (QList<qsizetype>{3, 2, 1})) << "from the last position down to the second";
}

// The draws are worked out by hand from the walk's definition.
INSTANTIATE_TEST_SUITE_P(Draws, FisherYates,
                         ::testing::Values(ShuffleCase{"identity", {3, 2, 1}, {0, 1, 2, 3}},
                                           ShuffleCase{"reverse", {0, 1, 1}, {3, 2, 1, 0}},
                                           ShuffleCase{"one_swap", {3, 2, 0}, {1, 0, 2, 3}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
