/*
 * Runs the recipe flow from a filled structure through generation to deletion or publishing,
 * against a scripted gateway and a local backend. Outcomes are checked in the request body, the
 * cubit's state, the stored pictures and post rows, and the chat. A test sets the structure,
 * queues the gateway's answer and then generates; deleting and publishing work on the result which
 * that run left in the state. Chat messages may arrive after the generation has ended, so the
 * tests wait for them. Stored names carry the fake clock's milliseconds, so the clock is advanced
 * between two runs that follow one another.
 */
#include "app/features/home/recipe/recipe_world.h"

#include "core/helpers/console_print.h"
#include "features/home/widgets/recipe/logic/recipe_run.h"

#include "support/qt_printers.h"
#include "support/settle_events.h"

#include <QFile>
#include <QFileInfo>

#include <iostream>

namespace {

// The character that stands for a slot in a template text, as a string so that it can be joined to
// the text around it.
const QString kMark = QString(QChar(Recipe::kIngredientMark));

// Adds a record of the console to RecipeWorld, so that tests can count the logged errors and a
// failed test can show what was printed.
class RecipeCubitTest : public RecipeWorld {
protected:
    RecipeCubitTest() {
        setConsolePrinter([this](const QString& line) { console.append(line); });
    }
    ~RecipeCubitTest() override {
        // The printer holds this fixture, and console is destroyed before the RecipeWorld base.
        // Without the reset, a line printed while the base is torn down would be appended to a
        // destroyed list.
        setConsolePrinter({});
        if (HasFailure()) {
            std::cerr << "Console:\n" << console.join(u'\n').toStdString() << '\n';
        }
    }

    QStringList console;
};

// ---- The run a recipe sends

struct RunCase {
    // Becomes part of the test's name, so it has to be unique in the suite and made of letters,
    // digits and underscores.
    const char* name;
    QList<RecipePart> parts;
    // The text sent to the model and saved as the user's chat message, with the slots replaced by
    // their values or labels.
    QString prompt;
    // The text kept in the state, with one mark for each slot, whether the slot is filled or not.
    QString templateText;
    // Counts the pictures that are given as bytes; a picture given as a URL adds nothing here.
    int attachments;
};

// GoogleTest finds this overload through the argument's namespace and prints the row's name in
// place of its raw bytes.
void PrintTo(const RunCase& row, std::ostream* out) {
    *out << row.name;
}

class RecipeRunCases : public RecipeCubitTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RecipeRunCases, BuildsThePromptTheTemplateAndTheContent) {
    const RunCase& run = GetParam();
    recipes->setStructure(Recipe{.id = QStringLiteral("r"), .parts = run.parts});
    answerWithPictures({LocalGateway::tinyPngDataUrl()});
    generate();

    // The count comes first, because the checks on lastBody() mean something only if exactly one
    // request was sent.
    ASSERT_EQ(gateway.completionBodies().size(), 1);
    const QJsonArray messages = lastBody()[u"messages"].toArray();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0][u"role"].toString(), QStringLiteral("user"));
    const QJsonValue content = messages[0][u"content"];
    // Without attachments the content is a plain string. With them it is an array whose part 0 is
    // the text and whose parts 1 to n are the pictures, so one picture makes an array of two.
    if (run.attachments == 0) {
        EXPECT_EQ(content.toString(), run.prompt) << "no picture bytes: the prompt as plain content";
    } else {
        const QJsonArray parts = content.toArray();
        ASSERT_EQ(parts.size(), 1 + run.attachments);
        EXPECT_EQ(parts[0][u"type"].toString(), QStringLiteral("text"));
        EXPECT_EQ(parts[0][u"text"].toString(), run.prompt);
        for (int index = 1; index <= run.attachments; ++index) {
            EXPECT_EQ(parts[index][u"type"].toString(), QStringLiteral("image_url"));
            EXPECT_TRUE(parts[index][u"image_url"][u"url"].toString().startsWith(u"data:image/png;base64,"));
            EXPECT_EQ(parts[index][u"image_url"][u"detail"].toString(), QStringLiteral("auto"));
        }
    }
    EXPECT_EQ(recipes->state().generatedUserPrompt, run.templateText);
    // The two messages are the user's prompt and the answer. They are waited for, as the chat may
    // still be unsaved when the generation returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recipeChatMessages().size() == 2; }, 10000));
    const UnifiedChatMessageModel user = recipeChatMessages().first();
    EXPECT_EQ(user.content, run.prompt);
    EXPECT_EQ(user.attachments.size(), run.attachments);
    EXPECT_TRUE(cubit->state().unifiedMessages.isEmpty()) << "the run went into the open chat";
}

