/*
 * Tests a chat bubble from the message it is given to what the user sees and can do with it.
 * Tables of messages are bound to bubbles in a themed window, and the parts found by object name
 * are compared with the expected ones. Further tests cover decoding and caching of pictures, the
 * viewer opened from them, the action buttons with their storage and toasts, and the face shown
 * while an answer loads. The service locator and the app configuration are shared by the process,
 * so the fixtures that change them put them back. A window has to be shown before its heights are
 * compared, because that is when it is fitted to its bubbles.
 */
#include "features/home/chat/chat_bubble.h"

#include "core/di/service_locator.h"
#include "data/local/box_registrar.h"
#include "data/local/saved_messages_storage_service.h"
#include "features/home/chat/chat_bubble_action_buttons.h"
#include "features/home/chat/chat_picture.h"
#include "features/home/chat/chat_picture_cache.h"
#include "platform/boxstore/box_store.h"
#include "platform/config/app_config.h"
#include "platform/config/config_keys.h"
#include "shared/widgets/emoji_picture.h"
#include "shared/widgets/image_viewer_bottom_sheet.h"
#include "shared/widgets/markdown_view.h"
#include "shared/widgets/zuno_button.h"

#include "app/features/home/chat/chat_bubble_harness.h"
#include "support/local_http_server.h"

#include <QClipboard>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Bare Base64 without a data prefix. It is built during static initialisation, before main runs,
// which works because QImage needs no application object.
const QString kRedPng = pngBase64({30, 20}, Qt::red);

OpenRouterToolCallModel bubbleToolCall(const QString& name) {
    // The name doubles as the id, so two calls in one message need different names to stay
    // distinct.
    OpenRouterToolCallModel call;
    call.id = name;
    call.type = QStringLiteral("function");
    call.function.name = name;
    call.function.arguments = QStringLiteral("{}");
    return call;
}

AttachmentModel goneImage() {
    AttachmentModel attachment;
    attachment.id = QStringLiteral("gone");
    attachment.name = QStringLiteral("gone.png");
    attachment.mimeType = QStringLiteral("image/png");
    attachment.type = AttachmentType::image;
    // This flag is what the fall-through case depends on: the attachment is an image by type, yet
    // there is no picture to show for it.
    attachment.isAvailable = false;
    return attachment;
}

OpenRouterImageContentModel dataImagePart() {
    OpenRouterImageContentModel part;
    // Image parts carry a complete data address, while generated images in these tests come both
    // with and without the prefix.
    part.imageUrl.url = QStringLiteral("data:image/png;base64,") + kRedPng;
    return part;
}

UnifiedChatMessageModel assistant(const QString& content) {
    return UnifiedChatMessageModel::fromAssistant(content);
}

struct BubbleCase {
    const char* name;
    // A function rather than a finished message, so the message is created inside the running test
    // and not while the table is being registered.
    std::function<UnifiedChatMessageModel()> message;
    // Null means that no sender is expected; the test compares it as an empty string. The chip
    // below follows the same rule.
    const char* sender;
    const char* chip;
    // Object names of the expected parts from top to bottom, with a name repeated when the part
    // occurs more than once. The sender, chip, error mark and time are left out, since bodyParts
    // skips them.
    QStringList body;
    bool errorMark;
    bool actions;
};

class ChatBubbleKinds : public ::testing::TestWithParam<BubbleCase> {};

