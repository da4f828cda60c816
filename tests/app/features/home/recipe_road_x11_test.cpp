// The recipe flow's whole road through the real App on the X server, signed in against the local backend
// and gateway: the Imagine state's recipe button opens the sentence, which is typed through XTest with a
// photo chip and a text chip put in by the type buttons; "Try your recipe" leads to the blanks, which take
// a picture through the file dialog's hook and a typed value; Generate waits on the steaming cup until the
// gateway's picture comes; then the result bar shares the picture through the share sheet, asks before
// deleting its post and deletes it, and after a second run publishes the recipe, which closes the flow.

#include "app/features/home/home_road_fixture.h"

#include "core/services/file_picker.h"
#include "core/state/cubit_scope.h"
#include "data/local/model_selection_storage_service.h"
#include "data/services/inline_image_encoder.h"
#include "features/community/ui/widgets/post_item.h"
#include "features/home/chat/chat_picture.h"
#include "features/home/cubit/home_cubit.h"
#include "features/home/widgets/recipe/logic/recipe_cubit.h"
#include "features/home/widgets/recipe/widgets/coffee_loading_widget.h"
#include "features/home/widgets/recipe/widgets/recipe_text_editing_controller.h"
#include "shared/widgets/custom_tab_bar.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/recipe_ingredient_widget.h"
#include "start/router/main_route_name.h"
#include "start/router/main_router.h"
#include "support/x11_keysyms.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTextEdit>

#include <algorithm>
#include <atomic>

namespace {

const QString kRecipeRoadImageModel = QStringLiteral("google/gemini-2.5-flash-image");

// A square of `color` with a lighter disc, so the picked photo and each answer differ.
QByteArray recipeRoadPng(QColor color) {
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(color);
    QPainter painter(&image);
    painter.setBrush(color.lighter(160));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRect(16, 16, 32, 32));
    painter.end();
    return encodePng(image);
}

class RecipeRoadTest : public HomeRoadFixture {
protected:
    void SetUp() override {
        HomeRoadFixture::SetUp();
        m_snapPrefix = QStringLiteral("recipe_road_");
        FilePicker::clearHistory();
        ASSERT_TRUE(m_pictures.isValid());
        m_gateway.setModels(
            {LocalGateway::model(QStringLiteral("openai/gpt-5-mini"), QStringLiteral("GPT-5 Mini")),
             LocalGateway::model(kRecipeRoadImageModel, QStringLiteral("Gemini 2.5 Flash Image"),
                                 {"text", "image"}, {"image", "text"})});
        m_gateway.setCompletionHandler([this](const QJsonObject&) {
            const int number = m_answered.fetch_add(1);
            m_answerGate.pass();
            const QColor colors[] = {Qt::darkMagenta, Qt::darkCyan};
            return ScriptedReply::json(LocalGateway::imageCompletion(
                QStringLiteral("Here it is"),
                {QStringLiteral("data:image/png;base64,") +
                 QString::fromLatin1(recipeRoadPng(colors[number % 2]).toBase64())},
                kRecipeRoadImageModel));
        });
    }
    void TearDown() override {
        HomeRoadFixture::TearDown();
        FilePicker::clearHistory();
    }

