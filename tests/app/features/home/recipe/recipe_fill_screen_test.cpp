#include "features/home/widgets/recipe/widgets/recipe_fill_screen.h"

#include "core/services/file_picker.h"
#include "shared/services/dialogs.h"
#include "start/theme/theme_scope.h"

#include "app/features/home/recipe/recipe_world.h"
#include "app/shared/kit_harness.h"
#include "support/settle_events.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct RefusalCase {
    const char* name;
    QList<RecipePart> parts;
    std::optional<QString> refusal;
};

void PrintTo(const RefusalCase& row, std::ostream* out) {
    *out << row.name;
}

class RecipeGenerateRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RecipeGenerateRefusals, GiveTheirMessageOrLetTheRunGo) {
    EXPECT_EQ(RecipeFillScreen::generateRefusal(Recipe{.id = QStringLiteral("r"), .parts = GetParam().parts}),
              GetParam().refusal);
}

const QString kFill = QStringLiteral("Please fill in all ingredients");
const QString kPicture = QStringLiteral("Please add at least one image or sketch");

INSTANTIATE_TEST_SUITE_P(
    Recipes, RecipeGenerateRefusals,
    ::testing::Values(
        RefusalCase{"unfilled",
                    {RecipeWorld::part(RecipeWorld::slot(QStringLiteral("p"), IngredientType::image)),
                     RecipeWorld::part(RecipeWorld::slot(QStringLiteral("t"), IngredientType::text,
                                                         QStringLiteral("x")))},
                    kFill},
        RefusalCase{
            "emptyText",
            {RecipeWorld::part(RecipeWorld::slot(QStringLiteral("p"), IngredientType::image,
                                                 QByteArray("png"))),
             RecipeWorld::part(RecipeWorld::slot(QStringLiteral("t"), IngredientType::text, QString()))},
            kFill},
        RefusalCase{"noPicture",
                    {RecipeWorld::part(RecipeWorld::slot(QStringLiteral("t"), IngredientType::text,
                                                         QStringLiteral("x")))},
                    kPicture},
        RefusalCase{"noSlotAtAll", {RecipeWorld::text(QStringLiteral("just words"))}, kPicture},
        RefusalCase{"filledWithASketch",
                    {RecipeWorld::part(RecipeWorld::slot(QStringLiteral("s"), IngredientType::sketch,
                                                         QByteArray("png"))),
                     RecipeWorld::part(RecipeWorld::slot(QStringLiteral("n"), IngredientType::number,
                                                         QStringLiteral("3")))},
                    std::nullopt}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

struct HashtagCase {
    const char* name;
    QString field;
    QStringList tags;
    std::optional<QString> added;
};

void PrintTo(const HashtagCase& row, std::ostream* out) {
    *out << row.name;
}

class RecipeHashtags : public ::testing::TestWithParam<HashtagCase> {};

TEST_P(RecipeHashtags, FollowTheFieldRule) {
    EXPECT_EQ(RecipeFillScreen::hashtagToAdd(GetParam().field, GetParam().tags), GetParam().added);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, RecipeHashtags,
    ::testing::Values(
        HashtagCase{"leadingHash", QStringLiteral(" #cats "), {}, QStringLiteral("cats")},
        HashtagCase{"repeatWithHash", QStringLiteral("#cats"), {QStringLiteral("cats")}, std::nullopt},
        HashtagCase{"repeatWithoutHash", QStringLiteral("cats"), {QStringLiteral("cats")}, std::nullopt},
        HashtagCase{"otherCase", QStringLiteral("Cats"), {QStringLiteral("cats")}, QStringLiteral("Cats")},
        HashtagCase{"onlyBlanksAndHashes", QStringLiteral(" # ## "), {}, std::nullopt},
        HashtagCase{"innerBlanksStay", QStringLiteral("big #cat day"), {}, QStringLiteral("big cat day")}),
    [](const ::testing::TestParamInfo<HashtagCase>& info) { return std::string(info.param.name); });

// The fill screen on a real holder, in the flow's dark theme.
class RecipeFillScreenTest : public RecipeWorld {
protected:
    RecipeFillScreenTest() : window({800, 1000}) {
        auto* flow = window.add(new QWidget);
        new ThemeScope(flow);
        auto* layout = new QVBoxLayout(flow);
        recipes->setStructure(photoRecipe());
        screen = new RecipeFillScreen(
            recipes, [this](const Recipe&) { ++generations; }, [] {});
        layout->addWidget(screen);
        window.root->show();
        settleEvents();
    }
    ~RecipeFillScreenTest() override { Dialogs::clearHistory(); }

    template <typename W = QWidget>
    W* find(const QString& name) const {
        return screen->findChild<W*>(name);
    }
    void click(const QString& name) {
        QWidget* control = find(name);
        ASSERT_NE(control, nullptr) << name.toStdString();
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
        settleEvents();
    }

    KitHarness window;
    RecipeFillScreen* screen = nullptr;
    int generations = 0;
};

TEST_F(RecipeFillScreenTest, GenerateRefusesAnUnfilledRecipeWithAToast) {
    recipes->updateIngredient(QStringLiteral("c"), QVariant());
    recipes->setStructure(
        Recipe{.id = QStringLiteral("r"), .parts = {part(slot(QStringLiteral("p"), IngredientType::image))}});
    click(QStringLiteral("recipeGenerateButton"));
    ASSERT_TRUE(toasts.current());
    EXPECT_EQ(toasts.current()->message, QStringLiteral("Please fill in all ingredients"));
    EXPECT_EQ(toasts.current()->type, MessageType::error);
    EXPECT_EQ(generations, 0);

    recipes->updateIngredient(QStringLiteral("p"), pngBytes());
    click(QStringLiteral("recipeGenerateButton"));
    EXPECT_EQ(generations, 1);
}

TEST_F(RecipeFillScreenTest, TopicsKeepTheOrderOfChoosingAndHashtagsComeAndGo) {
    click(QStringLiteral("recipeAdvancedToggle"));
    click(QStringLiteral("recipeTopic_Space"));
    click(QStringLiteral("recipeTopic_Food"));
    click(QStringLiteral("recipeTopic_Art"));
    click(QStringLiteral("recipeTopic_Space"));
    EXPECT_EQ(recipes->state().topics, (QList{DiscoveryCategory::food, DiscoveryCategory::art}));

    auto* field = find<QLineEdit>(QStringLiteral("recipeHashtagField"));
    QTest::keyClicks(field, QStringLiteral("#cats"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(recipes->state().hashtags, QStringList{QStringLiteral("cats")});
    EXPECT_TRUE(field->text().isEmpty());
    QTest::keyClicks(field, QStringLiteral("cats"));
    click(QStringLiteral("recipeHashtagAdd"));
    EXPECT_EQ(field->text(), QStringLiteral("cats")) << "a repeat leaves the field as typed";
    EXPECT_EQ(find<QPushButton>(QStringLiteral("recipeHashtag_cats"))->text().left(5),
              QStringLiteral("#cats"));
    click(QStringLiteral("recipeHashtag_cats"));
    EXPECT_TRUE(recipes->state().hashtags.isEmpty());
}

TEST_F(RecipeFillScreenTest, TheResultBarGoesAfterDeleteAndStaysAfterAFailedPublication) {
    EXPECT_FALSE(find(QStringLiteral("recipeResultBar"))->isVisible());
    answerWithPictures({LocalGateway::tinyPngDataUrl()});
    generate();
    EXPECT_TRUE(find(QStringLiteral("recipeResultBar"))->isVisible());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !find<QLabel>(QStringLiteral("recipePreview"))->pixmap().isNull(); }, 10000))
        << "the uploaded picture is shown";
    window.snap(QStringLiteral("recipe_fill_with_picture"));

    backend.setFault(QStringLiteral("PATCH"), QStringLiteral("/rest/v1/community_posts"),
                     BackendFault{.status = 503});
    backend.setFault(QStringLiteral("POST"), QStringLiteral("/rest/v1/community_posts"),
                     BackendFault{.status = 503});
    click(QStringLiteral("recipePublishButton"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return recipes->state().publishStatus == RecipePublishStatus::failure; }, 10000));
    settleEvents();
    EXPECT_TRUE(find(QStringLiteral("recipeResultBar"))->isVisible());
    backend.clearFaults();

    Dialogs::setNextAnswer(QStringLiteral("cancel"));
    click(QStringLiteral("recipeDeleteButton"));
    EXPECT_TRUE(find(QStringLiteral("recipeResultBar"))->isVisible());
    Dialogs::setNextAnswer(QStringLiteral("delete"));
    click(QStringLiteral("recipeDeleteButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recipes->state().generatedImageUrl; }, 10000));
    settleEvents();
    EXPECT_FALSE(find(QStringLiteral("recipeResultBar"))->isVisible());
    ASSERT_EQ(Dialogs::history().size(), 2);
    EXPECT_EQ(Dialogs::history().first().title, QStringLiteral("Delete Post?"));
    EXPECT_EQ(Dialogs::history().first().texts,
              QStringList{QStringLiteral("Are you sure you want to delete this post?")});
}

TEST_F(RecipeFillScreenTest, ATextSlotTakesWhatIsTypedEvenNothing) {
    recipes->setStructure(Recipe{
        .id = QStringLiteral("r"),
        .parts = {part(slot(QStringLiteral("t"), IngredientType::text, {}, QStringLiteral("animal")))}});
    settleEvents();
    click(QStringLiteral("recipeIngredient_t"));
    auto* field = window.root->findChild<QLineEdit*>(QStringLiteral("recipeValueField"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Value..."));
    QTest::keyClicks(field, QStringLiteral("a fox"));
    QTest::keyClick(field, Qt::Key_Return);
    settleEvents();
    EXPECT_EQ(recipes->state().recipe->ingredients().first().value, QStringLiteral("a fox"));

    click(QStringLiteral("recipeIngredient_t"));
    field = window.root->findChild<QLineEdit*>(QStringLiteral("recipeValueField"));
    ASSERT_NE(field, nullptr);
    QTest::keyClick(field, Qt::Key_Return);
    settleEvents();
    EXPECT_EQ(recipes->state().recipe->ingredients().first().value, QString()) << "an empty text is stored";
}

TEST_F(RecipeFillScreenTest, APictureFileIsKeptAsPngAndAnythingElseIsRefused) {
    recipes->setStructure(
        Recipe{.id = QStringLiteral("r"), .parts = {part(slot(QStringLiteral("p"), IngredientType::image))}});
    settleEvents();
    const QString jpeg = m_dir.filePath(QStringLiteral("photo.jpg"));
    QImage photo(6, 4, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    ASSERT_TRUE(photo.save(jpeg, "JPEG"));
    FilePicker::setNextPaths({jpeg});
    click(QStringLiteral("recipeIngredient_p"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !recipes->state().recipe->ingredients().first().value.isNull(); }, 10000));
    const QByteArray stored = recipes->state().recipe->ingredients().first().value.toByteArray();
    EXPECT_TRUE(stored.startsWith("\x89PNG")) << "kept as PNG";
    EXPECT_EQ(QImage::fromData(stored).size(), QSize(6, 4));

    const QString pdf = m_dir.filePath(QStringLiteral("paper.pdf"));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n%%EOF\n");
    file.close();
    FilePicker::setNextPaths({pdf});
    click(QStringLiteral("recipeIngredient_p"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return toasts.current().has_value(); }, 10000));
    EXPECT_EQ(toasts.current()->message, QStringLiteral("This file is not a picture"));
    EXPECT_EQ(recipes->state().recipe->ingredients().first().value.toByteArray(), stored)
        << "the slot keeps its picture";
}

}  // namespace
