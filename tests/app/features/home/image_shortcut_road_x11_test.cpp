// The image shortcuts' whole road through the real App on the X server: signed in against the local backend
// and gateway, Imagine opens, a shortcut takes two pictures through the file dialog's hook and a text typed
// through XTest, and its three variations come back from the gateway as pictures. "Add person to scene"
// goes through the scene batch, "Clothes swap" through its own.

#include "app/features/home/home_road_fixture.h"

#include "core/services/chat_history/chat_history_service.h"
#include "core/services/file_picker.h"
#include "data/services/inline_image_encoder.h"
#include "features/examples_image_shortcuts/add_person_to_scene/models/scene_generation_data.h"
#include "features/examples_image_shortcuts/add_person_to_scene/page/add_person_to_scene_page.h"
#include "features/examples_image_shortcuts/clothes_swap/page/clothes_swap_page.h"
#include "features/examples_image_shortcuts/widgets/generate_button.h"
#include "features/examples_image_shortcuts/widgets/image_picker_widget.h"
#include "features/examples_image_shortcuts/widgets/shortcut_choice.h"
#include "features/examples_image_shortcuts/widgets/shortcut_text_input.h"
#include "features/home/chat/chat_bubble.h"
#include "shared/widgets/custom_tab_bar.h"
#include "shared/widgets/zuno_text_field.h"

#include "support/png_bytes.h"
#include "support/x11_pointer.h"

#include <QFile>
#include <QJsonArray>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <atomic>

