#include "features/home/chat/chat_bubble.h"

#include "core/di/service_locator.h"
#include "data/local/box_registrar.h"
#include "data/local/saved_messages_storage_service.h"
#include "features/home/chat/chat_bubble_action_buttons.h"
#include "features/home/chat/chat_picture.h"
#include "features/home/chat/chat_picture_cache.h"
#include "features/home/chat/thinking_face.h"
#include "platform/boxstore/box_store.h"
#include "shared/widgets/markdown_view.h"
#include "shared/widgets/zuno_button.h"

#include "app/features/home/chat/chat_bubble_harness.h"

#include <QClipboard>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kRedPng = pngBase64({30, 20}, Qt::red);

OpenRouterToolCallModel bubbleToolCall(const QString& name) {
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
    attachment.isAvailable = false;
    return attachment;
}

UnifiedChatMessageModel assistant(const QString& content) {
    return UnifiedChatMessageModel::fromAssistant(content);
}

struct BubbleCase {
    const char* name;
    std::function<UnifiedChatMessageModel()> message;
    const char* sender;
    const char* chip;
    QStringList body;
    bool errorMark;
    bool actions;
};

class ChatBubbleKinds : public ::testing::TestWithParam<BubbleCase> {};

TEST_P(ChatBubbleKinds, ShowWhatTheMessageHolds) {
    const BubbleCase& row = GetParam();
    BubbleHarness h;
    ChatBubble* bubble = h.add(row.message());
    h.show();
    const QLabel* sender = bubble->findChild<QLabel*>(QStringLiteral("senderName"));
    EXPECT_EQ(sender ? sender->text().toStdString() : std::string(), row.sender ? row.sender : "");
    const ZunoButton* chip = bubble->findChild<ZunoButton*>(QStringLiteral("modelChip"));
    EXPECT_EQ(chip ? chip->options().text.toStdString() : std::string(), row.chip ? row.chip : "");
    EXPECT_EQ(bodyParts(bubble), row.body);
    for (const QString& part : bodyParts(bubble)) {
        const QWidget* view = bubble->findChild<QWidget*>(part);
        EXPECT_TRUE(view->isVisible() && view->height() > 0) << part.toStdString() << " is drawn";
    }
    EXPECT_EQ(bubble->findChild<QWidget*>(QStringLiteral("errorMark")) != nullptr, row.errorMark);
    EXPECT_EQ(bubble->findChild<ChatBubbleActionButtons*>() != nullptr, row.actions);
    EXPECT_EQ(bubble->findChild<ThinkingFace*>() != nullptr, bubble->message().isLoading);
    EXPECT_EQ(bubble->findChild<QLabel*>(QStringLiteral("messageTime"))->text(),
              bubble->message().timestamp.toDateTime().toLocalTime().toString(QStringLiteral("HH:mm")));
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
                       m.contentType = MessageContentType::image;
                       OpenRouterImageContentModel part;
                       part.imageUrl.url = QStringLiteral("data:image/png;base64,") + kRedPng;
                       m.images = QList{part};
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
                       m.contentType = MessageContentType::mixed;
                       OpenRouterImageContentModel part;
                       part.imageUrl.url = QStringLiteral("data:image/png;base64,") + kRedPng;
                       m.images = QList{part};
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
    const QLabel* call = h.add(m)->findChild<QLabel*>(QStringLiteral("toolCall"));
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->text(), QStringLiteral("Tool call: get_weather"));
    EXPECT_TRUE(call->font().italic());
}