// Each slot is written with one blank on both sides: a picture with bytes as its label in square
// brackets, a colour as six hex digits without its alpha, other values as they are. Two
// neighbouring slots therefore have two blanks between them: colour 01, 02, 0A with alpha 0F and
// the sketch "doodle" give " #01020A  [doodle] ". A picture given as a URL shows its bare label
// and attaches nothing, and an unfilled slot falls back to its label.
INSTANTIATE_TEST_SUITE_P(
    Recipes, RecipeRunCases,
    ::testing::Values(
        // The text ends in a blank, so two blanks stand before the picture's label.
        RunCase{"photoAndOrange",
                {RecipeWorld::text(QStringLiteral("a photo of ")),
                 RecipeWorld::part(RecipeWorld::slot(QStringLiteral("p"), IngredientType::image, pngBytes(),
                                                     QStringLiteral("my cat"))),
                 RecipeWorld::text(QStringLiteral(" painted in ")),
                 RecipeWorld::part(RecipeWorld::slot(QStringLiteral("c"), IngredientType::color,
                                                     QColor(0xFF, 0x88, 0x00), QStringLiteral("colour")))},
                QStringLiteral("a photo of  [my cat]  painted in  #FF8800 "),
                QStringLiteral("a photo of ") + kMark + QStringLiteral(" painted in ") + kMark,
                1},
        RunCase{"faintColourKeepsSixDigits",
                {RecipeWorld::part(RecipeWorld::slot(QStringLiteral("c"), IngredientType::color,
                                                     QColor(0x01, 0x02, 0x0A, 0x0F))),
                 RecipeWorld::part(RecipeWorld::slot(QStringLiteral("s"), IngredientType::sketch, pngBytes(),
                                                     QStringLiteral("doodle")))},
                QStringLiteral(" #01020A  [doodle] "),
                kMark + kMark,
                1},
        RunCase{"numberAndText",
                {RecipeWorld::part(RecipeWorld::slot(QStringLiteral("n"), IngredientType::number,
                                                     QStringLiteral("3"))),
                 RecipeWorld::text(QStringLiteral("cats")),
                 RecipeWorld::part(RecipeWorld::slot(QStringLiteral("t"), IngredientType::text,
                                                     QStringLiteral("on a sofa")))},
                QStringLiteral(" 3 cats on a sofa "),
                kMark + QStringLiteral("cats") + kMark,
                0},
        RunCase{"pictureGivenAsUrlAndUnfilledSlot",
                {RecipeWorld::part(RecipeWorld::slot(QStringLiteral("p"), IngredientType::image,
                                                     QStringLiteral("https://cdn.test/cat.png"),
                                                     QStringLiteral("my cat"))),
                 RecipeWorld::text(QStringLiteral("with")),
                 RecipeWorld::part(RecipeWorld::slot(QStringLiteral("t"), IngredientType::text, {},
                                                     QStringLiteral("a friend")))},
                QStringLiteral(" my cat with a friend "),
                kMark + QStringLiteral("with") + kMark,
                0}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST_F(RecipeCubitTest, SendsTheSelectedModelOrTheDefaultWithTheFourParameters) {
    recipes->setStructure(photoRecipe());
    answerWithPictures({LocalGateway::tinyPngDataUrl()});
    // Without a selected model the request names the default one, and it asks for both picture and
    // text.
    generate(std::nullopt, AIModelParameters{});
    EXPECT_EQ(lastBody()[u"model"].toString(), QStringLiteral("google/gemini-2.5-flash-image"));
    EXPECT_EQ(lastBody()[u"modalities"].toArray(),
              (QJsonArray{QStringLiteral("image"), QStringLiteral("text")}));

    AIModelParameters parameters;
    parameters.temperature = 0.3;
    parameters.topP = 0.8;
    parameters.presencePenalty = 0.5;
    parameters.frequencyPenalty = 0.25;
    parameters.maxTokens = 77;
    // Both runs upload a picture for the same slot, and its name is made from the slot id and the
    // millisecond. The step keeps the second run's names apart from the first's.
    clock.advance(std::chrono::milliseconds(1));
    answerWithPictures({LocalGateway::tinyPngDataUrl()});
    generate(OpenRouterModelModel{.id = QStringLiteral("vendor/painter"), .name = QStringLiteral("Painter")},
             parameters);
    const QJsonObject body = lastBody();
    EXPECT_EQ(body[u"model"].toString(), QStringLiteral("vendor/painter"));
    EXPECT_EQ(body[u"temperature"].toDouble(), 0.3);
    EXPECT_EQ(body[u"top_p"].toDouble(), 0.8);
    EXPECT_EQ(body[u"presence_penalty"].toDouble(), 0.5);
    EXPECT_EQ(body[u"frequency_penalty"].toDouble(), 0.25);
    EXPECT_EQ(body[u"max_tokens"].toInt(), 1000) << "the parameters' token limit is not passed";
    EXPECT_EQ(recipes->state().generatedModelId, QStringLiteral("vendor/painter"));
    EXPECT_EQ(recipes->state().generatedModelName, QStringLiteral("Painter"));
}

TEST_F(RecipeCubitTest, TwoPicturesOfOneMillisecondGetFilesOfTheirOwn) {
    QImage red(2, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QByteArray first = pngBytes();
    const QByteArray second = encodePng(red);
    recipes->setStructure(Recipe{.id = QStringLiteral("r"),
                                 .parts = {part(slot(QStringLiteral("a"), IngredientType::image, first)),
                                           part(slot(QStringLiteral("b"), IngredientType::sketch, second))}});
    answerWithPictures({LocalGateway::tinyPngDataUrl()});
    generate();

    // Waits for both messages, because the attachments are read from the saved user message and
    // not from the request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recipeChatMessages().size() == 2; }, 10000));
    const QList<AttachmentModel> attachments = recipeChatMessages().first().attachments;
    ASSERT_EQ(attachments.size(), 2);
    EXPECT_NE(attachments[0].path, attachments[1].path);
    EXPECT_NE(attachments[0].id, attachments[1].id);
    // Integer division drops the part below a millisecond, so 1500 microseconds give 1. The clock
    // stands still during the run, so both pictures get this same number and something else has to
    // tell their files apart.
    const QString ms = QString::number(clock.now().microsecondsSinceEpoch() / 1000);
    EXPECT_TRUE(attachments[0].name.startsWith(QStringLiteral("image_") + ms + u'_'))
        << attachments[0].name.toStdString();
    EXPECT_TRUE(attachments[1].name.startsWith(QStringLiteral("sketch_") + ms + u'_'))
        << attachments[1].name.toStdString();
    EXPECT_TRUE(attachments[0].id.startsWith(QStringLiteral("image_") + ms));
    // Pairs each attachment with the bytes of its own slot, so files saved in the wrong order
    // would fail the comparison.
    for (const auto& [attachment, bytes] :
         {std::pair{attachments[0], first}, std::pair{attachments[1], second}}) {
        QFile file(attachment.path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), bytes);
        // Masks out the two read bits of group and others; zero means that neither may read the
        // file, whatever the owner may do.
        EXPECT_EQ(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
        EXPECT_EQ(attachment.mimeType, QStringLiteral("image/png"));
        EXPECT_EQ(attachment.size, bytes.size());
        EXPECT_EQ(QFileInfo(attachment.path).absolutePath(), QDir(attachmentFolder()).absolutePath());
    }
    // On a folder the execute bit lets a user reach the entries inside, so without it group and
    // others cannot open the files by path either.
    EXPECT_EQ(QFileInfo(attachmentFolder()).permissions() & (QFileDevice::ExeOther | QFileDevice::ExeGroup),
              0);
    // Three parts: the text at 0, then the pictures in the order of their slots. They travel as
    // base64 of the same bytes that were written to disk.
    const QJsonArray parts = lastBody()[u"messages"][0][u"content"].toArray();
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[1][u"image_url"][u"url"].toString(),
              QStringLiteral("data:image/png;base64,") + QLatin1String(first.toBase64()));
    EXPECT_EQ(parts[2][u"image_url"][u"url"].toString(),
              QStringLiteral("data:image/png;base64,") + QLatin1String(second.toBase64()));
}

// ---- Operations of the flow

TEST_F(RecipeCubitTest, UpdatesIngredientsOnlyOfARecipe) {
    recipes->updateIngredient(QStringLiteral("p"), QStringLiteral("x"));
    EXPECT_EQ(recipes->state(), RecipeState{}) << "nothing without a recipe";

    // Both text slots carry the id "p" on purpose, so that a single update has to reach more than
    // the first match.
    recipes->setStructure(
        Recipe{.id = QStringLiteral("r"),
               .parts = {part(slot(QStringLiteral("p"), IngredientType::text, QStringLiteral("old"))),
                         text(QStringLiteral(" and ")),
                         part(slot(QStringLiteral("p"), IngredientType::text, QStringLiteral("older")))}});
    EXPECT_EQ(recipes->state().step, RecipeStep::fill);
    EXPECT_EQ(recipes->state().status, RecipeStatus::filling);

    recipes->updateIngredient(QStringLiteral("p"), QVariant());
    EXPECT_EQ(recipes->state().recipe->ingredients()[0].value, QStringLiteral("old"))
        << "null keeps the value";
    // An id without a slot is passed over: the template text checked below still holds just its
    // two marks.
    recipes->updateIngredient(QStringLiteral("unknown"), QStringLiteral("x"));
    recipes->updateIngredient(QStringLiteral("p"), QStringLiteral("new"));
    const QList<Ingredient> ingredients = recipes->state().recipe->ingredients();
    EXPECT_EQ(ingredients[0].value, QStringLiteral("new"));
    EXPECT_EQ(ingredients[1].value, QStringLiteral("new")) << "every slot of the id";
    EXPECT_EQ(recipes->state().recipe->templateText(), kMark + QStringLiteral(" and ") + kMark);

    recipes->startSketching(QStringLiteral("p"));
    EXPECT_EQ(recipes->state().sketchingIngredientId, QStringLiteral("p"));
    recipes->cancelSketching();
    EXPECT_FALSE(recipes->state().sketchingIngredientId);

    recipes->goBackToStructure();
    EXPECT_EQ(recipes->state().step, RecipeStep::structure);
    // Going back changes the step but keeps the values already filled in, so the user need not
    // enter them again.
    EXPECT_EQ(recipes->state().recipe->ingredients()[0].value, QStringLiteral("new"));
}

TEST_F(RecipeCubitTest, TheCopyKeepsEveryFieldNotGivenAndClearsOnlyTheSketchingId) {
    // The fields get values that differ from a fresh state, so a field lost in a copy would make
    // the comparison fail.
    const RecipeState full = RecipeState{}.copyWith({.status = RecipeStatus::success,
                                                     .generatedImageUrl = QStringLiteral("u"),
                                                     .sketchingIngredientId = QStringLiteral("s"),
                                                     .generatedPostId = QStringLiteral("p"),
                                                     .topics = QList{DiscoveryCategory::art},
                                                     .hashtags = QStringList{QStringLiteral("cats")}});
    EXPECT_EQ(full.copyWith({}), full);
    // The flag wins over an id given in the same call: "t" is passed, yet no sketching id is left.
    const RecipeState cleared = full.copyWith({.sketchingIngredientId = QStringLiteral("t")}, true);
    EXPECT_FALSE(cleared.sketchingIngredientId);
    EXPECT_EQ(cleared.generatedPostId, QStringLiteral("p"));
    EXPECT_EQ(toString(RecipeStatus::generating), QStringLiteral("RecipeStatus.generating"));
    EXPECT_EQ(toString(RecipeStep::fill), QStringLiteral("RecipeStep.fill"));
    EXPECT_EQ(toString(RecipePublishStatus::loading), QStringLiteral("RecipePublishStatus.loading"));
}

// ---- Generation

TEST_F(RecipeCubitTest, TwoDataPicturesAreStoredAndTheShownOneBecomesOnePrivatePost) {
    recipes->setStructure(photoRecipe());
    // Topics and hashtags chosen before the run go into the private post that the run creates.
    recipes->updateTopics({DiscoveryCategory::sciFi, DiscoveryCategory::food});
    recipes->updateHashtags({QStringLiteral("cats")});
    QImage second(3, 3, QImage::Format_RGB32);
    second.fill(Qt::blue);
    const QString secondUrl =
        QStringLiteral("data:image/png;base64,") + QLatin1String(encodePng(second).toBase64());
    answerWithPictures({LocalGateway::tinyPngDataUrl(), secondUrl});
    generate();

    const QString adaId = QString::fromLatin1(LocalBackend::kAdaId);
    const QString ms = QString::number(clock.now().microsecondsSinceEpoch() / 1000);
    // One run stores three pictures under the user's id: the two generated ones, told apart by the
    // index 0 or 1 after the millisecond, and the bytes of slot "p". The colour slot has nothing
    // to upload.
    EXPECT_EQ(storedObjects(),
              (QStringList{adaId + QStringLiteral("/generated_image_") + ms + QStringLiteral("_0.png"),
                           adaId + QStringLiteral("/generated_image_") + ms + QStringLiteral("_1.png"),
                           adaId + QStringLiteral("/ingredient_p_") + ms + QStringLiteral(".png")}));
    const RecipeState& state = recipes->state();
    EXPECT_EQ(state.status, RecipeStatus::success);
    // The state points to the stored copy of the first picture, the one with index 0, and no
    // longer to the data URI from the answer.
    EXPECT_EQ(state.generatedImageUrl,
              publicUrl(QStringLiteral("generated_image_") + ms + QStringLiteral("_0.png")));
    const QJsonArray posts = postRows();
    ASSERT_EQ(posts.size(), 1) << "only the picture shown gets a post";
    const QJsonObject post = posts[0].toObject();
    EXPECT_EQ(state.generatedPostId, post[u"id"].toString());
    EXPECT_EQ(post[u"privacyLevel"].toString(), QStringLiteral("private"));
    EXPECT_FALSE(post[u"published"].toBool());
    EXPECT_EQ(post[u"image"].toString(), state.generatedImageUrl);
    EXPECT_EQ(post[u"userPrompt"].toString(),
              QStringLiteral("a photo of ") + kMark + QStringLiteral(" in ") + kMark);
    // The post holds the topics' display texts, so sciFi is stored as "Sci-Fi".
    EXPECT_EQ(post[u"topics"].toArray(), (QJsonArray{QStringLiteral("Sci-Fi"), QStringLiteral("Food")}));
    EXPECT_EQ(post[u"hashtags"].toArray(), QJsonArray{QStringLiteral("cats")});
    const QJsonArray ingredients = post[u"ingredients"].toArray();
    ASSERT_EQ(ingredients.size(), 2);
    // In the post the address of the uploaded picture takes the place of the bytes. Only the copy
    // for the post is changed this way; the recipe in the state can be run again with its own
    // bytes.
    EXPECT_EQ(ingredients[0][u"value"].toString(),
              publicUrl(QStringLiteral("ingredient_p_") + ms + QStringLiteral(".png")));
    // The colour is stored as one ARGB number. With full alpha it is 0xFFFF8800, or 4294936576,
    // which does not fit a signed 32-bit integer, hence the 64-bit read.
    EXPECT_EQ(ingredients[1][u"value"].toInteger(), qint64(QColor(0xFF, 0x88, 0x00).rgba()));
    EXPECT_EQ(state.recipe->ingredients()[0].value.typeId(), QMetaType::QByteArray)
        << "the recipe keeps its bytes";

    ASSERT_TRUE(QTest::qWaitFor([&] { return recipeChatMessages().size() == 2; }, 10000));
    // The answer in the chat embeds the stored picture as a Markdown image with an empty
    // alternative text.
    EXPECT_EQ(
        recipeChatMessages().last().content,
        QStringLiteral("Here is your generated recipe image:\n\n![](") + *state.generatedImageUrl + u')');
    // The cloud copy is counted apart from the chat read above, so it gets a wait of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cloudMessageCount() == 2; }, 10000));
}

TEST_F(RecipeCubitTest, ALinkAnswerIsShownAsItCameAndStillSavedToTheChat) {
    recipes->setStructure(photoRecipe());
    answerWithPictures({QStringLiteral("https://pictures.test/result.png")});
    generate();
    EXPECT_EQ(recipes->state().status, RecipeStatus::success);
    EXPECT_EQ(recipes->state().generatedImageUrl, QStringLiteral("https://pictures.test/result.png"));
    // Nothing is stored for a link: the picture keeps its foreign address, and without a post the
    // bytes of the photo slot are not uploaded either.
    EXPECT_TRUE(storedObjects().isEmpty());
    EXPECT_TRUE(postRows().isEmpty());
    EXPECT_FALSE(recipes->state().generatedPostId);
    // The chat does not depend on a post, so the prompt and the answer are saved all the same.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recipeChatMessages().size() == 2; }, 10000));
}

struct FailedRunCase {
    const char* name;
    // A function rather than a ready reply, so the reply is built inside the running test and not
    // while the parameter rows are set up.
    std::function<ScriptedReply()> reply;
    // The whole text expected in the state, compared word for word.
    QString errorMessage;
};

void PrintTo(const FailedRunCase& row, std::ostream* out) {
    *out << row.name;
}

class RecipeFailedRuns : public RecipeCubitTest, public ::testing::WithParamInterface<FailedRunCase> {};

TEST_P(RecipeFailedRuns, EndInFailureWithTheTextAndSaveNothing) {
    recipes->setStructure(photoRecipe());
    gateway.setCompletionReplies({GetParam().reply()});
    generate();
    EXPECT_EQ(recipes->state().status, RecipeStatus::failure);
    EXPECT_EQ(recipes->state().errorMessage, GetParam().errorMessage);
    EXPECT_FALSE(recipes->state().generatedImageUrl);
    EXPECT_TRUE(postRows().isEmpty());
    // Something that must not happen cannot be waited for, so pending events get their turn first;
    // a save started by the failed run could then show up in the checks below.
    settleEvents();
    EXPECT_TRUE(recipeChatMessages().isEmpty());
    EXPECT_EQ(cloudMessageCount(), 0);
}

// The first row is a well-formed answer that holds text but no picture, and it ends in a fixed
// sentence. The second is an error reply with status 500, whose code and message are carried on
// into the exception's text.
INSTANTIATE_TEST_SUITE_P(
    Answers, RecipeFailedRuns,
    ::testing::Values(
        FailedRunCase{
            "noPicture",
            [] { return ScriptedReply::json(LocalGateway::completion(QStringLiteral("I can't draw"))); },
            QStringLiteral("No image was returned")},
        FailedRunCase{
            "gatewayError", [] { return LocalGateway::errorReply(500, QStringLiteral("upstream down")); },
            QStringLiteral("Exception: OpenRouter API error (500): {code: 500, message: upstream down}")}),
    [](const ::testing::TestParamInfo<FailedRunCase>& info) { return std::string(info.param.name); });

TEST_F(RecipeCubitTest, SignedOutThePictureStaysADataUriWithoutPostAndPublishingAsksToSignIn) {
    // Takes the client away after the fixture has been set up, so the run has no account to store
    // pictures or posts under.
    SupabaseService::setClient(nullptr);
    recipes->setStructure(photoRecipe());
    answerWithPictures({LocalGateway::tinyPngDataUrl()});
    generate();
    EXPECT_EQ(recipes->state().status, RecipeStatus::success);
    EXPECT_EQ(recipes->state().generatedImageUrl, LocalGateway::tinyPngDataUrl());
    EXPECT_TRUE(storedObjects().isEmpty());
    EXPECT_TRUE(postRows().isEmpty());

    // Publishing reports the missing sign-in through its false result and the state, and the
    // generated picture is not needed for that answer.
    EXPECT_FALSE(awaitTask(recipes->publishPost()));
    EXPECT_EQ(recipes->state().publishStatus, RecipePublishStatus::failure);
    EXPECT_EQ(recipes->state().errorMessage, QStringLiteral("Sign in to publish your recipe"));
}

TEST_F(RecipeCubitTest, ASecondGenerationWhileOneRunsIsIgnored) {
    recipes->setStructure(photoRecipe());
    // The gate is shared between this test and the handler that the gateway keeps, so it lives as
    // long as either of them needs it.
    auto gate = std::make_shared<GatewayGate>();
    gateway.setCompletionHandler([gate](const QJsonObject&) {
        gate->pass();
        return ScriptedReply::json(
            LocalGateway::imageCompletion(QStringLiteral("Here"), {LocalGateway::tinyPngDataUrl()}));
    });
    // A QCoro task starts running when it is called and not when it is awaited, so the first
    // generation is already under way while the test goes on.
    QCoro::Task<> first = recipes->generateImage(std::nullopt, AIModelParameters{}, cubit);
    // Once the request has reached the gateway, the first run is surely waiting for its answer,
    // and the next call really falls into it.
    ASSERT_TRUE(waitForCompletions(1));
    // Awaited while the gate is still shut, so the second call has to end without any answer from
    // the gateway. Opening the gate earlier could let the first run finish and make this an
    // ordinary new run.
    awaitTask(recipes->generateImage(std::nullopt, AIModelParameters{}, cubit));
    gate->open();
    awaitTask(std::move(first));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cloudMessageCount() == 2; }, 20000));
    EXPECT_EQ(gateway.completionBodies().size(), 1);
    EXPECT_EQ(postRows().size(), 1);
}