// Puts one message in a bubble and checks its frame, body, actions and time against the row.
// Optional parts are checked for absence as well as presence, so a part that turns up where it
// should not fails too.
TEST_P(ChatBubbleKinds, ShowWhatTheMessageHolds) {
    const BubbleCase& row = GetParam();
    BubbleHarness h;
    ChatBubble* bubble = h.add(row.message());
    h.show();
    const QLabel* sender = bubble->findChild<QLabel*>(QStringLiteral("senderName"));
    // Both sides fall back to an empty string, so an absent label matches a null expectation
    // without a branch.
    EXPECT_EQ(sender ? sender->text().toStdString() : std::string(), row.sender ? row.sender : "");
    const ZunoButton* chip = bubble->findChild<ZunoButton*>(QStringLiteral("modelChip"));
    EXPECT_EQ(chip ? chip->options().text.toStdString() : std::string(), row.chip ? row.chip : "");
    EXPECT_EQ(bodyParts(bubble), row.body);
    for (const QString& part : bodyParts(bubble)) {
        const QWidget* view = bubble->findChild<QWidget*>(part);
        // Finding a part is not enough, as one without height would be in the tree and still not
        // be seen.
        EXPECT_TRUE(view->isVisible() && view->height() > 0) << part.toStdString() << " is drawn";
    }
    EXPECT_EQ(bubble->findChild<QWidget*>(QStringLiteral("errorMark")) != nullptr, row.errorMark);
    EXPECT_EQ(bubble->findChild<ChatBubbleActionButtons*>() != nullptr, row.actions);
    // The face is tied to the loading flag itself, so the table needs no column for it.
    EXPECT_EQ(bubble->findChild<EmojiPicture*>(QStringLiteral("thinkingFace")) != nullptr,
              bubble->message().isLoading);
    // The expected time is worked out from the message's own timestamp in the local zone, so the
    // result does not depend on when or where the test runs.
    EXPECT_EQ(bubble->findChild<QLabel*>(QStringLiteral("messageTime"))->text(),
              bubble->message().timestamp.toDateTime().toLocalTime().toString(QStringLiteral("HH:mm")));
    // Holds because the window was fitted to the bubble's height for its width; a difference would
    // mean clipped content or spare room.
    EXPECT_EQ(bubble->height(), bubble->heightForWidth(bubble->width())) << "the window fits the bubble";
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ChatBubbleKinds,
    ::testing::Values(
        BubbleCase{"answer",
                   [] {
                       UnifiedChatMessageModel m = assistant(QStringLiteral("Hello **there**"));
                       m.modelUsed = QStringLiteral("openai/gpt-5-mini");
                       return m;
                   },
                   "Assistant",
                   "openai/gpt-5-mini",
                   {QStringLiteral("messageText")},
                   false,
                   true},
        BubbleCase{"loading_answer",
                   [] { return UnifiedChatMessageModel::fromAssistant(QString(), true); },
                   nullptr,
                   nullptr,
                   {},
                   false,
                   false},
        BubbleCase{"failed_answer",
                   [] {
                       // The flags are loading off and error on. The text stays readable in the
                       // body, the error mark joins it, and the action buttons are withheld.
                       return UnifiedChatMessageModel::fromAssistant(QStringLiteral("The gateway is down"),
                                                                     false, true, QStringLiteral("down"));
                   },
                   "Assistant",
                   nullptr,
                   {QStringLiteral("messageText")},
                   true,
                   false},
        BubbleCase{"user_message",
                   [] { return UnifiedChatMessageModel::fromUser(QStringLiteral("Hi")); },
                   nullptr,
                   nullptr,
                   {QStringLiteral("messageText")},
                   false,
                   true},
        BubbleCase{"user_with_model_shows_no_chip",
                   [] {
                       UnifiedChatMessageModel m = UnifiedChatMessageModel::fromUser(QStringLiteral("Hi"));
                       // A user message can carry a model too, but the chip is kept for the
                       // assistant's side.
                       m.modelUsed = QStringLiteral("openai/gpt-5-mini");
                       return m;
                   },
                   nullptr,
                   nullptr,
                   {QStringLiteral("messageText")},
                   false,
                   true},
        BubbleCase{"tool_call",
                   [] {
                       // The text is set to show that it does not appear: a tool call replaces it.
                       // Two calls still give a single line.
                       UnifiedChatMessageModel m = assistant(QStringLiteral("ignored"));
                       m.contentType = MessageContentType::toolCall;
                       m.toolCalls = QList{bubbleToolCall(QStringLiteral("get_weather")),
                                           bubbleToolCall(QStringLiteral("get_time"))};
                       return m;
                   },
                   "Assistant",
                   nullptr,
                   {QStringLiteral("toolCall")},
                   false,
                   true},
        BubbleCase{"tool_call_without_calls_falls_through",
                   [] {
                       UnifiedChatMessageModel m = assistant(QStringLiteral("No calls"));
                       // The type alone does not decide the body. With no calls to name, the
                       // bubble falls back to the text.
                       m.contentType = MessageContentType::toolCall;
                       return m;
                   },
                   "Assistant",
                   nullptr,
                   {QStringLiteral("messageText")},
                   false,
                   true},
        BubbleCase{"generated_images_without_text",
                   [] {
                       // Empty content adds no text part, so the body is just one picture per
                       // generated image.
                       UnifiedChatMessageModel m = assistant(QString());
                       m.generatedImages = QList{generatedImage(kRedPng), generatedImage(kRedPng)};
                       return m;
                   },
                   "Assistant",
                   nullptr,
                   {QStringLiteral("generatedImage"), QStringLiteral("generatedImage")},
                   false,
                   true},
        BubbleCase{"image_parts",
                   [] {
                       UnifiedChatMessageModel m =
                           UnifiedChatMessageModel::fromUser(QStringLiteral("ignored"));
                       // For an image message that has image parts, the pictures take the place of
                       // the text.
                       m.contentType = MessageContentType::image;
                       m.images = QList{dataImagePart()};
                       return m;
                   },
                   nullptr,
                   nullptr,
                   {QStringLiteral("imagePart")},
                   false,
                   true},
        BubbleCase{"image_with_unavailable_attachments_falls_through",
                   [] {
                       UnifiedChatMessageModel m =
                           UnifiedChatMessageModel::fromUser(QStringLiteral("Caption"));
                       // There are no image parts and the attachment is unavailable, so the image
                       // body has nothing to draw. The caption is shown in its place, followed by
                       // the attachment tiles.
                       m.contentType = MessageContentType::image;
                       m.attachments = {goneImage()};
                       m.hasAttachments = true;
                       return m;
                   },
                   nullptr,
                   nullptr,
                   {QStringLiteral("messageText"), QStringLiteral("attachmentTiles")},
                   false,
                   true},
        BubbleCase{"mixed_text_and_picture",
                   [] {
                       UnifiedChatMessageModel m = UnifiedChatMessageModel::fromUser(QStringLiteral("Look"));
                       // Unlike the plain image type, the mixed type keeps the text and puts the
                       // picture after it.
                       m.contentType = MessageContentType::mixed;
                       m.images = QList{dataImagePart()};
                       return m;
                   },
                   nullptr,
                   nullptr,
                   {QStringLiteral("messageText"), QStringLiteral("imagePart")},
                   false,
                   true},
        BubbleCase{"comparison",
                   [] {
                       UnifiedChatMessageModel m = UnifiedChatMessageModel::fromBattleMode(
                           QStringLiteral("c1"), QStringLiteral("a/1"), QStringLiteral("Alpha"),
                           QStringLiteral("b/2"), QStringLiteral("Beta"));
                       // Clearing the flag and filling both answers gives a finished comparison;
                       // it brings its own body and shows no sender.
                       m.isLoading = false;
                       m.battleResponseA = QStringLiteral("One");
                       m.battleResponseB = QStringLiteral("Two");
                       return m;
                   },
                   nullptr,
                   nullptr,
                   {QStringLiteral("battleModeContent")},
                   false,
                   true}),
    [](const ::testing::TestParamInfo<BubbleCase>& info) { return std::string(info.param.name); });