TEST(ChatBubbleTest, GeneratedPicturesDecodeFromBareBase64AndDataAddresses) {
    BubbleHarness h;
    UnifiedChatMessageModel m = assistant(QString());
    m.generatedImages =
        QList{generatedImage(pngBase64({40, 30}, Qt::green)),
              generatedImage(QStringLiteral("data:image/png;base64,") + pngBase64({600, 300}, Qt::blue)),
              generatedImage(QStringLiteral("bm90IGEgcGljdHVyZQ=="))};
    ChatBubble* bubble = h.add(m);
    h.show();
    const QList<ChatPicture*> pictures = bubble->findChildren<ChatPicture*>(QStringLiteral("generatedImage"));
    ASSERT_EQ(pictures.size(), 3);
    EXPECT_EQ(pictures[0]->image().size(), QSize(40, 30));
    EXPECT_EQ(pictures[0]->image().pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(pictures[1]->image().size(), QSize(600, 300));
    EXPECT_EQ(pictures[1]->sizeHint(), QSize(300, 150)) << "at most 300 wide, keeping its proportions";
    EXPECT_TRUE(pictures[2]->image().isNull());
    EXPECT_EQ(pictures[2]->errorText(), QStringLiteral("Error"));
    EXPECT_EQ(pictures[2]->sizeHint(), QSize(200, 100));

    // A bubble bound again to the message shows the pictures decoded the first time.
    ChatBubble* again = h.add(m);
    EXPECT_EQ(again->findChildren<ChatPicture*>(QStringLiteral("generatedImage"))[1]->image().cacheKey(),
              pictures[1]->image().cacheKey());
}

TEST(ChatBubbleTest, ALargeGeneratedPictureArrivesLaterAndChangesTheHeight) {
    BubbleHarness h;
    QImage noise(1200, 900, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x) {
            noise.setPixel(x, y, qRgb((x * 7 + y * 13) % 256, (x * y) % 256, (x ^ y) % 256));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "PNG");
    const QString address = QString::fromLatin1(bytes.toBase64());
    ASSERT_GT(address.size(), ChatPictureCache::kLargeAddress);
    UnifiedChatMessageModel m = assistant(QString());
    m.id = QStringLiteral("large-picture");
    m.generatedImages = QList{generatedImage(address)};
    ChatBubble* bubble = h.add(m);
    const int before = bubble->heightForWidth(700);
    ChatPicture* picture = bubble->findChild<ChatPicture*>(QStringLiteral("generatedImage"));
    ASSERT_TRUE(picture->image().isNull()) << "decoded off the UI thread";
    int changes = 0;
    QObject::connect(bubble, &ChatBubble::heightChanged, [&changes] { ++changes; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picture->image().isNull(); }, 20000));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(picture->sizeHint(), QSize(300, 225));
    EXPECT_NE(bubble->heightForWidth(700), before);
}

class ChatBubbleActionsTest : public ::testing::Test {
protected:
    ChatBubbleActionsTest() {
        store.init(dir.filePath(QStringLiteral("boxes")));
        BoxRegistrar::registerAdapters(store);
    }
    ~ChatBubbleActionsTest() override { serviceLocator().reset(); }

    void openSavedMessages() {
        const std::shared_ptr<Box> box =
            store.openBox(QStringLiteral("prod"), BoxCipher(QByteArray(32, '\x05')));
        serviceLocator().registerLazySingleton<Box>([box] { return box; });
        serviceLocator().registerLazySingleton<SavedMessagesStorageService>(
            [] { return std::make_shared<SavedMessagesStorageService>(); });
    }

    void press(const char* button) {
        QWidget* target = bubble->findChild<QWidget*>(QString::fromLatin1(button));
        ASSERT_NE(target, nullptr) << button;
        QTest::mouseClick(target, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    BoxStore store;
    BubbleHarness h;
    ChatBubble* bubble = nullptr;
};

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
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Use bold words"));
    EXPECT_EQ(h.toasts(), QStringList{QStringLiteral("MessageType.success: Message copied as text")});

    press("saveMessageButton");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !serviceLocator().get<SavedMessagesStorageService>()->getAll().isEmpty(); }));
    const SavedMessage saved = serviceLocator().get<SavedMessagesStorageService>()->getAll().first();
    EXPECT_EQ(saved.content, m.content);
    EXPECT_EQ(saved.sourceMessageId, m.id);
    EXPECT_EQ(h.toasts(), QStringList{QStringLiteral("MessageType.success: Save message")});

    press("saveAsBuildingBlockButton");
    EXPECT_EQ(h.toasts(), QStringList{QStringLiteral("MessageType.error: Failed to save block")});
}

TEST_F(ChatBubbleActionsTest, ASaveWithoutItsStoreEndsInTheErrorToast) {
    serviceLocator().registerLazySingleton<SavedMessagesStorageService>(
        [] { return std::make_shared<SavedMessagesStorageService>(); });
    bubble = h.add(assistant(QStringLiteral("Keep me")));
    h.show();
    press("saveMessageButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !h.toasts().isEmpty(); }));
    EXPECT_EQ(h.toasts(), QStringList{QStringLiteral("MessageType.error: Failed to save message")});
}

TEST_F(ChatBubbleActionsTest, ButtonsTintWhileHoveredAndNameThemselves) {
    bubble = h.add(UnifiedChatMessageModel::fromUser(QStringLiteral("Mine")));
    h.show();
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
    const QImage plain = first->grab().toImage();
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QCoreApplication::sendEvent(first, &enter);
    EXPECT_TRUE(first->isHovered());
    EXPECT_NE(first->grab().toImage(), plain) << "the hover tint shows";
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(first, &leave);
    EXPECT_FALSE(first->isHovered());
    EXPECT_EQ(first->grab().toImage(), plain);
    EXPECT_GT(buttons.first()->mapTo(bubble, QPoint()).x(), bubble->width() / 2)
        << "the user's row sits right";
}

}  // namespace