// ---- Removing and publishing

TEST_F(RecipeCubitTest, DeletingWithoutPostOrWithAFailingDeletionOnlyDiscardsTheResult) {
    recipes->setStructure(photoRecipe());
    recipes->updateTopics({DiscoveryCategory::art});
    // No picture has been generated yet, so there is no post to remove. The call just resets the
    // result, and the chosen topics stay.
    awaitTask(recipes->deletePost());
    EXPECT_EQ(recipes->state().status, RecipeStatus::initial);
    EXPECT_EQ(recipes->state().topics, QList{DiscoveryCategory::art});

    answerWithPictures({LocalGateway::tinyPngDataUrl()});
    generate();
    ASSERT_TRUE(recipes->state().generatedPostId);
    // Set only after the run has created its post; the fault is tied to DELETE on the posts table,
    // so the row can still be read afterwards.
    backend.setFault(QStringLiteral("DELETE"), QStringLiteral("/rest/v1/community_posts"),
                     BackendFault{.status = 503});
    // A failed deletion does not stop the reset: the status returns to initial and the picture and
    // the post id are dropped, while the recipe stays. The error itself goes to the console only.
    awaitTask(recipes->deletePost());
    EXPECT_EQ(recipes->state().status, RecipeStatus::initial);
    EXPECT_FALSE(recipes->state().generatedImageUrl);
    EXPECT_FALSE(recipes->state().generatedPostId);
    EXPECT_TRUE(recipes->state().recipe);
    EXPECT_EQ(postRows().size(), 1) << "the failed deletion left the post";
    EXPECT_EQ(console.filter(QStringLiteral("Error deleting post: ")).size(), 1);
}