    /// Types `text` through XTest into the focused widget, as a person would, and waits until
    /// `shownText` ends with it.
    template <typename ShownText>
    void type(const QString& text, ShownText shownText) {
        for (const QChar letter : text) {
            m_typist.typeLetter(letter.toLatin1());
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownText().endsWith(text); }, kHomeRoadWaitMs))
            << shownText().toStdString();
    }

    /// Brings the window to the front so XTest's keys reach it, and focuses `target`.
    void focus(QWidget* target) {
        m_window.activateWindow();
        requestX11Activation(static_cast<std::uint32_t>(m_window.winId()));
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        target->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([target] { return target->hasFocus(); }));
    }

    /// Waits until a widget named `name` shows, and returns it; one on its way out may still be there.
    template <typename W = QWidget>
    W* awaitShown(const QString& name) {
        W* shown = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const QList<W*> named = m_window.findChildren<W*>(name);
                const auto visible = std::find_if(named.begin(), named.end(),
                                                  [](const W* widget) { return widget->isVisible(); });
                shown = visible == named.end() ? nullptr : *visible;
                return shown != nullptr;
            },
            kHomeRoadWaitMs))
            << name.toStdString() << " never showed";
        return shown;
    }

    /// The flow's state holder, once the flow is open.
    std::shared_ptr<RecipeCubit> recipes() {
        QWidget* view = find(QStringLiteral("recipeFlowView"));
        return view ? CubitScope::of<RecipeCubit>(view) : nullptr;
    }

    QJsonArray postRows() {
        return m_road.backend().selectRows(
            QStringLiteral("select id::text, published, image, \"userPrompt\" from public.community_posts "
                           "order by created_at"));
    }

    /// Waits for the generated picture in the preview with the result bar under it.
    void awaitThePicture(QWidget* fill) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                auto* picture = fill->findChild<QLabel*>(QStringLiteral("recipePreviewPicture"));
                return picture && !picture->pixmap().isNull() &&
                       find(QStringLiteral("recipeResultBar"))->isVisible();
            },
            kHomeRoadWaitMs))
            << "no picture after Generate";
        settleEvents();
    }

    /// Fills the photo slot at `index` of the flow's recipe through the picture menu and the file
    /// dialog's hook.
    void fillPhoto(RecipeCubit& holder, int index) {
        const QByteArray photo = recipeRoadPng(QColor(0xE0, 0x90, 0x40));
        const QString photoPath = m_pictures.filePath(QStringLiteral("cat.png"));
        {
            QFile file(photoPath);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(photo);
        }
        const QString id = holder.state().recipe->ingredients().at(index).id;
        clickWidget(awaitShown(QStringLiteral("recipeIngredient_") + id));
        QWidget* fromImages = awaitShown(QStringLiteral("optionSelectImages"));
        ASSERT_NE(fromImages, nullptr);
        FilePicker::setNextPaths({photoPath});
        clickWidget(fromImages);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !holder.state().recipe->ingredients().at(index).value.isNull(); }, kHomeRoadWaitMs));
        EXPECT_EQ(QImage::fromData(holder.state().recipe->ingredients().at(index).value.toByteArray()),
                  QImage::fromData(photo));
        settleEvents();
    }

    /// Fills the text slot at `index` through the value sheet, typed and sent with Return.
    void fillText(RecipeCubit& holder, int index, const QString& text) {
        // The sentence is made again for each new value, so the slot is looked up again.
        clickWidget(awaitShown(QStringLiteral("recipeIngredient_") +
                               holder.state().recipe->ingredients().at(index).id));
        auto* field = awaitShown<QLineEdit>(QStringLiteral("recipeValueField"));
        ASSERT_NE(field, nullptr);
        ASSERT_NO_FATAL_FAILURE(focus(field));
        ASSERT_NO_FATAL_FAILURE(type(text, [field] { return field->text(); }));
        m_typist.key(Keysym::kReturn, true);
        m_typist.key(Keysym::kReturn, false);
        m_typist.sync();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return holder.state().recipe->ingredients().at(index).value == text; }, kHomeRoadWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([this] { return find(QStringLiteral("recipeValueSheet")) == nullptr; },
                                    kHomeRoadWaitMs))
            << "the value sheet stays open";
        settleEvents();
    }

    QTemporaryDir m_pictures;
    std::atomic<int> m_answered{0};
};