TEST(ChatBubbleTest, ToolCallNamesOnlyTheFirstCall) {
    BubbleHarness h;
    UnifiedChatMessageModel m = assistant(QString());
    m.contentType = MessageContentType::toolCall;
    m.toolCalls =
        QList{bubbleToolCall(QStringLiteral("get_weather")), bubbleToolCall(QStringLiteral("get_time"))};
    // The label can be found before the window is shown, because setMessage builds the parts
    // straight away.
    const QLabel* call = h.add(m)->findChild<QLabel*>(QStringLiteral("toolCall"));
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->text(), QStringLiteral("Tool call: get_weather"));
    EXPECT_TRUE(call->font().italic());
}

TEST(ChatBubbleTest, GeneratedPicturesDecodeFromBareBase64AndDataAddresses) {
    BubbleHarness h;
    UnifiedChatMessageModel m = assistant(QString());
    // Three forms of address in one message: bare Base64, a data address, and Base64 whose bytes
    // are not a picture.
    m.generatedImages =
        QList{generatedImage(pngBase64({40, 30}, Qt::green)),
              generatedImage(QStringLiteral("data:image/png;base64,") + pngBase64({600, 300}, Qt::blue)),
              generatedImage(QStringLiteral("bm90IGEgcGljdHVyZQ=="))};
    ChatBubble* bubble = h.add(m);
    h.show();
    // findChildren returns siblings in the order they were added, so the indexes below match the
    // order of the message's images.
    const QList<ChatPicture*> pictures = bubble->findChildren<ChatPicture*>(QStringLiteral("generatedImage"));
    ASSERT_EQ(pictures.size(), 3);
    EXPECT_EQ(pictures[0]->image().size(), QSize(40, 30));
    EXPECT_EQ(pictures[0]->image().pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(pictures[1]->image().size(), QSize(600, 300));
    // The width limit sets the scale: 600 by 300 is halved to 300 by 150. The first picture is
    // narrower than the limit.
    EXPECT_EQ(pictures[1]->sizeHint(), QSize(300, 150)) << "at most 300 wide, keeping its proportions";
    EXPECT_TRUE(pictures[2]->image().isNull());
    EXPECT_EQ(pictures[2]->errorText(), QStringLiteral("Error"));
    // A picture that fails to decode still takes a fixed area, which gives the error text room.
    EXPECT_EQ(pictures[2]->sizeHint(), QSize(200, 100));

    // A bubble bound again to the message shows the pictures decoded the first time.
    ChatBubble* again = h.add(m);
    // Two QImage objects have the same cache key when they share the same pixel data. A second
    // decoding of the same address would give equal pixels under a new key, so this shows the
    // earlier result was reused.
    EXPECT_EQ(again->findChildren<ChatPicture*>(QStringLiteral("generatedImage"))[1]->image().cacheKey(),
              pictures[1]->image().cacheKey());
}

// Covers the slower path for big addresses: the bubble first has no image, then receives it
// through the event loop and reports that its height changed.
TEST(ChatBubbleTest, ALargeGeneratedPictureArrivesLaterAndChangesTheHeight) {
    BubbleHarness h;
    QImage noise(1200, 900, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x) {
            // The pattern compresses badly, which keeps the PNG big; a flat colour of this size
            // would shrink to very little. At x = 10 and y = 20 the channels are 330 % 256 = 74,
            // 200 and 10 ^ 20 = 30.
            noise.setPixel(x, y, qRgb((x * 7 + y * 13) % 256, (x * y) % 256, (x ^ y) % 256));
        }
    }
    const QString address = pngBase64(noise);
    // A precondition of the test: a smaller address would not take the path that decodes in the
    // background.
    ASSERT_GT(address.size(), ChatPictureCache::kLargeAddress);
    UnifiedChatMessageModel m = assistant(QString());
    m.id = QStringLiteral("large-picture");
    m.generatedImages = QList{generatedImage(address)};
    ChatBubble* bubble = h.add(m);
    // The window is not shown here, so the bubble is asked what height it would need at a fixed
    // width instead of being measured.
    const int before = bubble->heightForWidth(700);
    ChatPicture* picture = bubble->findChild<ChatPicture*>(QStringLiteral("generatedImage"));
    ASSERT_TRUE(picture->image().isNull()) << "decoded off the UI thread";
    int changes = 0;
    // Connected before the event loop gets to run again, so the arrival of the picture cannot be
    // missed.
    QObject::connect(bubble, &ChatBubble::heightChanged, [&changes] { ++changes; });
    // Waiting runs the event loop, which lets the decoded image reach the widget; the limit is 20
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picture->image().isNull(); }, 20000));
    // One picture arriving is to be announced once, so that the owner of the bubble lays it out a
    // single time.
    EXPECT_EQ(changes, 1);
    // Scaled to the 300 pixel limit: 1200 shrinks to a quarter, and 900 becomes 225.
    EXPECT_EQ(picture->sizeHint(), QSize(300, 225));
    EXPECT_NE(bubble->heightForWidth(700), before);
}