TEST_F(RecipeCubitTest, DeletingRemovesThePostOfThePicture) {
    recipes->setStructure(photoRecipe());
    answerWithPictures({LocalGateway::tinyPngDataUrl()});
    generate();
    ASSERT_EQ(postRows().size(), 1);
    awaitTask(recipes->deletePost());
    EXPECT_TRUE(postRows().isEmpty());
    EXPECT_FALSE(recipes->state().generatedPostId);
}

TEST_F(RecipeCubitTest, PublishingMakesThePostPublicWithLaterTopicsForOtherUsers) {
    recipes->setStructure(photoRecipe());
    answerWithPictures({LocalGateway::tinyPngDataUrl()});
    generate();
    ASSERT_TRUE(recipes->state().generatedPostId);
    const QString postId = *recipes->state().generatedPostId;
    // These replace the empty choice the private post was created with, so publishing has to write
    // topics and hashtags as well as the privacy level.
    recipes->updateTopics({DiscoveryCategory::anime});
    recipes->updateHashtags({QStringLiteral("late"), QStringLiteral("tags")});

    EXPECT_TRUE(awaitTask(recipes->publishPost()));
    EXPECT_EQ(recipes->state().publishStatus, RecipePublishStatus::success);
    const std::optional<ToastWatch::Shown> toast = toasts.current();
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->type, MessageType::success);
    EXPECT_EQ(toast->message, QStringLiteral("Post published successfully"));
    ASSERT_EQ(postRows().size(), 1);

    // The post is read back by a second user with a client and a session of his own, which shows
    // that the change reached other users and not just the author's state.
    BackendClient ben{BackendConfig{backend.baseUrl(), backend.anonKey()}};
    ASSERT_TRUE(signInWithCode(backend, ben, QString::fromLatin1(LocalBackend::kBenId)).isOk());
    // The repository is given the client's address, so the client is declared first and outlives
    // it.
    SupabaseCommunityRepository benRepository(&ben);
    const CommunityPost read = awaitTask(benRepository.getCommunityPost(postId));
    EXPECT_EQ(read.privacyLevel, QStringLiteral("world"));
    EXPECT_EQ(read.published, true);
    EXPECT_EQ(read.topics, QStringList{QStringLiteral("Anime")});
    EXPECT_EQ(read.hashtags, (QStringList{QStringLiteral("late"), QStringLiteral("tags")}));
    EXPECT_EQ(read.image, recipes->state().generatedImageUrl);
}