TEST_F(RecipeRoadTest, WriteARecipeFillItGenerateThenShareDeleteAndPublish) {
    signIn();
    auto* tabs = find<CustomTabBar>(QStringLiteral("homeModeTabs"));
    ASSERT_NE(tabs, nullptr);
    clickWidget(tabs->tabButton(1));
    QWidget* recipeButton = awaitShown(QStringLiteral("makeRecipeButton"));
    ASSERT_NE(recipeButton, nullptr);
    EXPECT_EQ(recipeButton->accessibleName(), QStringLiteral("Make a Recipe"));
    EXPECT_TRUE(recipeButton->isEnabled());
    if (auto* scroll = find<QScrollArea>(QStringLiteral("emptyStateScroll"))) {
        scroll->ensureWidgetVisible(recipeButton);
    }
    clickWidget(recipeButton);

    // The sentence: words typed, the chips put in at the caret by the type buttons.
    ASSERT_TRUE(QTest::qWaitFor([this] { return location() == QStringLiteral("/recipe"); }, kHomeRoadWaitMs))
        << location().toStdString();
    ASSERT_NE(awaitShown(QStringLiteral("recipeStructureScreen")), nullptr);
    auto* editor = find<RecipeTextEditingController>(QStringLiteral("recipeTextEditor"));
    ASSERT_NE(editor, nullptr);
    ASSERT_NO_FATAL_FAILURE(focus(editor));
    const auto sentence = [editor] {
        return editor->toPlainText().replace(QChar(Recipe::kIngredientMark), u'#');
    };
    ASSERT_NO_FATAL_FAILURE(type(QStringLiteral("a photo of "), sentence));
    clickWidget(find(QStringLiteral("recipeTypeButton_image")));
    ASSERT_NO_FATAL_FAILURE(type(QStringLiteral(" wearing "), sentence));
    clickWidget(find(QStringLiteral("recipeTypeButton_text")));
    ASSERT_NO_FATAL_FAILURE(type(QStringLiteral(" at sea"), sentence));
    EXPECT_EQ(sentence(), QStringLiteral("a photo of # wearing # at sea"));
    const QList<Ingredient> slots = editor->ingredients();
    ASSERT_EQ(slots.size(), 2);
    EXPECT_EQ(slots[0].type, IngredientType::image);
    EXPECT_EQ(slots[1].type, IngredientType::text);
    snap(QStringLiteral("sentence"));

    clickWidget(find(QStringLiteral("recipeTryButton")));
    QWidget* fill = awaitShown(QStringLiteral("recipeFillScreen"));
    ASSERT_NE(fill, nullptr);
    const std::shared_ptr<RecipeCubit> holder = recipes();
    ASSERT_NE(holder, nullptr);
    ASSERT_TRUE(holder->state().recipe);
    EXPECT_EQ(holder->state().recipe->ingredients(), slots) << "the fill step holds the typed sentence";

    ASSERT_NO_FATAL_FAILURE(fillPhoto(*holder, 0));
    ASSERT_NO_FATAL_FAILURE(fillText(*holder, 1, QStringLiteral("a red hat")));
    snap(QStringLiteral("filled"));

    // Generate: the cup steams while the gateway holds its answer back.
    clickWidget(find(QStringLiteral("recipeGenerateButton")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_answered.load() == 1; }, kHomeRoadWaitMs));
    auto* cup = awaitShown<CoffeeLoadingWidget>(QStringLiteral("coffeeLoadingWidget"));
    ASSERT_NE(cup, nullptr);
    EXPECT_TRUE(find<ZunoButton>(QStringLiteral("recipeGenerateButton"))->options().enabled)
        << "Generate stays enabled while a run goes on";
    snap(QStringLiteral("cooking"));
    const QJsonObject request = m_gateway.completionBodies().first();
    EXPECT_EQ(request.value(u"model").toString(), kRecipeRoadImageModel);
    EXPECT_TRUE(QJsonDocument(request).toJson().contains("a red hat")) << "the typed value goes out";
    m_answerGate.open();
    ASSERT_NO_FATAL_FAILURE(awaitThePicture(fill));
    snap(QStringLiteral("picture"));
    const std::optional<QString> firstUrl = holder->state().generatedImageUrl;
    ASSERT_TRUE(firstUrl);
    ASSERT_TRUE(QTest::qWaitFor([this] { return postRows().size() == 1; }, kHomeRoadWaitMs));
    EXPECT_FALSE(postRows().first()[u"published"].toBool()) << "a generated recipe is not public yet";

    // Share: the sheet's Copy puts the recipe text with the picture's address on the clipboard.
    clickWidget(find(QStringLiteral("recipeShareButton")));
    QWidget* copy = awaitShown(QStringLiteral("shareTarget_copy"));
    ASSERT_NE(copy, nullptr);
    snap(QStringLiteral("share_sheet"));
    clickWidget(copy);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return QGuiApplication::clipboard()->text() ==
                   QStringLiteral("Check out this recipe I created with Halvora!\n") + *firstUrl;
        },
        kHomeRoadWaitMs))
        << QGuiApplication::clipboard()->text().toStdString();
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return find(QStringLiteral("shareSheet")) == nullptr; }, kHomeRoadWaitMs));

    // Delete asks first: Cancel keeps the picture, Delete takes the post away with the bar.
    clickWidget(find(QStringLiteral("recipeDeleteButton")));
    QWidget* dialog = awaitShown(QStringLiteral("recipeDeleteDialog"));
    ASSERT_NE(dialog, nullptr);
    snap(QStringLiteral("delete_dialog"));
    clickWidget(dialog->findChild<QWidget*>(QStringLiteral("cancelButton")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return find(QStringLiteral("recipeDeleteDialog")) == nullptr; },
                                kHomeRoadWaitMs));
    EXPECT_TRUE(find(QStringLiteral("recipeResultBar"))->isVisible());
    EXPECT_EQ(postRows().size(), 1);
    clickWidget(find(QStringLiteral("recipeDeleteButton")));
    dialog = awaitShown(QStringLiteral("recipeDeleteDialog"));
    ASSERT_NE(dialog, nullptr);
    clickWidget(dialog->findChild<QWidget*>(QStringLiteral("deleteButton")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !find(QStringLiteral("recipeResultBar"))->isVisible(); },
                                kHomeRoadWaitMs))
        << "the result bar stays after Delete";
    EXPECT_FALSE(holder->state().generatedImageUrl);
    ASSERT_TRUE(QTest::qWaitFor([this] { return postRows().isEmpty(); }, kHomeRoadWaitMs))
        << "the deleted post is still in the backend";

    // A second run, published: the post becomes public and the flow closes.
    clickWidget(find(QStringLiteral("recipeGenerateButton")));
    ASSERT_NO_FATAL_FAILURE(awaitThePicture(fill));
    ASSERT_TRUE(QTest::qWaitFor([this] { return postRows().size() == 1; }, kHomeRoadWaitMs));
    clickWidget(find(QStringLiteral("recipePublishButton")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return location() == QStringLiteral("/home"); }, kHomeRoadWaitMs))
        << location().toStdString();
    EXPECT_EQ(find(QStringLiteral("recipeFlowView")), nullptr);
    const QJsonArray posts = postRows();
    ASSERT_EQ(posts.size(), 1);
    EXPECT_TRUE(posts.first()[u"published"].toBool());
    EXPECT_TRUE(posts.first()[u"userPrompt"].toString().contains(u"wearing"))
        << posts.first()[u"userPrompt"].toString().toStdString();
    settleEvents();
    snap(QStringLiteral("published"));
    // Each text the chat shows has room for all its lines.
    for (const QTextEdit* view : m_window.findChildren<QTextEdit*>(QStringLiteral("messageText"))) {
        if (view->isVisible()) {
            EXPECT_LE(view->document()->size().height(), view->viewport()->height())
                << "a chat text is cut: " << view->toPlainText().toStdString();
        }
    }
}