TEST(ChatBubbleTest, TappingAGeneratedPictureOpensTheViewerOnIt) {
    BubbleHarness h;
    UnifiedChatMessageModel m = assistant(QString());
    // The pictures differ in width and colour, so their bytes differ and the viewer cannot pass
    // with the wrong one.
    const QList<QString> pictures{pngBase64({20, 20}, Qt::red), pngBase64({30, 20}, Qt::green),
                                  pngBase64({40, 20}, Qt::blue)};
    m.generatedImages = QList{generatedImage(pictures[0]),
                              generatedImage(QStringLiteral("data:image/png;base64,") + pictures[1]),
                              generatedImage(pictures[2])};
    ChatBubble* bubble = h.add(m);
    h.show();
    ChatPicture* second = bubble->findChildren<ChatPicture*>(QStringLiteral("generatedImage"))[1];
    // The viewer is expected to open from a tap inside the second picture and to appear under the
    // window's root, not under the bubble.
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(5, 5));
    KitHarness::settle();
    auto* viewer = h.kit.root->findChild<ImageViewerBottomSheet*>();
    ASSERT_NE(viewer, nullptr);
    // The index counts from zero while the counter text counts from one, so index 1 of 3 reads "2
    // / 3".
    EXPECT_EQ(viewer->options().index, 1);
    EXPECT_EQ(viewer->options().total, 3);
    EXPECT_EQ(ImageViewerBottomSheet::counterText(viewer->options().index, viewer->options().total),
              QStringLiteral("2 / 3"));
    // The tapped image was given as a data address, so its prefix must have been removed before
    // decoding. The expected bytes come from the bare Base64.
    EXPECT_EQ(viewer->options().imageData, QByteArray::fromBase64(pictures[1].toLatin1()))
        << "the decoded bytes";
    QTest::mouseClick(viewer->findChild<QWidget*>(QStringLiteral("imageViewerClose")), Qt::LeftButton);
    KitHarness::settle();
}