TEST_F(RecipeCubitTest, APostDeletedMeanwhileIsPublishedAnewForTheWorld) {
    recipes->setStructure(photoRecipe());
    answerWithPictures({LocalGateway::tinyPngDataUrl()});
    generate();
    // Removes the row behind the cubit's back: the state still holds the id of the deleted post.
    // Publishing tries that id first, logs the failure and then creates a new post.
    backend.executeSql(QStringLiteral("delete from public.community_posts"));
    // Moves the clock so that a second upload of the ingredient gets a name the first run could
    // not have used; finding that name later proves the new upload.
    clock.advance(std::chrono::milliseconds(5));

    EXPECT_TRUE(awaitTask(recipes->publishPost()));
    EXPECT_EQ(console.filter(QStringLiteral("Failed to publish existing post: ")).size(), 1);
    const QJsonArray posts = postRows();
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0][u"privacyLevel"].toString(), QStringLiteral("world"));
    EXPECT_TRUE(posts[0][u"published"].toBool());
    EXPECT_EQ(posts[0][u"image"].toString(), recipes->state().generatedImageUrl);
    // publishPost() takes no model, so the id has to come from what the generation left in the
    // state.
    EXPECT_EQ(posts[0][u"modelId"].toString(), QStringLiteral("google/gemini-2.5-flash-image"));
    const QString ms = QString::number(clock.now().microsecondsSinceEpoch() / 1000);
    EXPECT_TRUE(storedObjects().contains(QString::fromLatin1(LocalBackend::kAdaId) +
                                         QStringLiteral("/ingredient_p_") + ms + QStringLiteral(".png")))
        << "the ingredient pictures are uploaded again";
}