namespace {

// The image model on the gateway's list. Every completion request in both tests must name it, and
// the scripted answers carry it too.
const QString kShortcutRoadImageModel = QStringLiteral("google/gemini-2.5-flash-image");
// Typed key by key through toLatin1(), so it has to stay within Latin-1; it comes back inside
// quotes in every prompt the gateway receives.
const QString kShortcutRoadDescription = QStringLiteral("a sunny beach");

// A picture of `color` with a disc, so the two picked files and the three answers differ.
QByteArray shortcutRoadPng(QColor color, int size = 96) {
    // RGB32 has no alpha, so the picture is opaque throughout.
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(color);
    QPainter painter(&image);
    painter.setBrush(color.lighter(160));
    painter.setPen(Qt::NoPen);
    // A quarter of the size is left free on each side: at the default 96 the disc fills the 48 by
    // 48 square that starts at (24, 24).
    painter.drawEllipse(QRect(size / 4, size / 4, size / 2, size / 2));
    // The painter has to let go of the image before it is read for encoding.
    painter.end();
    return encodePng(image);
}

// Builds the form in which pictures travel in both directions: the gateway's scripted answers use
// it, and the tests build the expected request pictures from it.
QString shortcutRoadDataUrl(const QByteArray& png) {
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// Adds to the signed-in road a gateway whose picture answers wait at `m_answerGate`. While the
// gate is shut a test can look at the requests and the loading bubble at leisure;
// awaitVariations() then opens it, and TearDown() does so for a test that stopped earlier.
class ImageShortcutRoadTest : public HomeRoadFixture {
protected:
    void SetUp() override {
        HomeRoadFixture::SetUp();
        m_snapPrefix = QStringLiteral("shortcut_road_");
        // FilePicker is driven through static calls, so what it keeps would outlive this fixture;
        // it is cleared before and after each test.
        FilePicker::clearHistory();
        ASSERT_TRUE(m_pictures.isValid());
        // One model without extra modalities and one that lists images. The handler below ignores
        // the request body, so only the tests' own check on `model` shows which of the two the app
        // chose.
        m_gateway.setModels(
            {LocalGateway::model(QStringLiteral("openai/gpt-5-mini"), QStringLiteral("GPT-5 Mini")),
             LocalGateway::model(kShortcutRoadImageModel, QStringLiteral("Gemini 2.5 Flash Image"),
                                 {"text", "image"}, {"image", "text"})});
        // Numbers the request first and then waits at the gate, so the number follows arrival and
        // not release. Requests 0, 1 and 2 get a red, a dark green and a blue picture; a fourth
        // would be red again. The counter is atomic, so handlers that overlap still take different
        // numbers.
        m_gateway.setCompletionHandler([this](const QJsonObject&) {
            const int number = m_answered.fetch_add(1);
            m_answerGate.pass();
            const QColor colors[] = {Qt::red, Qt::darkGreen, Qt::blue};
            return ScriptedReply::json(LocalGateway::imageCompletion(
                QString(), {shortcutRoadDataUrl(shortcutRoadPng(colors[number % 3]))},
                kShortcutRoadImageModel));
        });
    }
    // The base opens the gate first, so requests still held when a test ends early are let through
    // before the rest is taken down.
    void TearDown() override {
        HomeRoadFixture::TearDown();
        FilePicker::clearHistory();
    }

    // Returns the full path inside the temporary directory. The file is closed when `file` goes
    // out of scope, so the bytes are on disk before the picker is pointed at them.
    QString writePicture(const QString& name, const QByteArray& png) {
        QFile file(m_pictures.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png);
        return file.fileName();
    }

    // Follows the same rule as the fixture's bubbles(): a bubble counts when neither it nor a
    // parent below the window is hidden. Callers rely on the order, with the request first and the
    // answer last.
    QList<ChatBubble*> shownBubbles() {
        QList<ChatBubble*> shown;
        for (ChatBubble* bubble : m_window.findChildren<ChatBubble*>(QStringLiteral("chatBubble"))) {
            if (bubble->isVisibleTo(&m_window)) {
                shown.append(bubble);
            }
        }
        return shown;
    }

    // Chooses `path` in `picker` without a real dialog. The path has to be set before the click,
    // because the click is what asks for a file. It returns only once the picture has loaded, so
    // that the next step finds the picker filled.
    void pick(ImagePickerWidget* picker, const QString& path) {
        FilePicker::setNextPaths({path});
        clickWidget(picker->chooseButton());
        ASSERT_TRUE(
            QTest::qWaitFor([picker] { return !picker->isLoading() && picker->content(); }, kHomeRoadWaitMs));
    }

    /// Goes to Imagine and taps the shortcut card `card`; the sheet `Page` named `page` then shows.
    template <typename Page>
    Page* openShortcut(const QString& card, const QString& page) {
        // This helper returns a value, and GoogleTest's ASSERT macros work only in void functions,
        // hence EXPECT here; the callers assert on the returned sheet.
        auto* tabs = find<CustomTabBar>(QStringLiteral("homeModeTabs"));
        EXPECT_NE(tabs, nullptr);
        clickWidget(tabs->tabButton(1));
        // The shortcut card is looked up only after Imagine's empty state exists.
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return find(QStringLiteral("emptyImagineChatState")) != nullptr; }, kHomeRoadWaitMs));
        QWidget* shortcut = find(card);
        EXPECT_NE(shortcut, nullptr);
        // The card may lie below the visible part of the empty state; scrolling first also puts it
        // into the screenshot.
        find<QScrollArea>(QStringLiteral("emptyStateScroll"))->ensureWidgetVisible(shortcut);
        settleEvents();
        snap(QStringLiteral("imagine"));
        clickWidget(shortcut, shortcut->rect().center());
        Page* sheet = nullptr;
        // The lookup assigns `sheet` on each try, so after a timeout it is still null and that is
        // what the caller gets.
        EXPECT_TRUE(QTest::qWaitFor([&] { return (sheet = find<Page>(page)) != nullptr; }, kHomeRoadWaitMs))
            << page.toStdString() << " never opened";
        settleEvents();
        return sheet;
    }

    /// Types `text` into `input` through XTest, as a person would.
    void typeInto(ShortcutTextInput* input, QScrollArea* scroll, const QString& text) {
        // XTest keys go to whichever window holds the X server's focus, not to a chosen widget.
        // The window must therefore be active, and the editor focused within it, before the first
        // letter is sent.
        m_window.activateWindow();
        requestX11Activation(static_cast<std::uint32_t>(m_window.winId()));
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        QWidget* editor = input->field()->editor();
        scroll->ensureWidgetVisible(editor);
        editor->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([editor] { return editor->hasFocus(); }));
        // toLatin1() turns a character outside Latin-1 into 0, so `text` must not contain any.
        for (const QChar letter : text) {
            m_typist.typeLetter(letter.toLatin1());
        }
        // The keys come back through the X server as events, some time after typeLetter() returns;
        // the field is complete only when it equals the whole text.
        ASSERT_TRUE(
            QTest::qWaitFor([input, text] { return input->field()->text() == text; }, kHomeRoadWaitMs))
            << input->field()->text().toStdString();
    }

    /// Waits for the answer to every request and for the message that shows their pictures.
    UnifiedChatMessageModel awaitVariations() {
        // Up to here the answers were held. Whatever a test wants to see of the loading state it
        // must check before this call.
        m_answerGate.open();
        EXPECT_TRUE(QTest::qWaitFor(
            [this] {
                // Two bubbles are the request and its answer. The count is already two while
                // loading, so it is the cleared `isLoading` that marks the end. The bubbles are
                // looked up afresh on each try, as they may be replaced meanwhile.
                const QList<ChatBubble*> shown = shownBubbles();
                return shown.size() == 2 && !shown.last()->message().isLoading;
            },
            kHomeRoadWaitMs));
        return shownBubbles().last()->message();
    }

    // Holds the files to be picked; the directory is removed together with the fixture.
    QTemporaryDir m_pictures;
    // Completion requests taken so far; it chooses the colour of the next answer.
    std::atomic<int> m_answered{0};
};