// Gives the action buttons a real box store in a temporary folder. The storage service is
// registered by the tests themselves, with or without its box, so both outcomes of a save can be
// produced.
class ChatBubbleActionsTest : public ::testing::Test {
protected:
    ChatBubbleActionsTest() {
        store.init(dir.filePath(QStringLiteral("boxes")));
        // The adapters are registered before a box is opened, so that the stored types are known
        // by the time openSavedMessages needs them.
        BoxRegistrar::registerAdapters(store);
    }
    // The locator outlives the test, so its registrations are dropped here. This runs before the
    // members are destroyed, while the store behind the registered box still exists.
    ~ChatBubbleActionsTest() override { serviceLocator().reset(); }

    void openSavedMessages() {
        const std::shared_ptr<Box> box =
            store.openBox(QStringLiteral("prod"), BoxCipher(QByteArray(32, '\x05')));
        // The lambda holds its own reference to the box, which keeps it open for as long as the
        // registration lasts.
        serviceLocator().registerLazySingleton<Box>([box] { return box; });
        // Lazy registration builds the service on first use, by which time the box is registered.
        serviceLocator().registerLazySingleton<SavedMessagesStorageService>(
            [] { return std::make_shared<SavedMessagesStorageService>(); });
    }

    void press(const char* button) {
        QWidget* target = bubble->findChild<QWidget*>(QString::fromLatin1(button));
        ASSERT_NE(target, nullptr) << button;
        QTest::mouseClick(target, Qt::LeftButton);
        // This handles what the click has queued, but a save may finish later, so tests that store
        // something wait for the result themselves.
        QCoreApplication::processEvents();
    }

    // The folder is declared before the store and so is removed after the store has been
    // destroyed.
    QTemporaryDir dir;
    BoxStore store;
    BubbleHarness h;
    ChatBubble* bubble = nullptr;
};

// Presses the four buttons in turn on one bubble. The toast list is compared as a whole after each
// press, so an earlier toast still standing beside the new one would fail the test.
TEST_F(ChatBubbleActionsTest, EachActionDoesItsWorkAndSaysSo) {
    openSavedMessages();
    UnifiedChatMessageModel m = assistant(QStringLiteral("Use **bold** words"));
    m.id = QStringLiteral("answer-7");
    bubble = h.add(m);
    h.show();

    press("copyAsMarkdownButton");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Use **bold** words"));
    EXPECT_EQ(h.toasts(), QStringList{QStringLiteral("MessageType.success: Message copied as markdown")});
    press("copyAsTextButton");
    // The text copy drops the Markdown marks, whereas the copy before it kept the source as
    // written.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Use bold words"));
    EXPECT_EQ(h.toasts(), QStringList{QStringLiteral("MessageType.success: Message copied as text")});

    press("saveMessageButton");
    // The save completes after the click returns, so the test waits until the storage lists a
    // message before reading it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !serviceLocator().get<SavedMessagesStorageService>()->getAll().isEmpty(); }));
    const SavedMessage saved = serviceLocator().get<SavedMessagesStorageService>()->getAll().first();
    EXPECT_EQ(saved.content, m.content);
    // The saved entry points back to the message it came from, which is why the message was given
    // a known id.
    EXPECT_EQ(saved.sourceMessageId, m.id);
    EXPECT_EQ(h.toasts(), QStringList{QStringLiteral("MessageType.success: Save message")});

    // This fixture registers nothing that could store a building block, so the press is expected
    // to end in the error toast.
    press("saveAsBuildingBlockButton");
    EXPECT_EQ(h.toasts(), QStringList{QStringLiteral("MessageType.error: Failed to save block")});
}