TEST_F(RecipeCubitTest, AFailedCreationSaysSoInPlainWordsAndASecondPublicationWhileOneRunsIsIgnored) {
    recipes->setStructure(photoRecipe());
    answerWithPictures({QStringLiteral("https://pictures.test/result.png")});
    generate();
    EXPECT_FALSE(awaitTask(recipes->publishPost())) << "a link answer stores no template";
    EXPECT_EQ(recipes->state().errorMessage, QStringLiteral("An error occurred"));

    clock.advance(std::chrono::milliseconds(1));
    answerWithPictures({LocalGateway::tinyPngDataUrl()});
    generate();
    // With its row gone the post cannot just be updated, so publishing has to create a new one.
    // That sends the POST for which the next fault is set.
    backend.executeSql(QStringLiteral("delete from public.community_posts"));
    backend.setFault(QStringLiteral("POST"), QStringLiteral("/rest/v1/community_posts"),
                     BackendFault{.status = 500});
    // Left unawaited on purpose: the first publication has started and is still waiting for the
    // backend when the second is called. Awaiting it here would turn the second call into a
    // separate attempt, which would also return false, but for another reason.
    QCoro::Task<bool> first = recipes->publishPost();
    EXPECT_FALSE(awaitTask(recipes->publishPost())) << "ignored while the first runs";
    EXPECT_FALSE(awaitTask(std::move(first)));
    EXPECT_EQ(recipes->state().publishStatus, RecipePublishStatus::failure);
    // Checked after both calls have ended: the message is that of the first publication, as the
    // ignored one leaves no text of its own.
    EXPECT_EQ(recipes->state().errorMessage, QStringLiteral("Failed to publish post"))
        << "the backend's words are for the log";
    EXPECT_TRUE(postRows().isEmpty());
}

}  // namespace