// Runs the scene shortcut from the card to the stored history. The checks between the click on
// generate and awaitVariations() depend on the gate being shut: the loading message and its text
// would otherwise be gone at an unpredictable moment.
TEST_F(ImageShortcutRoadTest, AddAPersonToASceneAndSeeTheVariations) {
    signIn();
    // Colour and size both differ from the scene's, so the two encoded pictures cannot be equal
    // and the checks on their order below mean something.
    const QByteArray personPng = shortcutRoadPng(QColor(0xF0, 0xA0, 0x60), 120);
    const QByteArray scenePng = shortcutRoadPng(QColor(0x30, 0x60, 0xC0), 140);
    const QString personPath = writePicture(QStringLiteral("person.png"), personPng);
    const QString scenePath = writePicture(QStringLiteral("scene.png"), scenePng);

    auto* page = openShortcut<AddPersonToScenePage>(QStringLiteral("addPersonToSceneCard"),
                                                    QStringLiteral("addPersonToScenePage"));
    ASSERT_NE(page, nullptr);
    snap(QStringLiteral("sheet"));

    pick(page->personPicker(), personPath);
    pick(page->scenePicker(), scenePath);
    settleEvents();
    snap(QStringLiteral("pictures_picked"));

    typeInto(page->descriptionInput(), page->scrollArea(), kShortcutRoadDescription);
    page->scrollArea()->ensureWidgetVisible(page->generateButton());
    settleEvents();
    snap(QStringLiteral("typed"));

    clickWidget(page->generateButton());
    // The sheet is looked up by type instead of through `page`, which must not be used once the
    // sheet has gone.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_window.findChild<AddPersonToScenePage*>() == nullptr; },
                                kHomeRoadWaitMs))
        << "the sheet stays open";
    // No answer has been released yet, so three bodies here also show that the variations are
    // requested together and not one after another.
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return m_gateway.completionBodies().size() == 3; }, kHomeRoadWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([this] { return shownBubbles().size() == 2; }, kHomeRoadWaitMs));
    settleEvents();
    snap(QStringLiteral("generating"));
    const UnifiedChatMessageModel request = shownBubbles().first()->message();
    EXPECT_EQ(request.senderName, QStringLiteral("Scene Generation Request"));
    // The request bubble lists all three prompts, each under its own heading line.
    for (const char* heading : {"Variation 1:\n", "Variation 2:\n", "Variation 3:\n"}) {
        EXPECT_TRUE(request.content.contains(QLatin1String(heading))) << heading;
    }
    const UnifiedChatMessageModel loading = shownBubbles().last()->message();
    EXPECT_TRUE(loading.isLoading);
    EXPECT_EQ(loading.content, QStringLiteral("Generating 3 scene variations..."));

    // With the typed text this reads: Using the provided images: The scene should reflect: "a
    // sunny beach". The space at its end separates it from the template that follows.
    const QString quoted = QStringLiteral("Using the provided images: The scene should reflect: \"") +
                           kShortcutRoadDescription + QStringLiteral("\". ");
    // Each body has to pass the same checks, so the order in which the three requests arrive does
    // not matter.
    for (const QJsonObject& body : m_gateway.completionBodies()) {
        EXPECT_EQ(body.value(u"model").toString(), kShortcutRoadImageModel);
        EXPECT_TRUE(body.value(u"modalities").toArray().contains(QStringLiteral("image")));
        const QJsonArray parts =
            body.value(u"messages").toArray().first().toObject().value(u"content").toArray();
        // One text part and two pictures, in the order prompt, person, scene.
        ASSERT_EQ(parts.size(), 3);
        const QString prompt = parts.at(0).toObject().value(u"text").toString();
        EXPECT_TRUE(prompt.startsWith(quoted)) << prompt.left(120).toStdString();
        const auto& templates = SceneGenerationData::promptTemplates();
        // What follows the quoted description must be one of the templates to the letter; a prompt
        // with anything added or cut matches none.
        EXPECT_TRUE(std::any_of(templates.begin(), templates.end(),
                                [&](const QString& one) { return prompt == quoted + one; }));
        // The engine sends each picked file's data URL as it makes every inline picture ready to travel.
        EXPECT_EQ(parts.at(1).toObject().value(u"image_url").toObject().value(u"url").toString(),
                  InlineImageEncoder::encode(shortcutRoadDataUrl(personPng)))
            << "the person comes first";
        EXPECT_EQ(parts.at(2).toObject().value(u"image_url").toObject().value(u"url").toString(),
                  InlineImageEncoder::encode(shortcutRoadDataUrl(scenePng)));
    }

    const UnifiedChatMessageModel answer = awaitVariations();
    EXPECT_EQ(answer.content, QStringLiteral("Successfully generated 3 scene variation(s)"));
    EXPECT_FALSE(answer.hasError);
    // Has to be fatal, since the next line reads through the optional.
    ASSERT_TRUE(answer.generatedImages.has_value());
    EXPECT_EQ(answer.generatedImages->size(), 3);
    settleEvents(10);
    snap(QStringLiteral("variations"));

    // "+" starts a new chat; the request and its pictures stay in the history on this computer. The
    // header scrolls with the chat and the list keeps to its end while the pictures come in, so the
    // button is pressed straight rather than where the pointer last found it.
    clickWidget(find(QStringLiteral("clearChatHeaderButton")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return bubbles().isEmpty(); }, kHomeRoadWaitMs));
    // Read from the history service and not from the window, which is empty by now.
    const QList<ChatHistory> kept =
        awaitTask(serviceLocator().get<ChatHistoryService>()->getAllChatHistories());
    ASSERT_EQ(kept.size(), 1);
    ASSERT_EQ(kept.first().messages.size(), 2);
    // Compares the stored pictures with those the bubble showed, so a history that kept only the
    // text would fail here.
    EXPECT_EQ(kept.first().messages.last().generatedImages, answer.generatedImages);
}