TEST_F(ChatBubbleActionsTest, ASaveWithoutItsStoreEndsInTheErrorToast) {
    // The service is registered without the box that openSavedMessages would supply, so the button
    // reaches the service and the save then fails.
    serviceLocator().registerLazySingleton<SavedMessagesStorageService>(
        [] { return std::make_shared<SavedMessagesStorageService>(); });
    bubble = h.add(assistant(QStringLiteral("Keep me")));
    h.show();
    press("saveMessageButton");
    // The failure is reported later than the click, so the wait is for the first toast to appear,
    // whatever it says; the next line checks its text.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !h.toasts().isEmpty(); }));
    EXPECT_EQ(h.toasts(), QStringList{QStringLiteral("MessageType.error: Failed to save message")});
}

TEST_F(ChatBubbleActionsTest, ButtonsTintWhileHoveredAndNameThemselves) {
    bubble = h.add(UnifiedChatMessageModel::fromUser(QStringLiteral("Mine")));
    h.show();
    // The buttons come back in the order they were added, so the tooltip list below also fixes
    // their order in the row.
    const QList<ChatBubbleActionButton*> buttons = bubble->findChildren<ChatBubbleActionButton*>();
    QStringList tooltips;
    for (const ChatBubbleActionButton* button : buttons) {
        tooltips.append(button->toolTip());
        EXPECT_EQ(button->size(), QSize(32, 32));
    }
    EXPECT_EQ(tooltips,
              (QStringList{QStringLiteral("Copy as markdown"), QStringLiteral("Copy as text"),
                           QStringLiteral("Save message"), QStringLiteral("Save as Building Block")}));
    ChatBubbleActionButton* first = buttons.first();
    // Serves as the reference for both directions: the button must look different while hovered
    // and exactly like this again afterwards.
    const QImage plain = first->grab().toImage();
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    // The events are sent straight to the button, so the result does not depend on where the real
    // pointer is. sendEvent returns after the event has been handled, and no waiting is needed.
    QCoreApplication::sendEvent(first, &enter);
    EXPECT_TRUE(first->isHovered());
    EXPECT_NE(first->grab().toImage(), plain) << "the hover tint shows";
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(first, &leave);
    EXPECT_FALSE(first->isHovered());
    EXPECT_EQ(first->grab().toImage(), plain);
    // The button's position is mapped into the bubble because its own x is relative to the row. If
    // the leftmost button lies past the middle, so does the rest of the row.
    EXPECT_GT(buttons.first()->mapTo(bubble, QPoint()).x(), bubble->width() / 2)
        << "the user's row sits right";
}

}  // namespace

namespace {

// Draws a diagonal blend, giving the screenshots a picture whose scaling and proportions can be
// judged by eye.
QString gradientPng(QSize size, QColor from, QColor to) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        const double t = double(y) / size.height();
        for (int x = 0; x < size.width(); ++x) {
            // The average of how far down and how far across the pixel lies. In a 160 by 120
            // picture, x = 80 and y = 60 give (0.5 + 0.5) / 2 = 0.5, so red going from 30 to 40 is
            // 35 there. The first pixel has exactly the start colour, and the last one stays just
            // short of the end colour.
            const double s = (t + double(x) / size.width()) / 2;
            image.setPixelColor(x, y,
                                QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * s),
                                                 float(from.greenF() + (to.greenF() - from.greenF()) * s),
                                                 float(from.blueF() + (to.blueF() - from.blueF()) * s)));
        }
    }
    return pngBase64(image);
}

// One answer that brings together the Markdown forms most likely to upset the layout: a heading, a
// code block, a table, a nested list, a link, and HTML that is to remain plain text.
const char kAnswerMarkdown[] =
    "## Sorting in C++\n\nUse `std::sort` with a comparator:\n\n```cpp\nstd::vector<int> v{3, 1, 2};\n"
    "std::sort(v.begin(), v.end());\n```\n\n| Container | Sorted? | Lookup |\n|---|---|---|\n"
    "| `std::vector` | no | O(n) |\n| `std::set` | yes | O(log n) |\n\n- Stable: `std::stable_sort`\n"
    "- Partial: `std::partial_sort`\n  1. nested step\n\nSee [the reference](https://en.cppreference.com) "
    "and <b>raw html stays text</b>.";

