/*
 * Exercises the recipe fill step in two ways. Its two plain rules, one that refuses a run and one
 * that turns field text into a hashtag, are checked as tables of values without any widget. The
 * screen itself is built in a window and driven by mouse and keys: a press goes to a widget found
 * by object name, the recipe holder's state changes, and the test reads that state or the widgets
 * again. Dialogs, sheets and the file picker take an answer queued before the press and log each
 * request in a shared history. Events are settled between an action and its check, and toast and
 * menu timing follows a clock that the tests advance by hand.
 */
#include "features/home/widgets/recipe/widgets/recipe_fill_screen.h"

#include "core/services/file_picker.h"
#include "features/home/widgets/anchored_portal.h"
#include "features/home/widgets/attachments/attachment_options_portal.h"
#include "features/home/widgets/models/list_of_models_page.h"
#include "features/home/widgets/recipe/widgets/sketch_screen.h"
#include "shared/services/dialogs.h"
#include "shared/services/sheets.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/recipe_ingredient_widget.h"
#include "start/theme/theme_scope.h"

#include "app/features/home/recipe/recipe_world.h"
#include "app/shared/kit_harness.h"
#include "support/settle_events.h"
#include "support/text_contrast.h"

#include <QClipboard>
#include <QColorDialog>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One row of the refusal table. The name also becomes the end of the test's name, so it must be
// unique and made of letters, digits or underscores, as GoogleTest demands.
struct RefusalCase {
    const char* name;
    QList<RecipePart> parts;
    // Empty when the run may go ahead, otherwise the exact message expected.
    std::optional<QString> refusal;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// row type. Without it a failing row would be printed as raw bytes.
void PrintTo(const RefusalCase& row, std::ostream* out) {
    *out << row.name;
}

class RecipeGenerateRefusals : public ::testing::TestWithParam<RefusalCase> {};

// Calls the rule directly on a recipe built from the row. Only the parts vary; the id is a
// constant.
TEST_P(RecipeGenerateRefusals, GiveTheirMessageOrLetTheRunGo) {
    EXPECT_EQ(RecipeFillScreen::generateRefusal(Recipe{.id = QStringLiteral("r"), .parts = GetParam().parts}),
              GetParam().refusal);
}

// Messages are compared word for word, so a change of wording in the screen has to be repeated
// here and in the toast tests, which spell the first one out again.
const QString kFill = QStringLiteral("Please fill in all ingredients");
const QString kPicture = QStringLiteral("Please add at least one image or sketch");

// The rows also fix which message wins. In "unfilled" the recipe has neither all its values nor a
// picture, and the missing value is reported first. An empty string counts as missing although the
// slot holds it. With "just words" nothing is left to fill, so the lack of a picture is what stops
// the run. A filled sketch slot is as good as an image slot.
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

// One row of the hashtag table: the raw text of the field, the tags already chosen, and the tag
// that should be stored, or nothing when the text must not add one.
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

// The chosen tags are passed in rather than read from the holder, so the rule runs without a
// screen.
TEST_P(RecipeHashtags, FollowTheFieldRule) {
    EXPECT_EQ(RecipeFillScreen::hashtagToAdd(GetParam().field, GetParam().tags), GetParam().added);
}

// Hashes and outer blanks go first, and the comparison with the chosen tags comes after: " #cats "
// gives "cats", and "#cats" is a repeat once "cats" is there. Case counts, so "Cats" is added
// beside "cats". " # ## " leaves nothing and adds nothing. In "big #cat day" the inner hash goes
// while the blanks between the words stay.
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

// The fill screen on a real holder and a chat engine with a catalogue of two image models, in the flow's
// dark theme, inside the app's root in the host's window.
class RecipeFillScreenTest : public RecipeWorld {
protected:
    RecipeFillScreenTest() : window({800, 1000}, ZunoTheme::darkThemeData(), KitFrame::hostWindow) {
        const QStringList imageOutput{QStringLiteral("text"), QStringLiteral("image")};
        // The first model is not an image model, so tests can tell the chat's model from the
        // recipe's. The two image models give the model sheet something to switch between.
        gateway.setModels(
            {LocalGateway::model(QStringLiteral("openai/gpt-5-mini"), QStringLiteral("GPT-5 Mini")),
             LocalGateway::model(QStringLiteral("google/gemini-2.5-flash-image"),
                                 QStringLiteral("Google Image"), imageOutput, imageOutput),
             LocalGateway::model(QStringLiteral("openai/gpt-image-1"), QStringLiteral("GPT Image"),
                                 imageOutput, imageOutput)});
        // The catalogue is set before this call, and the call is awaited before the screen is
        // built, so the model box has its name by the time a test reads it.
        awaitTask(cubit->init());
        window.layout->setContentsMargins(0, 0, 0, 0);
        auto* flow = window.add(new QWidget);
        new ThemeScope(flow);
        auto* layout = new QVBoxLayout(flow);
        layout->setContentsMargins(0, 0, 0, 0);
        // The recipe is in the holder before the screen is made, so the screen has slots to show
        // from the start.
        recipes->setStructure(photoRecipe());
        // The run callback only counts, so pressing Generate here asks no model for a picture.
        // Tests that need a result call generate() instead.
        screen = new RecipeFillScreen(
            recipes, cubit, [this](const Recipe&) { ++generations; }, [] {}, clock);
        layout->addWidget(screen);
        // isVisible() is false for a widget whose window has not been shown, so the visibility
        // checks depend on this.
        window.root->show();
        settleEvents();
    }
    // The three histories outlive a fixture. Left alone, entries of one test would spoil the next
    // one's checks of their size or first entry.
    ~RecipeFillScreenTest() override {
        Dialogs::clearHistory();
        Sheets::clearHistory();
        FilePicker::clearHistory();
    }