// "Try recipe" on another user's published recipe in Discovery: the fill screen shows the chat's image
// model under Generate and Generate sends at once; the open chat keeps its mode, model and input, and the
// run is a chat of its own in the history, whose line fits its card and whose page shows the picture.
TEST_F(RecipeRoadTest, TryARecipeFromDiscoveryGenerateAndSeeThePictureInTheChat) {
    const QString postId = QStringLiteral("20000000-0000-4000-8000-000000000001");
    m_road.backend().executeSql(
        QStringLiteral(
            "insert into public.community_posts (id, user_id, highlight, image, \"privacyLevel\", published, "
            "mode, \"userPrompt\", \"modelId\", \"modelName\", ingredients) values ('%1', '%2', "
            "'Generated Recipe Image', 'http://127.0.0.1:9/recipe.png', 'world', true, 'mix', "
            "'a photo of %3 wearing %3 at sea', '%4', 'Gemini 2.5 Flash Image', "
            "'[{\"id\": \"photo1\", \"label\": \"photo\", \"type\": \"image\", \"value\": "
            "\"http://127.0.0.1:9/cat.png\", \"placeholder\": null}, {\"id\": \"hat1\", \"label\": "
            "\"hat\", \"type\": \"text\", \"value\": \"a blue cap\", \"placeholder\": null}]'::jsonb)")
            .arg(postId, QLatin1String(LocalBackend::kBenId), QString(QChar(Recipe::kIngredientMark)),
                 kRecipeRoadImageModel));
    signIn();
    const QString textModelBefore =
        serviceLocator().get<ModelSelectionStorageService>()->getSavedModelId(false).value_or(QString());
    const std::shared_ptr<HomeCubit> home = CubitScope::of<HomeCubit>(find(QStringLiteral("aiInput")));
    ASSERT_NE(home, nullptr);
    const HomeState chatBefore = home->state();
    app()->mainRouter().router().go(QStringLiteral("/discovery"));
    // The list may draw its entries anew while its pictures load, so the entry is looked up on every look.
    const auto entry = [&]() -> PostItem* {
        for (PostItem* item : m_window.findChildren<PostItem*>()) {
            if (item->post().id == postId && item->isVisible()) {
                return item;
            }
        }
        return nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return entry() != nullptr; }, kHomeRoadWaitMs))
        << "the recipe post is not in Discovery";
    pointerClick([&]() -> QWidget* {
        PostItem* shown = entry();
        return shown ? shown->tryRecipeButton() : nullptr;
    });

    QWidget* fill = awaitShown(QStringLiteral("recipeFillScreen"));
    ASSERT_NE(fill, nullptr);
    const std::shared_ptr<RecipeCubit> holder = recipes();
    ASSERT_NE(holder, nullptr);
    QWidget* modelBox = awaitShown(QStringLiteral("recipeModelBox"));
    ASSERT_NE(modelBox, nullptr) << "no model box under Generate";
    EXPECT_EQ(fill->findChild<ElidedLabel*>(QStringLiteral("recipeModelName"))->fullText(),
              QStringLiteral("Gemini 2.5 Flash Image"));
    ASSERT_NO_FATAL_FAILURE(fillPhoto(*holder, 0));
    snap(QStringLiteral("tried_filled"));

    m_answerGate.open();
    pointerClick(find(QStringLiteral("recipeGenerateButton")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_answered.load() == 1; }, kHomeRoadWaitMs))
        << "Generate sent no request";
    EXPECT_EQ(m_gateway.completionBodies().first().value(u"model").toString(), kRecipeRoadImageModel);
    ASSERT_NO_FATAL_FAILURE(awaitThePicture(fill));
    snap(QStringLiteral("tried_picture"));

    // Back in the chat: it is as the user left it, in its mode with its model, and the input does not hold
    // the recipe's sentence.
    app()->mainRouter().router().go(QStringLiteral("/home"));
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return m_road.isShown(QStringLiteral("aiInput")); }, kHomeRoadWaitMs));
    settleEvents();
    snap(QStringLiteral("tried_chat"));
    EXPECT_TRUE(bubbles().isEmpty()) << "the recipe's run went into the open chat";
    EXPECT_EQ(home->state().chatMode, chatBefore.chatMode);
    EXPECT_EQ(home->state().selectedModel, chatBefore.selectedModel);
    EXPECT_EQ(home->state().chatId, chatBefore.chatId);
    auto* prompt = find<QPlainTextEdit>(QStringLiteral("promptEdit"));
    ASSERT_NE(prompt, nullptr);
    const QString typed = prompt->toPlainText();
    EXPECT_FALSE(typed.contains(QChar(Recipe::kIngredientMark)) || typed.contains(u"wearing"))
        << typed.toStdString();
    EXPECT_EQ(
        serviceLocator().get<ModelSelectionStorageService>()->getSavedModelId(false).value_or(QString()),
        textModelBefore)
        << "the recipe's image model became the chat's text model";

    // The chat's line in the history, once the answer is stored: its preview has room for what it shows.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            return m_road.backend()
                       .selectRows(
                           QStringLiteral("select id from public.chat_messages where role = 'assistant'"))
                       .size() == 1;
        },
        kHomeRoadWaitMs));
    app()->mainRouter().router().goNamed(MainRouteName::chatHistory);
    QLabel* preview = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            preview = find<QLabel>(QStringLiteral("chatPreview"));
            return preview != nullptr && preview->isVisible() && preview->text().startsWith(u"Here is");
        },
        kHomeRoadWaitMs))
        << "no chat in the history";
    settleEvents();
    snap(QStringLiteral("tried_history"));
    EXPECT_LE(preview->heightForWidth(preview->width()), preview->height())
        << "the preview is cut: " << preview->text().toStdString();
    EXPECT_FALSE(preview->text().contains(u"http")) << preview->text().toStdString();

    // The chat's page, read from the backend, shows the picture the recipe made, not its address.
    pointerClick(find(QStringLiteral("chatHistoryListItem")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QList<ChatPicture*> pictures =
                m_window.findChildren<ChatPicture*>(QStringLiteral("recipePicture"));
            return std::ranges::any_of(pictures, [](const ChatPicture* picture) {
                return picture->isVisible() && !picture->image().isNull();
            });
        },
        kHomeRoadWaitMs))
        << "the history's page of the recipe shows no picture at " << location().toStdString();
    settleEvents();
    snap(QStringLiteral("tried_history_page"));
    for (const QTextEdit* view : m_window.findChildren<QTextEdit*>(QStringLiteral("messageText"))) {
        EXPECT_FALSE(view->isVisible() && view->toPlainText().contains(u"http"))
            << view->toPlainText().toStdString();
    }
}

}  // namespace