// A named list of messages drawn in one window. As in the table above, the messages are built by a
// function when the test runs.
struct SceneCase {
    const char* name;
    std::function<QList<UnifiedChatMessageModel>()> messages;
};

// The parameter pairs a scene with a window width; three scenes at two widths make six tests.
class ChatBubbleScreens : public ::testing::TestWithParam<std::tuple<SceneCase, int>> {};

TEST_P(ChatBubbleScreens, DrawEveryPartWhole) {
    const auto& [scene, width] = GetParam();
    BubbleHarness h(width);
    for (const UnifiedChatMessageModel& message : scene.messages()) {
        h.add(message);
    }
    // Shown after the last bubble is added, because show fits the window to the bubbles it holds
    // at that moment.
    h.show();
    for (const ChatBubble* bubble : h.bubbles) {
        EXPECT_EQ(bubble->height(), bubble->heightForWidth(bubble->width()));
        EXPECT_LE(bubble->findChild<ChatBubbleCard*>()->geometry().right(), bubble->width())
            << "the card fits";
        for (const MarkdownView* text : bubble->findChildren<MarkdownView*>()) {
            // At least as tall as needed rather than exactly, as spare room under a text does no
            // harm while missing room would cut lines off.
            EXPECT_GE(text->height(), text->heightForWidth(text->width())) << "no text is cut";
        }
        for (const ZunoButton* button : bubble->findChildren<ZunoButton*>()) {
            EXPECT_TRUE(captionFits(*button)) << button->options().text.toStdString();
        }
    }
    // The scene and width go into the picture's name, as in chat_bubble_states_480, so the runs do
    // not overwrite one another.
    h.kit.snap(QStringLiteral("chat_bubble_") + QString::fromLatin1(scene.name) + QStringLiteral("_") +
               QString::number(width));
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, ChatBubbleScreens,
    ::testing::Combine(
        ::testing::Values(
            SceneCase{"conversation",
                      [] {
                          UnifiedChatMessageModel answer = assistant(QString::fromUtf8(kAnswerMarkdown));
                          answer.modelUsed = QStringLiteral("anthropic/claude-sonnet-4");
                          return QList{UnifiedChatMessageModel::fromUser(
                                           QStringLiteral("How do I sort a **vector**? Show a table too.")),
                                       answer};
                      }},
            SceneCase{"states",
                      [] {
                          // This scene sets a tool call, a failed answer and a loading answer next
                          // to an ordinary question, so the special looks can be compared in one
                          // picture.
                          UnifiedChatMessageModel call = assistant(QString());
                          call.contentType = MessageContentType::toolCall;
                          call.toolCalls = QList{bubbleToolCall(QStringLiteral("search_web"))};
                          return QList{
                              UnifiedChatMessageModel::fromUser(QStringLiteral("What's the weather?")), call,
                              UnifiedChatMessageModel::fromAssistant(
                                  QStringLiteral("Error: the gateway did not answer in time."), false, true,
                                  QStringLiteral("timeout")),
                              UnifiedChatMessageModel::fromAssistant(QString(), true)};
                      }},
            SceneCase{
                "pictures",
                [] {
                    UnifiedChatMessageModel asked =
                        UnifiedChatMessageModel::fromUser(QStringLiteral("Make this warmer"));
                    // The mixed type is needed for the question to show both its text and the
                    // picture.
                    asked.contentType = MessageContentType::mixed;
                    OpenRouterImageContentModel part;
                    part.imageUrl.url = QStringLiteral("data:image/png;base64,") +
                                        gradientPng({160, 120}, QColor(30, 60, 200), QColor(40, 200, 220));
                    asked.images = QList{part};
                    UnifiedChatMessageModel made = assistant(QStringLiteral("Here are two variations:"));
                    made.modelUsed = QStringLiteral("google/gemini-2.5-flash-image");
                    // A wide picture, a tall one and an address that holds no picture, so the
                    // scene shows both orientations and the error area together.
                    made.generatedImages = QList{
                        generatedImage(gradientPng({640, 480}, QColor(250, 120, 40), QColor(250, 220, 90))),
                        generatedImage(QStringLiteral("data:image/png;base64,") +
                                       gradientPng({480, 640}, QColor(200, 40, 90), QColor(250, 160, 60))),
                        generatedImage(QStringLiteral("broken"))};
                    return QList{asked, made};
                }}),
        ::testing::Values(800, 480)),
    [](const ::testing::TestParamInfo<std::tuple<SceneCase, int>>& info) {
        // Joins both halves of the parameter, giving names such as pictures_800 that stay unique
        // across the combinations.
        return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param));
    });

}  // namespace