// Takes the same road through the clothes swap, with a pose and an aspect ratio as further input.
// Here the end of each prompt is fixed and the beginnings must differ, so the prompts are checked
// from both sides.
TEST_F(ImageShortcutRoadTest, DressACharacterInAGarmentAndSeeTheVariations) {
    signIn();
    const QByteArray characterPng = shortcutRoadPng(QColor(0xE0, 0xC0, 0xA0), 120);
    const QByteArray garmentPng = shortcutRoadPng(QColor(0xA0, 0x20, 0x40), 140);
    const QString characterPath = writePicture(QStringLiteral("character.png"), characterPng);
    const QString garmentPath = writePicture(QStringLiteral("jacket.png"), garmentPng);
    const QString pose = QStringLiteral("arms crossed");

    auto* page =
        openShortcut<ClothesSwapPage>(QStringLiteral("clothesSwapCard"), QStringLiteral("clothesSwapPage"));
    ASSERT_NE(page, nullptr);
    snap(QStringLiteral("clothes_sheet"));
    pick(page->characterPicker(), characterPath);
    pick(page->clothesPicker(), garmentPath);
    typeInto(page->poseInput(), page->scrollArea(), pose);
    // The chip is taken by position; the label check stops the test if the chips are reordered,
    // before a wrong ratio could confuse the prompt check.
    ShortcutChoice* square = page->aspectRatioChips().at(3);
    ASSERT_EQ(square->label(), QStringLiteral("1:1 (square)"));
    page->scrollArea()->ensureWidgetVisible(page->generateButton());
    settleEvents();
    clickWidget(square);
    // The selection must have registered before generate is clicked, as the expected prompt ending
    // names this ratio.
    ASSERT_TRUE(QTest::qWaitFor([square] { return square->isSelected(); }, kHomeRoadWaitMs));
    snap(QStringLiteral("clothes_ready"));

    clickWidget(page->generateButton());
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_window.findChild<ClothesSwapPage*>() == nullptr; },
                                kHomeRoadWaitMs))
        << "the sheet stays open";
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return m_gateway.completionBodies().size() == 3; }, kHomeRoadWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([this] { return shownBubbles().size() == 2; }, kHomeRoadWaitMs));
    settleEvents();
    snap(QStringLiteral("clothes_generating"));
    EXPECT_EQ(shownBubbles().first()->message().senderName, QStringLiteral("Clothes Swap Request"));
    EXPECT_EQ(shownBubbles().last()->message().content,
              QStringLiteral("Generating 3 clothes swap variations..."));

    // The typed pose and the chosen chip both end up here: "arms crossed" inside the quotes, and
    // the chip "1:1 (square)" as plain "1:1".
    const QString ending =
        QStringLiteral(" Additionally, adjust the character's pose and expression to: \"") + pose +
        QStringLiteral("\". Output as a 1:1 composition.");
    QStringList openings;
    for (const QJsonObject& body : m_gateway.completionBodies()) {
        EXPECT_EQ(body.value(u"model").toString(), kShortcutRoadImageModel);
        const QJsonArray parts =
            body.value(u"messages").toArray().first().toObject().value(u"content").toArray();
        ASSERT_EQ(parts.size(), 3);
        const QString prompt = parts.at(0).toObject().value(u"text").toString();
        EXPECT_TRUE(prompt.endsWith(ending)) << prompt.right(160).toStdString();
        // The first 40 characters stand for the whole prompt: the shared ending cannot tell the
        // variations apart, so their openings have to.
        openings.append(prompt.left(40));
        EXPECT_EQ(parts.at(1).toObject().value(u"image_url").toObject().value(u"url").toString(),
                  InlineImageEncoder::encode(shortcutRoadDataUrl(characterPng)))
            << "the character comes first";
        EXPECT_EQ(parts.at(2).toObject().value(u"image_url").toObject().value(u"url").toString(),
                  InlineImageEncoder::encode(shortcutRoadDataUrl(garmentPng)));
    }
    openings.sort();
    // removeDuplicates() returns how many entries it dropped: 0 for three different openings, 1 if
    // two were alike.
    EXPECT_EQ(openings.removeDuplicates(), 0) << "three different prompts";

    // Only now are the three held answers released; the loading text above was read before that.
    const UnifiedChatMessageModel answer = awaitVariations();
    EXPECT_EQ(answer.content, QStringLiteral("Successfully generated 3 clothes swap variation(s)"));
    EXPECT_FALSE(answer.hasError);
    ASSERT_TRUE(answer.generatedImages.has_value());
    EXPECT_EQ(answer.generatedImages->size(), 3);
    settleEvents(10);
    snap(QStringLiteral("clothes_variations"));
}

}  // namespace