    /// Runs the menus' and sheets' transitions to their end.
    void finishTransitions() {
        // The first pass lets queued events start a transition before the clock moves; the second
        // delivers what the 400 ms step has caused.
        settleEvents();
        clock.advance(std::chrono::milliseconds(400));
        settleEvents();
    }
    /// The option `name` of the picture menu on screen, or null.
    QWidget* menuOption(const char* name) const {
        // Searches from the window's root because the menu is drawn in a layer over the window,
        // not inside the screen.
        return window.root->findChild<QWidget*>(QLatin1String(name));
    }
    // Gives the layer of the menu that belongs to this slot. Null stands both for a closed menu
    // and for an id without a portal, so a mistyped id looks like a closed menu.
    QWidget* pickerLayer(const QString& ingredientId) const {
        auto* portal = find<AttachmentOptionsPortal>(QStringLiteral("recipeImagePicker_") + ingredientId);
        return portal ? portal->portal()->layer() : nullptr;
    }
    // Replaces the whole recipe, values included. Tests later address the slots by their place in
    // this list, so the order of the parts matters.
    void fillWith(const QList<RecipePart>& parts) {
        recipes->setStructure(Recipe{.id = QStringLiteral("r"), .parts = parts});
        settleEvents();
    }

    // Looks only below the screen and gives null when nothing matches. Dialogs and sheets have to
    // be searched for from the window's root instead.
    template <typename W = QWidget>
    W* find(const QString& name) const {
        return screen->findChild<W*>(name);
    }
    // Presses the middle of the named widget and settles. The assertion leaves only this helper,
    // so after a missing widget the calling test still runs on with a failure recorded.
    void click(const QString& name) {
        QWidget* control = find(name);
        ASSERT_NE(control, nullptr) << name.toStdString();
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
        settleEvents();
    }

    KitHarness window;
    // Owned by the widget tree once the layout has taken it in, so the fixture does not delete it.
    RecipeFillScreen* screen = nullptr;
    // Number of times the screen let a run go; a refused press must leave it unchanged.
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
    // The two steps check both sides of the limit: at 3900 ms the toast is still there, at 4100 ms
    // it has gone.
    clock.advance(std::chrono::milliseconds(3900));
    EXPECT_TRUE(toasts.current()) << "a snack bar stays 4 s";
    clock.advance(std::chrono::milliseconds(200));
    EXPECT_FALSE(toasts.current());