namespace {

// The face's picture is loaded once a process, so each case runs in a process of its own.
class ThinkingFacePicture : public ::testing::Test {
protected:
    // The configuration is shared by the process, so the one in force before the test is put back.
    ~ThinkingFacePicture() override { AppConfig::setCurrent(m_previous); }

    void configure(const QString& address) {
        // Starts empty instead of copying the machine's environment, and the config file's path
        // lies in the fresh temporary folder. The settings of whoever runs the test therefore do
        // not decide which face is drawn.
        QProcessEnvironment environment;
        // With an empty address the variable is left out entirely, so the case is that of an unset
        // value and not of an empty one.
        if (!address.isEmpty()) {
            environment.insert(AppConfig::environmentVariable(ConfigKeys::kThinkingFaceUrl), address);
        }
        AppConfig::setCurrent(AppConfig::load(environment, m_dir.filePath(QStringLiteral("config.json"))));
    }

    static bool hasColour(const QImage& image) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Transparent pixels are skipped because their colour is not visible. Greys have a
                // saturation of 0, so a black or grey glyph does not pass, even with smoothed
                // edges.
                if (pixel.alpha() > 0 && pixel.hsvSaturation() > 80) {
                    return true;
                }
            }
        }
        return false;
    }

    // Read when the fixture is constructed, before a test body can call configure.
    AppConfig m_previous = AppConfig::current();
    QTemporaryDir m_dir;
};

TEST_F(ThinkingFacePicture, WithoutAnAddressTheEmojiIsDrawn) {
    configure(QString());
    BubbleHarness h;
    h.add(UnifiedChatMessageModel::fromAssistant(QString(), true));
    h.show();
    EmojiPicture* face = h.bubbles.first()->findChild<EmojiPicture*>(QStringLiteral("thinkingFace"));
    ASSERT_NE(face, nullptr);
    EXPECT_FALSE(face->showsPicture());
    EXPECT_EQ(face->size(), QSize(40, 40));
    // The size alone would also fit a plain glyph; looking for a saturated pixel shows that the
    // emoji was drawn in colour.
    EXPECT_TRUE(hasColour(face->grab().toImage())) << "the colour emoji";
}

TEST_F(ThinkingFacePicture, TheConfiguredPictureReplacesTheEmojiOnceLoaded) {
    LocalHttpServer server;
    QImage picture(64, 64, QImage::Format_ARGB32);
    // One solid colour, so a sampled pixel has the same value after the picture is scaled from 64
    // down to 40 pixels.
    picture.fill(QColor(20, 200, 90));
    // The helper returns Base64 text, which is turned back into PNG bytes because the reply has to
    // carry the file itself.
    server.on(QStringLiteral("GET"), QStringLiteral("/thinking.png"),
              ScriptedReply::raw(200, QByteArray::fromBase64(pngBase64(picture).toLatin1())));
    // Comes after the server has its reply and before the bubble exists, so the address is in
    // place when the face is created.
    configure(server.baseUrl().toString() + QStringLiteral("/thinking.png"));
    BubbleHarness h;
    h.add(UnifiedChatMessageModel::fromAssistant(QString(), true));
    h.show();
    EmojiPicture* face = h.bubbles.first()->findChild<EmojiPicture*>(QStringLiteral("thinkingFace"));
    // The picture arrives over HTTP, so the test waits for the switch from the emoji, for up to 10
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([face] { return face->showsPicture(); }, 10000));
    // The face is 40 pixels square, so this samples its middle, away from the edges.
    EXPECT_EQ(face->grab().toImage().pixelColor(20, 20), QColor(20, 200, 90));
    ChatBubble* later = h.add(UnifiedChatMessageModel::fromAssistant(QString(), true));
    // Checked without waiting: the second face has the picture as soon as it is built, so it did
    // not need a request of its own.
    EXPECT_TRUE(later->findChild<EmojiPicture*>(QStringLiteral("thinkingFace"))->showsPicture())
        << "loaded once for every face";
}

}  // namespace