    // The recipe's only slot is now filled with a picture, so the same button that was refused
    // above gets through to the callback, once.
    recipes->updateIngredient(QStringLiteral("p"), pngBytes());
    click(QStringLiteral("recipeGenerateButton"));
    EXPECT_EQ(generations, 1);
}

TEST_F(RecipeFillScreenTest, TopicsKeepTheOrderOfChoosingAndHashtagsComeAndGo) {
    click(QStringLiteral("recipeAdvancedToggle"));
    // Space is chosen first and pressed again last, which takes it out. Food and Art remain in the
    // order they were pressed.
    click(QStringLiteral("recipeTopic_Space"));
    click(QStringLiteral("recipeTopic_Food"));
    click(QStringLiteral("recipeTopic_Art"));
    click(QStringLiteral("recipeTopic_Space"));
    EXPECT_EQ(recipes->state().topics, (QList{DiscoveryCategory::food, DiscoveryCategory::art}));

    auto* field = find<QLineEdit>(QStringLiteral("recipeHashtagField"));
    // The hash is typed but not stored, and Return clears the field because the tag was accepted.
    // The second entry, without a hash and added by the button, is a repeat of the same tag and is
    // turned down.
    QTest::keyClicks(field, QStringLiteral("#cats"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(recipes->state().hashtags, QStringList{QStringLiteral("cats")});
    EXPECT_TRUE(field->text().isEmpty());
    QTest::keyClicks(field, QStringLiteral("cats"));
    click(QStringLiteral("recipeHashtagAdd"));
    EXPECT_EQ(field->text(), QStringLiteral("cats")) << "a repeat leaves the field as typed";
    // Compares five characters, the length of "#cats", so whatever the button shows after the tag
    // plays no part.
    EXPECT_EQ(find<QPushButton>(QStringLiteral("recipeHashtag_cats"))->text().left(5),
              QStringLiteral("#cats"));
    // Pressing a chosen tag removes it.
    click(QStringLiteral("recipeHashtag_cats"));
    EXPECT_TRUE(recipes->state().hashtags.isEmpty());
}

TEST_F(RecipeFillScreenTest, TheResultBarGoesAfterDeleteAndStaysAfterAFailedPublication) {
    EXPECT_FALSE(find(QStringLiteral("recipeResultBar"))->isVisible());
    // The reply has to be queued before the run that consumes it.
    answerWithPictures({LocalGateway::tinyPngDataUrl()});
    generate();
    EXPECT_TRUE(find(QStringLiteral("recipeResultBar"))->isVisible());
    // The run ends before the preview has its picture, so the label is polled for up to ten
    // seconds of real time instead of the test's clock.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !find<QLabel>(QStringLiteral("recipePreviewPicture"))->pixmap().isNull(); }, 10000))
        << "the uploaded picture is shown";
    window.snap(QStringLiteral("recipe_fill_with_picture"));

    // Both verbs fail, so publishing fails whether it updates an existing row or inserts a new
    // one.
    backend.setFault(QStringLiteral("PATCH"), QStringLiteral("/rest/v1/community_posts"),
                     BackendFault{.status = 503});
    backend.setFault(QStringLiteral("POST"), QStringLiteral("/rest/v1/community_posts"),
                     BackendFault{.status = 503});
    click(QStringLiteral("recipePublishButton"));
    // The bar is visible before and after the attempt, so the check below says something only once
    // the failure has been reached.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return recipes->state().publishStatus == RecipePublishStatus::failure; }, 10000));
    settleEvents();
    EXPECT_TRUE(find(QStringLiteral("recipeResultBar"))->isVisible());
    // The deletion further down must not run into the faults set for publishing.
    backend.clearFaults();

    click(QStringLiteral("recipeDeleteButton"));
    window.snapReadable(QStringLiteral("recipe_delete_dialog"),
                        window.root->findChild<QWidget*>(QStringLiteral("recipeDeleteDialog")));
    // No answer was queued for this press, so a real dialog opens and can be photographed and
    // cancelled by hand.
    auto* cancel = window.root->findChild<QWidget*>(QStringLiteral("cancelButton"));
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
    settleEvents();
    EXPECT_TRUE(find(QStringLiteral("recipeResultBar"))->isVisible());
    // The second press is answered from the queue. Both requests are logged, which is why the
    // history holds two entries at the end, the cancelled one first.
    Dialogs::setNextAnswer(QStringLiteral("delete"));
    click(QStringLiteral("recipeDeleteButton"));
    // The deletion finishes later than the press, so the test waits for the picture's address to
    // leave the state before it looks at the bar.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recipes->state().generatedImageUrl; }, 10000));
    settleEvents();
    EXPECT_FALSE(find(QStringLiteral("recipeResultBar"))->isVisible());
    ASSERT_EQ(Dialogs::history().size(), 2);
    EXPECT_EQ(Dialogs::history().first().title, QStringLiteral("Delete Post?"));
    EXPECT_EQ(Dialogs::history().first().texts,
              QStringList{QStringLiteral("Are you sure you want to delete this post?")});
}

// "a" [photo] "of" [sketch] "in" [colour] "with" [text] "and" [number] "hats", every slot filled or none.
Recipe everySlotRecipe(bool filled) {
    QImage photo(48, 48, QImage::Format_RGB32);
    photo.fill(QColor(0xE0, 0x90, 0x40));
    // Gives a null value for the empty recipe, so the two versions share ids, labels and wording
    // and differ only in their values. The argument is evaluated in both cases, so the sketch is
    // rendered even when it is then dropped.
    const auto value = [filled](QVariant given) { return filled ? given : QVariant(); };
    // The ids return at the end of the slot widgets' object names; the screenshot test relies on
    // "t" and "n" to recognise the typed slots.
    return Recipe{
        .id = QStringLiteral("all"),
        .parts = {
            RecipeWorld::text(QStringLiteral("a ")),
            RecipeWorld::part(RecipeWorld::slot(QStringLiteral("p"), IngredientType::image,
                                                value(encodePng(photo)), QStringLiteral("photo"))),
            RecipeWorld::text(QStringLiteral(" of ")),
            RecipeWorld::part(RecipeWorld::slot(
                QStringLiteral("s"), IngredientType::sketch,
                value(*SketchScreen::renderPicture({QPointF(50, 50), QPointF(450, 450)}, Qt::red)),
                QStringLiteral("doodle"))),
            RecipeWorld::text(QStringLiteral(" in ")),
            RecipeWorld::part(RecipeWorld::slot(QStringLiteral("c"), IngredientType::color,
                                                value(QColor(0x22, 0xAA, 0x55)), QStringLiteral("tint"))),
            RecipeWorld::text(QStringLiteral(" with ")),
            RecipeWorld::part(RecipeWorld::slot(QStringLiteral("t"), IngredientType::text,
                                                value(QStringLiteral("a fox")), QStringLiteral("animal"))),
            RecipeWorld::text(QStringLiteral(" and ")),
            RecipeWorld::part(RecipeWorld::slot(QStringLiteral("n"), IngredientType::number,
                                                value(QStringLiteral("7")), QStringLiteral("count"))),
            RecipeWorld::text(QStringLiteral(" hats"))}};
}

// Whether `slot` draws its value up to its left or right edge, where a glyph leaning past its box is cut:
// the upper half of its outermost pixel columns differs from the ground there.
bool inkAtTheSides(QWidget* slot) {
    const QImage drawn = slot->grab().toImage();
    // The ground is taken from the whole picture and then compared with single pixels at its two
    // sides.
    const QColor ground = TextContrast::ground(drawn, drawn.rect());
    for (const int x : {0, drawn.width() - 1}) {
        // Goes by the picture's own pixels, not the widget's size, so a scaled display is covered
        // as well. A picture 40 pixels high is read in rows 0 to 19.
        for (int y = 0; y < drawn.height() / 2; ++y) {
            // Equal colours have a ratio of 1. The margin up to 1.5 lets faint shading pass
            // without counting as a glyph.
            if (TextContrast::ratio(ground, drawn.pixelColor(x, y)) > 1.5) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(RecipeFillScreenTest, ScreenshotsKeepEverySlotWholeInsideTheCard) {
    // Asks for the font family only when the font file is among the resources; a build without it
    // skips this check and goes on with the layout.
    if (QFile::exists(QStringLiteral(":/fonts/chewy/chewy-latin-400-normal.woff2"))) {
        EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Chewy")))
            << "the bundled Chewy face did not load, so typed values fall back";
    }
    // Four rounds: empty and filled, each at 800 and 480 pixels wide. The narrow width tests the
    // sentence where it has least room.
    for (const bool filled : {false, true}) {
        fillWith(everySlotRecipe(filled).parts);
        for (const int width : {800, 480}) {
            window.root->resize(width, 1000);
            settleEvents();
            const QString where =
                QStringLiteral("recipe_fill_%1_%2").arg(filled ? "filled" : "empty").arg(width);
            window.snap(where);
            QWidget* card = find(QStringLiteral("recipeSentenceCard"));
            ASSERT_NE(card, nullptr);
            const QList<RecipeIngredientWidget*> views = card->findChildren<RecipeIngredientWidget*>();
            // One view for each slot of the recipe, so a slot that vanished cannot pass the loop
            // below unseen.
            ASSERT_EQ(views.size(), 5) << qPrintable(where);
            for (RecipeIngredientWidget* view : views) {
                // The view may be nested deeper than the card's direct children, so its position
                // is translated into the card's coordinates before comparing.
                const QRect placed(view->mapTo(card, QPoint()), view->size());
                // Asks for 8 pixels of air on every side: in a card 400 wide a slot may cover
                // columns 8 to 391.
                EXPECT_TRUE(card->rect().adjusted(8, 8, -8, -8).contains(placed))
                    << qPrintable(where) << ": " << qPrintable(view->objectName()) << " leaves the card";
                // A slot narrower than its size hint can still lie inside the card, so the check
                // above would miss it.
                EXPECT_GE(view->width(), view->sizeHint().width())
                    << qPrintable(where) << ": " << qPrintable(view->objectName()) << " is squeezed";
                // Only the text and number slots are held to the edge rule, and only when filled;
                // pictures and the colour are left out of it.
                const bool typed = view->objectName().endsWith(u"_t") || view->objectName().endsWith(u"_n");
                EXPECT_FALSE(filled && typed && inkAtTheSides(view))
                    << qPrintable(where) << ": " << qPrintable(view->objectName())
                    << "'s value is cut at its edge";
            }
        }
    }
}

TEST_F(RecipeFillScreenTest, TheAdvancedOptionsTheValueSheetAndAValidationToastShowWhole) {
    // Set up before the press, so that the toast can be both read and seen in the screenshot.
    ToastWatch shown(window.root.get(), clock);
    fillWith(everySlotRecipe(false).parts);
    click(QStringLiteral("recipeGenerateButton"));
    ASSERT_TRUE(shown.current());
    EXPECT_EQ(shown.current()->message, QStringLiteral("Please fill in all ingredients"));
    window.snap(QStringLiteral("recipe_fill_validation_toast"));
    // Clears the toast away so that it does not cover the later screenshots.
    shown.dismiss();

    click(QStringLiteral("recipeAdvancedToggle"));
    click(QStringLiteral("recipeTopic_Food"));
    click(QStringLiteral("recipeTopic_Sci-Fi"));
    QTest::keyClicks(find<QLineEdit>(QStringLiteral("recipeHashtagField")), QStringLiteral("#cats"));
    click(QStringLiteral("recipeHashtagAdd"));
    window.snap(QStringLiteral("recipe_fill_advanced_options"));
    EXPECT_EQ(find<QWidget>(QStringLiteral("recipeAdvancedOptions"))->isVisible(), true);

    click(QStringLiteral("recipeIngredient_t"));
    // The sheet comes in with a transition; without running it to its end the screenshot could
    // catch it halfway.
    finishTransitions();
    ASSERT_NE(window.root->findChild<QLineEdit*>(QStringLiteral("recipeValueField")), nullptr);
    window.snap(QStringLiteral("recipe_value_sheet"));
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
    // Return alone confirms the sheet; no button is pressed.
    EXPECT_EQ(recipes->state().recipe->ingredients().first().value, QStringLiteral("a fox"));

    click(QStringLiteral("recipeIngredient_t"));
    // Looked up again, because the pointer from the first opening may not be used for the second.
    field = window.root->findChild<QLineEdit*>(QStringLiteral("recipeValueField"));
    ASSERT_NE(field, nullptr);
    // Nothing is typed this time. That the result is empty also shows that the reopened field does
    // not start with "a fox". The stored value is an empty string rather than a null one, yet the
    // refusal table treats such a slot as unfilled.
    QTest::keyClick(field, Qt::Key_Return);
    settleEvents();
    EXPECT_EQ(recipes->state().recipe->ingredients().first().value, QString()) << "an empty text is stored";
}

TEST_F(RecipeFillScreenTest, OnePictureMenuOpensAtATimeAndItsFilesAreKeptAsPngOrRefused) {
    // "p" is the ingredient at index 0 and "q" the one at index 1, which the checks on the stored
    // value rely on.
    fillWith({part(slot(QStringLiteral("p"), IngredientType::image)),
              part(slot(QStringLiteral("q"), IngredientType::image))});
    click(QStringLiteral("recipeIngredient_p"));
    finishTransitions();
    EXPECT_EQ(screen->activeImagePickerId(), QStringLiteral("p"));
    ASSERT_NE(pickerLayer(QStringLiteral("p")), nullptr);
    ASSERT_NE(menuOption("optionSelectFiles"), nullptr);
    ASSERT_NE(menuOption("optionSelectImages"), nullptr);
    EXPECT_EQ(menuOption("optionTakePhoto"), nullptr) << "there is no camera";
    EXPECT_EQ(menuOption("optionCreateImage"), nullptr);
    window.snap(QStringLiteral("recipe_fill_picture_menu"));

    // The other slot lies under the open menu's layer: the press closes the menu, the next opens its own.
    QWidget* other = find(QStringLiteral("recipeIngredient_q"));
    const QPoint otherCentre = other->mapTo(window.root.get(), other->rect().center());
    // The press is sent to the layer itself, since QTest delivers it to the widget it is given
    // even if another one lies on top. The point was worked out in the window's coordinates and
    // fits because the layer covers the window.
    QTest::mouseClick(pickerLayer(QStringLiteral("p")), Qt::LeftButton, {}, otherCentre);
    finishTransitions();
    EXPECT_FALSE(screen->activeImagePickerId());
    EXPECT_EQ(pickerLayer(QStringLiteral("p")), nullptr);
    click(QStringLiteral("recipeIngredient_q"));
    finishTransitions();
    EXPECT_EQ(screen->activeImagePickerId(), QStringLiteral("q"));
    EXPECT_EQ(pickerLayer(QStringLiteral("p")), nullptr);
    EXPECT_NE(pickerLayer(QStringLiteral("q")), nullptr);

    // A real JPEG of an odd size: the format shows that the slot converts it, and the 6 by 4
    // pixels show that it is not resized.
    const QString jpeg = m_dir.filePath(QStringLiteral("photo.jpg"));
    QImage photo(6, 4, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    ASSERT_TRUE(photo.save(jpeg, "JPEG"));
    // The path must be queued before the option is pressed, or the picker would have no answer to
    // give.
    FilePicker::setNextPaths({jpeg});
    QTest::mouseClick(menuOption("optionSelectImages"), Qt::LeftButton);
    // The file is taken in after the press returns, so the test waits for the slot to receive a
    // value.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !recipes->state().recipe->ingredients().at(1).value.isNull(); }, 10000));
    finishTransitions();
    EXPECT_FALSE(screen->activeImagePickerId()) << "the menu closes once a file is chosen";
    EXPECT_EQ(FilePicker::history().last().kind, FilePicker::Kind::images);
    const QByteArray stored = recipes->state().recipe->ingredients().at(1).value.toByteArray();
    // These are the first four bytes of every PNG file.
    EXPECT_TRUE(stored.startsWith("\x89PNG")) << "kept as PNG";
    EXPECT_EQ(QImage::fromData(stored).size(), QSize(6, 4));

    const QString pdf = m_dir.filePath(QStringLiteral("paper.pdf"));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Just enough to be a PDF by its header, and nothing an image reader can decode.
    file.write("%PDF-1.4\n%%EOF\n");
    file.close();
    FilePicker::setNextPaths({pdf});
    click(QStringLiteral("recipeIngredient_q"));
    finishTransitions();
    QTest::mouseClick(menuOption("optionSelectFiles"), Qt::LeftButton);
    // The slot is expected not to change, so the toast is the only sign that the file has been
    // dealt with.
    ASSERT_TRUE(QTest::qWaitFor([&] { return toasts.current().has_value(); }, 10000));
    EXPECT_EQ(FilePicker::history().last().kind, FilePicker::Kind::anyFile);
    EXPECT_EQ(toasts.current()->message, QStringLiteral("This file is not a picture"));
    EXPECT_EQ(recipes->state().recipe->ingredients().at(1).value.toByteArray(), stored)
        << "the slot keeps its picture";
}

TEST_F(RecipeFillScreenTest, TheModelBoxShowsTheImageModelAndTheSheetChangesIt) {
    auto* name = find<ElidedLabel>(QStringLiteral("recipeModelName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(cubit->state().chatMode, ChatMode::ask) << "the screen changed the open chat's mode";
    EXPECT_EQ(name->fullText(), QStringLiteral("Google Image"));

    OpenRouterModelModel chosen;
    // The choice is taken from the very list the sheet offers, so the test fails if the image
    // model is missing there. The id stays empty when the loop finds no match.
    for (const OpenRouterModelModel& model : ListOfModelsPage::recipeLists(cubit->state()).models) {
        if (model.id == QStringLiteral("openai/gpt-image-1")) {
            chosen = model;
        }
    }
    ASSERT_TRUE(chosen.id) << "the sheet lists the image models";
    // The queued model stands for the user's choice, so the test presses no row of the sheet.
    Sheets::setNextResult(QVariant::fromValue(chosen));
    click(QStringLiteral("recipeModelBox"));
    ASSERT_EQ(Sheets::history().size(), 1);
    EXPECT_EQ(Sheets::history().first().objectName, QStringLiteral("listOfModelsSheet"));
    EXPECT_EQ(cubit->state().selectedImageModel->id, QStringLiteral("openai/gpt-image-1"));
    EXPECT_EQ(name->fullText(), QStringLiteral("GPT Image"));
    // The chat keeps a selection of its own beside the image model; choosing for the recipe must
    // touch only the latter.
    EXPECT_NE(cubit->state().selectedModel->id, QStringLiteral("openai/gpt-image-1"))
        << "the open chat's model became the recipe's";

    // A null result is what a sheet closed without a choice gives back.
    Sheets::setNextResult(QVariant());
    click(QStringLiteral("recipeModelBox"));
    EXPECT_EQ(cubit->state().selectedImageModel->id, QStringLiteral("openai/gpt-image-1"))
        << "a dismissed sheet changes nothing";
}

TEST_F(RecipeFillScreenTest, TheColourDialogTakesThePickedColourOnlyWithGotIt) {
    fillWith({part(slot(QStringLiteral("c"), IngredientType::color))});
    click(QStringLiteral("recipeIngredient_c"));
    auto* picker = window.root->findChild<QColorDialog*>(QStringLiteral("recipeColorPicker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->currentColor(), QColor(0x21, 0x96, 0xF3)) << "an empty slot starts at blue";
    EXPECT_GE(picker->width(), 300);
    QWidget* card = window.root->findChild<QWidget*>(QStringLiteral("dialogCard"));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->rect().contains(QRect(picker->mapTo(card, QPoint()), picker->size())))
        << "the picker fits in the dialog's card";
    picker->setCurrentColor(QColor(0x00, 0x80, 0x00, 0xC0));
    // For green 0x80, or 128 of 255, with red and blue at 0, lightness is half of 128/255, about
    // 25%. A lowest channel of 0 makes the saturation 100%, and pure green has the hue 120°. The
    // alpha 0xC0 does not appear in the line.
    EXPECT_EQ(window.root->findChild<QLabel*>(QStringLiteral("recipeColorHsl"))->text(),
              QStringLiteral("HSL  120°  100%  25%"));
    for (const int width : {800, 480}) {
        window.root->resize(width, 1000);
        settleEvents();
        window.snapReadable(QStringLiteral("recipe_colour_dialog_%1").arg(width),
                            window.root->findChild<QWidget*>(QStringLiteral("recipeColorDialog")));
    }
    // A colour has already been set in the picker at this point, so the null value below shows
    // that moving the picker alone stores nothing.
    QTest::keyClick(window.root->findChild<QWidget*>(QStringLiteral("recipeColorDialog")), Qt::Key_Escape);
    settleEvents();
    EXPECT_TRUE(recipes->state().recipe->ingredients().first().value.isNull())
        << "dismissing changes nothing";

    click(QStringLiteral("recipeIngredient_c"));
    picker = window.root->findChild<QColorDialog*>(QStringLiteral("recipeColorPicker"));
    ASSERT_NE(picker, nullptr);
    picker->setCurrentColor(QColor(0x00, 0x80, 0x00, 0xC0));
    auto* gotIt = window.root->findChild<QWidget*>(QStringLiteral("gotItButton"));
    ASSERT_NE(gotIt, nullptr);
    QTest::mouseClick(gotIt, Qt::LeftButton, {}, gotIt->rect().center());
    settleEvents();
    // The alpha is part of the comparison, so the half-transparent colour must arrive unchanged.
    EXPECT_EQ(recipes->state().recipe->ingredients().first().value.value<QColor>(),
              QColor(0x00, 0x80, 0x00, 0xC0));
    EXPECT_EQ(Dialogs::history().last().title, QStringLiteral("Pick a color"));
}

TEST_F(RecipeFillScreenTest, ShareOffersTheRecipeTextWithThePicturesAddress) {
    answerWithPictures({LocalGateway::tinyPngDataUrl()});
    generate();
    // Dereferenced without a check, so the run above has to have produced a picture.
    const QString url = *recipes->state().generatedImageUrl;
    // The answer names the copy action of the share sheet; the clipboard below then holds the
    // sentence, a line break and the address.
    Sheets::setNextResult(QStringLiteral("copy"));
    click(QStringLiteral("recipeShareButton"));
    ASSERT_EQ(Sheets::history().size(), 1);
    EXPECT_EQ(Sheets::history().first().objectName, QStringLiteral("shareSheet"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("Check out this recipe I created with Halvora!\n") + url);
}

TEST_F(RecipeFillScreenTest, ASketchSlotOpensThePadAndUseFillsIt) {
    fillWith({part(slot(QStringLiteral("s"), IngredientType::sketch))});
    click(QStringLiteral("recipeIngredient_s"));
    // The holder's state names the slot being drawn for as long as the pad is open, and is empty
    // again after both Use and Cancel.
    EXPECT_EQ(recipes->state().sketchingIngredientId, QStringLiteral("s"));
    auto* pad = find<SketchScreen>(QStringLiteral("sketchScreen"));
    ASSERT_NE(pad, nullptr);
    EXPECT_TRUE(pad->isVisible());
    EXPECT_EQ(pad->geometry(), screen->rect()) << "the pad covers the whole screen";
    QWidget* canvas = pad->findChild<QWidget*>(QStringLiteral("sketchCanvas"));
    // A straight drag down the diagonal, made in the canvas's own coordinates.
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(canvas, QPoint(200, 200));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(200, 200));
    window.snap(QStringLiteral("recipe_sketch_pad"));
    click(QStringLiteral("sketchUse"));
    settleEvents();
    EXPECT_FALSE(recipes->state().sketchingIngredientId);
    EXPECT_EQ(find<SketchScreen>(QStringLiteral("sketchScreen")), nullptr);
    const QImage stored =
        QImage::fromData(recipes->state().recipe->ingredients().first().value.toByteArray());
    EXPECT_EQ(stored.size(), QSize(500, 500));
    // Halfway along the stroke, since (20 + 200) / 2 is 110 in both directions.
    EXPECT_EQ(stored.pixelColor(110, 110), QColor(Qt::black)) << "the stroke is in the picture";

    click(QStringLiteral("recipeIngredient_s"));
    pad = find<SketchScreen>(QStringLiteral("sketchScreen"));
    ASSERT_NE(pad, nullptr);
    EXPECT_TRUE(pad->points().isEmpty()) << "the pad starts empty again";
    // The slot still holds the first sketch while the empty pad is open, so closing it must not
    // write that emptiness over it.
    click(QStringLiteral("sketchCancel"));
    settleEvents();
    EXPECT_FALSE(recipes->state().sketchingIngredientId);
    EXPECT_EQ(QImage::fromData(recipes->state().recipe->ingredients().first().value.toByteArray()), stored)
        << "cancelling keeps the old sketch";
}

}  // namespace
