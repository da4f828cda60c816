// The detail view of one cloud chat against the local backend: what each load ends in, the conversion
// of the rows and their attachments, continuing in the chat engine and the community post it builds.

#include "features/favorite/detail/chat_detail_view.h"

#include "features/home/chat/chat_list.h"
#include "shared/widgets/attachment_display_widget.h"
#include "shared/widgets/empty_state_widget.h"
#include "shared/widgets/zuno_image.h"
#include "shared/widgets/zuno_loading.h"

#include "app/features/favorite/chat_history_screens_world.h"
#include "support/png_bytes.h"

#include <QJsonArray>
#include <QPushButton>

namespace {

using namespace std::chrono_literals;

// A null widget counts as not shown, so the result of a lookup can be passed in unchecked.
// Visibility is asked relative to the window, so a widget hidden by itself or by a parent below
// the window gives false, whether or not the window itself is on screen.
bool detailShown(const QWidget* widget) {
    return widget && widget->isVisibleTo(widget->window());
}

// Returns the text of the named box, or "(none)" when the box is absent or hidden. The two cases
// look the same to the caller, and a failed comparison then prints a readable value instead of
// crashing on a null box.
QString shownBox(const ChatHistoryScreensWorld& world, const char* name) {
    const auto* box = world.find<EmptyStateWidget>(QString::fromLatin1(name));
    return detailShown(box) ? box->shownMessage() : QStringLiteral("(none)");
}

// Opens the detail route of `chatId` and waits for its load to end.
ChatDetailView* openDetail(ChatHistoryScreensWorld& world, const QString& chatId) {
    // The list route goes first so that the detail route is pushed on top of it. The back button
    // test depends on this, since it expects to land on /chat-history again.
    world.router->router().go(QStringLiteral("/chat-history"));
    settleEvents();
    world.router->router().pushNamed(QStringLiteral("chatHistoryDetail"),
                                     {{QStringLiteral("chatId"), chatId}});
    // The events have to run before the lookup, so that the page for the new route is in place
    // when the view is searched for by name.
    settleEvents();
    auto* view = world.find<ChatDetailView>(QStringLiteral("chatDetailView"));
    EXPECT_NE(view, nullptr);
    // EXPECT_NE does not stop the function, and ASSERT_NE cannot be used in one that returns a
    // value. The guard keeps the wait from using a null view, and the null is passed on for the
    // caller to assert on.
    if (view) {
        EXPECT_TRUE(world.waitFor([view] { return !view->isLoading(); }));
        settleEvents();
    }
    return view;
}

// A chat of Ada's with a question, a drawn answer with a picture on the backend's storage, and a second
// picture still uploading.
void seedPictureChat(ChatHistoryScreensWorld& world) {
    world.seedCloudChat(QStringLiteral("chat-fox"), QStringLiteral("A fox in the snow"),
                        QStringLiteral("2025-03-19T09:00:00Z"));
    world.seedCloudMessage(QStringLiteral("chat-fox"), QStringLiteral("user"),
                           QStringLiteral("Draw a fox in the snow"), QStringLiteral("2025-03-19T08:59:00Z"));
    // The id of the answer is kept because both attachment rows below refer to it as their
    // message_id.
    const QString answer = world.seedCloudMessage(
        QStringLiteral("chat-fox"), QStringLiteral("assistant"), QStringLiteral("Here is your fox."),
        QStringLiteral("2025-03-19T09:00:00Z"), QStringLiteral("Imagen 4"));
    QImage picture(160, 120, QImage::Format_RGB32);
    picture.fill(QColor(235, 120, 40));
    const QByteArray bytes = encodePng(picture);
    // The same path is used for the upload and for storage_path in the first row. If the two
    // differed, the row would point to an object that was not uploaded and the tile could not show
    // the picture.
    const QString path = world.adaId + QStringLiteral("/chat-fox/fox.png");
    const BackendResult<QString> stored = awaitTask(
        world.ada.uploadObject(QStringLiteral("chat-attachments"), path, bytes, QStringLiteral("image/png")));
    EXPECT_TRUE(stored.isOk()) << stored.error().toString().toStdString();
    // The two-argument arg() fills %1 and %2 in one pass wherever they occur. Each later arg()
    // fills the lowest number still left, so the size goes to %3 and the path to %4, and swapping
    // the last two calls would swap the values. Only fox.png is uploaded here; the thumbnail and
    // fox-2.png are just names in the rows. The second row differs where it matters in its
    // upload_status, which must keep it out of the chat.
    world.backend.executeSql(
        QStringLiteral(
            "insert into public.chat_attachments (message_id, user_id, file_name, file_type, mime_type, "
            "file_size, storage_path, attachment_type, source, thumbnail_path, upload_status) values "
            "('%1', '%2', 'fox.png', '.png', 'image/png', %3, '%4', 'image', 'ai_generated', "
            "'%2/chat-fox/fox_thumb.jpg', 'completed'),"
            "('%1', '%2', 'fox-2.png', '.png', 'image/png', 2048, '%2/chat-fox/fox-2.png', 'image', "
            "'ai_generated', null, 'uploading')")
            .arg(answer, world.adaId)
            .arg(bytes.size())
            .arg(path));
}

// The parameter is the window size, so each TEST_P below runs once per size in the instantiation
// and builds its world with that size.
class ChatDetailViewSizes : public ::testing::TestWithParam<QSize> {};

TEST_P(ChatDetailViewSizes, ShowsTheLoadThenTheChatWithItsPictureAndProceedsToTheChatScreen) {
    ChatHistoryScreensWorld world(GetParam());
    const QString size = QString::number(GetParam().width());
    seedPictureChat(world);
    // Holding the first matching session request back for 1.5 seconds leaves time to see the
    // spinner. The fault has to be set before the navigation that starts the load, and with times
    // = 1 it is used up by one request.
    world.backend.setFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/chat_sessions"),
                           BackendFault{.delay = 1500ms, .times = 1});
    // The navigation is written out here because openDetail returns only after the load has ended,
    // and this test has to look at the view while it is still loading.
    world.router->router().go(QStringLiteral("/chat-history"));
    world.router->router().pushNamed(QStringLiteral("chatHistoryDetail"),
                                     {{QStringLiteral("chatId"), QStringLiteral("chat-fox")}});
    auto* view = world.find<ChatDetailView>(QStringLiteral("chatDetailView"));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isLoading());
    EXPECT_TRUE(detailShown(world.find<ZunoLoading>(QStringLiteral("chatDetailSpinner"))));
    // The width is part of the snapshot name, so the runs at different widths do not write to the
    // same picture.
    world.snapInBothThemes(QStringLiteral("chat_detail_loading_%1").arg(size), [] {});
    ASSERT_TRUE(world.waitFor([view] { return !view->isLoading(); }));
    // The answer's picture comes from the backend's storage into its tile.
    ASSERT_TRUE(world.waitFor([&] {
        // The end of the view's load does not mean that the picture has arrived, so this second
        // wait follows the tile and the images inside it. It ends on any state other than loading,
        // which proves only that loading has stopped; what the tile ended up as is checked further
        // down.
        const auto* tile = world.root->findChild<AttachmentDisplayWidget*>();
        if (!tile || tile->tile() == AttachmentDisplayWidget::Tile::loading) {
            return false;
        }
        for (const ZunoImage* image : tile->findChildren<ZunoImage*>()) {
            if (image->state() == ZunoImage::State::loading) {
                return false;
            }
        }
        return true;
    }));
    settleEvents();

    // The route puts its own "chat-" in front of the id. The id chat-fox already starts that way,
    // so the path ends in chat-chat-fox.
    EXPECT_EQ(world.location(), QStringLiteral("/chat-history/chat-chat-fox"));
    EXPECT_EQ(world.find<QLabel>(QStringLiteral("chatDetailTitle"))->text(),
              QStringLiteral("A fox in the snow"));
    const QList<UnifiedChatMessageModel> shown = view->displayMessages();
    // The question is from 08:59 and the answer from 09:00, so the answer is at index 1. The size
    // checks are assertions because the at() and first() calls after them need those elements to
    // exist.
    ASSERT_EQ(shown.size(), 2);
    ASSERT_EQ(shown.at(1).attachments.size(), 1) << "the picture still uploading is not shown";
    const AttachmentModel& fox = shown.at(1).attachments.first();
    EXPECT_EQ(fox.name, QStringLiteral("fox.png"));
    EXPECT_EQ(fox.type, AttachmentType::image);
    EXPECT_EQ(fox.storageType, AttachmentStorageType::cloud);
    // The row stores only a path in the bucket. The conversion has to turn it into the URL for
    // authenticated access, while thumbnailPath stays the bare storage path.
    EXPECT_EQ(fox.cloudUrl, world.ada.authenticatedObjectUrl(QStringLiteral("chat-attachments"), fox.path));
    EXPECT_EQ(fox.thumbnailPath, world.adaId + QStringLiteral("/chat-fox/fox_thumb.jpg"));
    EXPECT_TRUE(fox.isValid()) << fox.validationErrors().join(u", ").toStdString();
    EXPECT_TRUE(shown.at(1).hasAttachments);
    EXPECT_EQ(world.root->findChild<AttachmentDisplayWidget*>()->tile(),
              AttachmentDisplayWidget::Tile::image);
    // The list widget must hold the same messages that the view reports, in the same order, so
    // checks on displayMessages() also speak for what is on screen.
    EXPECT_EQ(world.find<ChatList>(QStringLiteral("chatDetailMessages"))->messages(), shown);
    auto* proceed = world.find<QPushButton>(QStringLiteral("proceedButton"));
    ASSERT_TRUE(detailShown(proceed));
    EXPECT_EQ(proceed->text(), QStringLiteral("Proceed from here"));
    EXPECT_TRUE(detailShown(world.find<QWidget>(QStringLiteral("publishToCommunityButton"))));
    world.snapInBothThemes(QStringLiteral("chat_detail_loaded_%1").arg(size), [] {});

    QTest::mouseClick(proceed, Qt::LeftButton);
    // Reaching /home shows that the engine accepted the chat. A refused chat leaves the location
    // on the detail route, as a later test checks.
    ASSERT_TRUE(world.waitFor([&] { return world.location() == QStringLiteral("/home"); }));
    EXPECT_EQ(world.engine->state().chatId, QStringLiteral("chat-fox"));
    ASSERT_EQ(world.engine->state().unifiedMessages.size(), 2);
    EXPECT_EQ(world.engine->state().unifiedMessages.first().content,
              QStringLiteral("Draw a fox in the snow"));
    // Arriving at /home does not by itself prove that the chat is in the local store, so the store
    // is polled before the saved copy is read.
    ASSERT_TRUE(
        world.waitFor([&] { return awaitTask(world.store->chatHistoryExists(QStringLiteral("chat-fox"))); }));
    const std::optional<ChatHistory> saved =
        awaitTask(world.store->getChatHistory(QStringLiteral("chat-fox")));
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->isPrivate);
    EXPECT_EQ(saved->name, QStringLiteral("A fox in the snow"));
    // This flag is not set by historyToContinue, whose result has empty metadata in the refusal
    // test below. It is added after the view hands the chat over and before the chat is stored.
    EXPECT_EQ(saved->metadata.value(u"loadedFromHistory"), QJsonValue(true));
    settleEvents();
    // The dialog history still lists a dialog that has closed, which is how the progress dialog
    // can be checked after the fact. The list must not be empty, because last() needs an element.
    // The lookup by name then shows that the widget itself is gone.
    ASSERT_FALSE(Dialogs::history().isEmpty());
    EXPECT_EQ(Dialogs::history().last().objectName, QStringLiteral("proceedProgressDialog"));
    EXPECT_FALSE(Dialogs::history().last().dismissible);
    EXPECT_EQ(world.find<QWidget>(QStringLiteral("proceedProgressDialog")), nullptr) << "the dialog closed";
}

TEST_P(ChatDetailViewSizes, SaysWhenTheSessionIsNotFound) {
    ChatHistoryScreensWorld world(GetParam());
    // Nothing is seeded for this id, so the session request succeeds with no row and the view has
    // to report that as a missing chat.
    openDetail(world, QStringLiteral("chat-nowhere"));
    EXPECT_EQ(shownBox(world, "chatDetailError"), QStringLiteral("Chat session not found in cloud storage."));
    world.snapInBothThemes(QStringLiteral("chat_detail_not_found_%1").arg(GetParam().width()), [] {});
    // The back button returns to the list.
    auto* back = world.find<QWidget>(QStringLiteral("appBarBack"));
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton);
    settleEvents();
    EXPECT_EQ(world.location(), QStringLiteral("/chat-history"));
}

INSTANTIATE_TEST_SUITE_P(Windows, ChatDetailViewSizes,
                         ::testing::Values(ChatHistoryScreensWorld::kDesktop,
                                           ChatHistoryScreensWorld::kNarrow),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             // The generated name becomes part of the test name, where GoogleTest
                             // accepts only letters, digits and underscores, hence the "x" as
                             // separator: a size of 800 by 600 gives 800x600. Names must also be
                             // unique, so the same size cannot be listed twice.
                             return std::to_string(info.param.width()) + "x" +
                                    std::to_string(info.param.height());
                         });

// One way for a load to end. arrange prepares a new world before the route opens, box is the
// object name of the widget that should carry the text, and expected needs to match only the
// beginning of that text.
struct DetailLoadCase {
    const char* name;
    std::function<void(ChatHistoryScreensWorld&)> arrange;
    const char* box;
    QString expected;
};

TEST(ChatDetailView, EndsEachLoadInTheChatOrItsText) {
    // The signedOut case hands the address of this client to the service, so it is declared
    // outside the table and the loop and stays alive while the cases run.
    BackendClient signedOut{BackendConfig{}, nullptr};
    const QList<DetailLoadCase> cases = {
        {"signedOut", [&](ChatHistoryScreensWorld&) { SupabaseService::setClient(&signedOut); },
         "chatDetailError", QStringLiteral("User not authenticated. Please sign in to view chat history.")},
        {"bensChat",
         [](ChatHistoryScreensWorld& world) {
             // The chat exists under the very id that is opened, but it belongs to Ben. Ada must
             // get the same text as for a chat that does not exist. The doubled quote in the title
             // is SQL for a single one.
             world.backend.executeSql(
                 QStringLiteral("insert into public.chat_sessions (id, user_id, title) values "
                                "('chat-x', '%1', 'Ben''s')")
                     .arg(world.benId));
         },
         "chatDetailError", QStringLiteral("Chat session not found in cloud storage.")},
        {"messagesFail",
         [](ChatHistoryScreensWorld& world) {
             world.seedCloudChat(QStringLiteral("chat-x"), QStringLiteral("X"),
                                 QStringLiteral("2025-03-19T09:00:00Z"));
             // The session itself loads and only the request for its messages fails, so this
             // covers an error in the second step of the load. The text after the colon depends on
             // the failure, which is why the table is compared by prefix.
             world.backend.setFault(QStringLiteral("GET"), QStringLiteral("/rest/v1/chat_messages"),
                                    BackendFault{.status = 500});
         },
         "chatDetailError", QStringLiteral("Error loading chat history: ")},
        {"noMessages",
         [](ChatHistoryScreensWorld& world) {
             // A session without messages is not an error: it ends in the empty box, not in the
             // error box.
             world.seedCloudChat(QStringLiteral("chat-x"), QStringLiteral("X"),
                                 QStringLiteral("2025-03-19T09:00:00Z"));
         },
         "chatDetailEmpty", QStringLiteral("Chat history not found")},
    };
    for (const DetailLoadCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Each case gets its own world, so the rows and faults of one case cannot affect the next.
        ChatHistoryScreensWorld world;
        row.arrange(world);
        ChatDetailView* view = openDetail(world, QStringLiteral("chat-x"));
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(shownBox(world, row.box).startsWith(row.expected))
            << shownBox(world, row.box).toStdString();
        // The button must not exist at all after these loads; a hidden one would fail this check
        // too.
        EXPECT_EQ(world.find<QWidget>(QStringLiteral("proceedButton")), nullptr);
    }
}

TEST(ChatDetailView, ShowsTheNewestThousandMessagesOldestFirstWithRolesInAnyCase) {
    ChatHistoryScreensWorld world;
    world.seedCloudChat(QStringLiteral("chat-long"), QStringLiteral("Long"),
                        QStringLiteral("2025-03-19T09:00:00Z"));
    // generate_series includes both ends, so this writes 1200 messages a minute apart, "m 0" to "m
    // 1199". The test for 1199 stands before the one for even numbers, because CASE takes the
    // first match and the last row must get the role TOOL. Even rows are "user" and the other odd
    // ones "Assistant" with a capital.
    world.backend.executeSql(
        QStringLiteral("insert into public.chat_messages (session_id, user_id, role, content, created_at) "
                       "select 'chat-long', '%1', case when n = 1199 then 'TOOL' when n % 2 = 0 then 'user' "
                       "else 'Assistant' end, "
                       "'m ' || n, timestamptz '2025-03-01T00:00:00Z' + n * interval '1 minute' from "
                       "generate_series(0, 1199) n")
            .arg(world.adaId));
    ChatDetailView* view = openDetail(world, QStringLiteral("chat-long"));
    ASSERT_NE(view, nullptr);
    const QList<UnifiedChatMessageModel> shown = view->displayMessages();
    ASSERT_EQ(shown.size(), 1000);
    // Of 1200 messages the newest 1000 are numbers 200 to 1199. Taking the oldest thousand would
    // start at "m 0", and leaving the newest first would start at "m 1199", so the two ends
    // together pin down both the selection and the order.
    EXPECT_EQ(shown.first().content, QStringLiteral("m 200"));
    EXPECT_EQ(shown.last().content, QStringLiteral("m 1199"));
    EXPECT_EQ(shown.first().role, ChatRole::user);
    EXPECT_TRUE(shown.first().isMine);
    EXPECT_EQ(shown.at(1).role, ChatRole::assistant);
    EXPECT_EQ(shown.last().role, ChatRole::assistant) << "TOOL is shown as the assistant's";
    EXPECT_FALSE(shown.last().isMine);
}

TEST(ChatDetailView, ConvertsTheRowsErrorModelMetadataAndOnlyCompletedAttachments) {
    // This is the complete row from which the other three are copied, each with its own change.
    // The space and the # in the storage path are there for the URL check below.
    const QJsonObject completed{{"id", "a1"},
                                {"message_id", "m1"},
                                {"user_id", "u1"},
                                {"file_name", "report.pdf"},
                                {"file_type", ".pdf"},
                                {"mime_type", "application/pdf"},
                                {"file_size", 1200},
                                {"storage_path", "u1/c1/report #1.pdf"},
                                {"storage_bucket", "chat-attachments"},
                                {"attachment_type", "document"},
                                {"source", "user_upload"},
                                {"metadata", QJsonObject()},
                                {"created_at", "2025-03-01T10:00:00Z"},
                                {"updated_at", "2025-03-01T10:00:00Z"},
                                {"upload_status", "completed"}};
    QJsonObject audio = completed;
    audio.insert(u"id", QStringLiteral("a2"));
    audio.insert(u"attachment_type", QStringLiteral("audio"));
    audio.insert(u"mime_type", QStringLiteral("audio/mpeg"));
    QJsonObject pending = completed;
    pending.insert(u"upload_status", QStringLiteral("pending"));
    // Without file_name the row cannot be read as an attachment. It has to be left out without
    // losing the message or the attachments beside it.
    QJsonObject unreadable = completed;
    unreadable.remove(u"file_name");
    CloudChatMessage row;
    row.id = QStringLiteral("m1");
    row.role = QStringLiteral("SYSTEM");
    row.content = QStringLiteral("hi");
    row.createdAt = *Timestamp::parseIso8601(QStringLiteral("2025-03-01T10:00:00Z"));
    row.errorMessage = QStringLiteral("rate limited");
    row.modelName = QStringLiteral("GPT-4o");
    row.metadata = QJsonObject{{"temperature", 0.5}};
    row.attachments = {completed, audio, pending, unreadable};

    BackendClient client{BackendConfig{QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("anon")},
                         nullptr};
    const UnifiedChatMessageModel message = ChatDetailView::convertCloudMessageToUnified(row, &client);
    EXPECT_EQ(message.role, ChatRole::system);
    EXPECT_FALSE(message.isMine);
    EXPECT_TRUE(message.hasError);
    EXPECT_EQ(message.errorMessage, QStringLiteral("rate limited"));
    EXPECT_EQ(message.modelUsed, QStringLiteral("GPT-4o"));
    EXPECT_EQ(message.metadata, row.metadata);
    EXPECT_EQ(message.contentType, MessageContentType::text);
    // Four rows go in and two come out: the document and the audio file. The pending row is
    // dropped for its status and the last one for its missing name.
    ASSERT_EQ(message.attachments.size(), 2);
    EXPECT_EQ(message.attachments.at(0).type, AttachmentType::document);
    EXPECT_EQ(message.attachments.at(1).type, AttachmentType::other) << "audio is neither image nor document";
    // The URL starts with the address the client was configured with. The slashes of the path
    // stay, the space becomes %20 and # becomes %23; a bare # would start a fragment and cut the
    // file name off.
    EXPECT_EQ(
        message.attachments.at(0).cloudUrl,
        QStringLiteral(
            "http://127.0.0.1:9/storage/v1/object/authenticated/chat-attachments/u1/c1/report%20%231.pdf"));
    EXPECT_EQ(message.attachments.at(0).size, 1200);
    EXPECT_EQ(message.attachments.at(0).mimeType, QStringLiteral("application/pdf"));
    EXPECT_TRUE(message.hasAttachments);
}

TEST(ChatDetailView, AnAnswerKeepsThePicturesItsRowCarries) {
    CloudChatMessage row;
    row.id = QStringLiteral("m1");
    row.role = QStringLiteral("assistant");
    row.content = QStringLiteral("Here you are");
    row.createdAt = *Timestamp::parseIso8601(QStringLiteral("2025-03-01T10:00:00Z"));
    const OpenRouterImageModel picture = OpenRouterImageModel::fromJson(QJsonObject{
        {"type", "image_url"}, {"image_url", QJsonObject{{"url", "https://pictures.test/a.png"}}}});
    // The array mixes a picture in the form toJson writes with a plain string, which cannot be
    // read as a picture. Because one entry does not read, the metadata must stay whole, or that
    // entry would be lost.
    row.metadata = QJsonObject{{QLatin1String(UnifiedChatMessageModel::kGeneratedImagesMetadataKey),
                                QJsonArray{picture.toJson(), QStringLiteral("no picture")}}};
    BackendClient client{BackendConfig{QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("anon")},
                         nullptr};
    const UnifiedChatMessageModel message = ChatDetailView::convertCloudMessageToUnified(row, &client);
    EXPECT_EQ(message.generatedImages, QList<OpenRouterImageModel>{picture})
        << "the unreadable entry is passed over";
    EXPECT_EQ(message.content, row.content);
    EXPECT_EQ(message.metadata, row.metadata) << "the row's pictures are kept as they came";

    // Once every picture reads, the message holds them once: as its own images, not also in its metadata.
    row.metadata = QJsonObject{
        {QLatin1String(UnifiedChatMessageModel::kGeneratedImagesMetadataKey), QJsonArray{picture.toJson()}},
        {QStringLiteral("type"), QStringLiteral("mix")}};
    const UnifiedChatMessageModel readWhole = ChatDetailView::convertCloudMessageToUnified(row, &client);
    EXPECT_EQ(readWhole.generatedImages, QList<OpenRouterImageModel>{picture});
    // Only the key for the pictures is taken out; other metadata such as "type" stays. The extra
    // parentheses are needed because the preprocessor would otherwise split the macro's arguments
    // at the comma inside the braces.
    EXPECT_EQ(readWhole.metadata, (QJsonObject{{QStringLiteral("type"), QStringLiteral("mix")}}));
}

// Answers without text were once saved to the cloud with empty content.
TEST(ChatDetailView, ContinuingAChatWithAnAnswerWithoutTextOpensIt) {
    ChatHistoryScreensWorld world;
    world.seedCloudChat(QStringLiteral("chat-gap"), QStringLiteral("Gap"),
                        QStringLiteral("2025-03-19T09:00:00Z"));
    world.seedCloudMessage(QStringLiteral("chat-gap"), QStringLiteral("user"), QStringLiteral("Hello"),
                           QStringLiteral("2025-03-19T08:00:00Z"));
    // The null QString gives the answer no text. The click below then has to open the chat with a
    // placeholder sentence in its place, and the empty toast list shows that no error was reported
    // on the way.
    world.seedCloudMessage(QStringLiteral("chat-gap"), QStringLiteral("assistant"), QString(),
                           QStringLiteral("2025-03-19T08:01:00Z"));
    ASSERT_NE(openDetail(world, QStringLiteral("chat-gap")), nullptr);
    QTest::mouseClick(world.find<QPushButton>(QStringLiteral("proceedButton")), Qt::LeftButton);
    ASSERT_TRUE(world.waitFor([&] { return world.location() == QStringLiteral("/home"); }));
    ASSERT_EQ(world.engine->state().unifiedMessages.size(), 2);
    EXPECT_EQ(world.engine->state().unifiedMessages.last().content,
              QStringLiteral("The model returned no text."));
    EXPECT_TRUE(world.toastMessages().isEmpty());
    EXPECT_TRUE(
        world.waitFor([&] { return awaitTask(world.store->chatHistoryExists(QStringLiteral("chat-gap"))); }));
}

TEST(ChatDetailView, ContinuingAChatTheEngineRefusesShowsTheErrorAndStays) {
    ChatHistoryScreensWorld world;
    // The empty title is the reason for the refusal. It reaches the engine as the chat's name, and
    // the error text asserted below names exactly that rule.
    world.seedCloudChat(QStringLiteral("chat-gap"), QString(), QStringLiteral("2025-03-19T09:00:00Z"));
    world.seedCloudMessage(QStringLiteral("chat-gap"), QStringLiteral("user"), QStringLiteral("Hello"),
                           QStringLiteral("2025-03-19T08:00:00Z"));
    ChatDetailView* view = openDetail(world, QStringLiteral("chat-gap"));
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(world.find<QPushButton>(QStringLiteral("proceedButton")), Qt::LeftButton);
    ASSERT_TRUE(world.waitFor([&] { return !world.toastMessages().isEmpty(); }));
    EXPECT_TRUE(world.toastMessages().first().startsWith(
        QStringLiteral("Error loading chat history: Invalid ChatHistory: ")))
        << world.toastMessages().first().toStdString();
    EXPECT_TRUE(world.toastMessages().first().contains(QStringLiteral("Chat name cannot be empty")));
    settleEvents();
    // After the error the user is still on the detail page and the progress dialog has been
    // closed, so the page can be used again.
    EXPECT_EQ(world.location(), QStringLiteral("/chat-history/chat-chat-gap"));
    EXPECT_EQ(world.find<QWidget>(QStringLiteral("proceedProgressDialog")), nullptr);
    const ChatHistory handed = ChatDetailView::historyToContinue(view->chatId(), view->session(),
                                                                 view->displayMessages(), world.clock.now());
    EXPECT_EQ(handed.chatId, QStringLiteral("chat-gap"));
    EXPECT_EQ(handed.createdAt, view->session()->createdAt);
    EXPECT_TRUE(handed.metadata.isEmpty());
    // Without a session there is no title or creation time to take, so the name falls back to
    // "Chat History" and both times to the time passed in. The fallback is for a missing session
    // only: one with an empty title keeps its empty name, as the refusal above shows. Comparing
    // the times relies on the world's clock giving the same value at each call.
    const ChatHistory bare =
        ChatDetailView::historyToContinue(QStringLiteral("c"), std::nullopt, {}, world.clock.now());
    EXPECT_EQ(bare.name, QStringLiteral("Chat History"));
    EXPECT_EQ(bare.createdAt, world.clock.now());
    EXPECT_EQ(bare.updatedAt, world.clock.now());
    EXPECT_FALSE(bare.isPrivate);
}

// The messages of one chat and the values the post built from them should have. The name only
// labels the case in failure output.
struct PostCase {
    const char* name;
    QList<UnifiedChatMessageModel> messages;
    QString prompt;
    QString answer;
    QString modelName;
    QString modelId;
    ChatMode mode;
};

// isMine follows from the role, as it does for converted rows. An empty model leaves modelUsed
// unset instead of storing an empty string, and the noModelName case needs that to reach the
// fallback name.
UnifiedChatMessageModel postMessage(ChatRole role, const QString& content, const QString& model = {}) {
    UnifiedChatMessageModel message;
    message.role = role;
    message.content = content;
    message.isMine = role == ChatRole::user;
    if (!model.isEmpty()) {
        message.modelUsed = model;
    }
    return message;
}

TEST(ChatDetailView, BuildsTheCommunityPostFromTheMessages) {
    FakeClock clock;
    UnifiedChatMessageModel drawn =
        postMessage(ChatRole::assistant, QStringLiteral("Here"), QStringLiteral("Imagen"));
    drawn.attachments = {AttachmentModel::fromFile(QStringLiteral("fox.png"),
                                                   QStringLiteral("/nowhere/fox.png"), 10,
                                                   QStringLiteral("image/png"), {}, clock)};
    // The attachment is created from a local file path, so the URL and the cloud storage type are
    // set by hand to make it look like a picture loaded from the cloud.
    drawn.attachments.first().cloudUrl = QStringLiteral("https://cdn.test/fox.png");
    drawn.attachments.first().storageType = AttachmentStorageType::cloud;
    drawn.hasAttachments = true;
    UnifiedChatMessageModel generated =
        postMessage(ChatRole::assistant, QStringLiteral("Done"), QStringLiteral("Flux"));
    // A default image without any data is enough here: that the answer has a generated image at
    // all makes the post an imagine post.
    generated.generatedImages = QList<OpenRouterImageModel>{OpenRouterImageModel{}};
    // In each of these cases the prompt is the text of the first message and the answer that of
    // the last, whatever their roles: onlyUsers gives "One" and "Two". The model belongs to the
    // last answer, so plain gives Claude and not GPT. Name and id are the same text until no model
    // is known, when they become "Unknown Model" and "unknown".
    const QList<PostCase> cases = {
        {"plain",
         {postMessage(ChatRole::user, QStringLiteral("Q1")),
          postMessage(ChatRole::assistant, QStringLiteral("A1"), QStringLiteral("GPT")),
          postMessage(ChatRole::user, QStringLiteral("Q2")),
          postMessage(ChatRole::assistant, QStringLiteral("A2"), QStringLiteral("Claude"))},
         QStringLiteral("Q1"),
         QStringLiteral("A2"),
         QStringLiteral("Claude"),
         QStringLiteral("Claude"),
         ChatMode::ask},
        {"attachedPicture",
         {postMessage(ChatRole::user, QStringLiteral("Draw")), drawn},
         QStringLiteral("Draw"),
         QStringLiteral("Here"),
         QStringLiteral("Imagen"),
         QStringLiteral("Imagen"),
         ChatMode::imagine},
        {"generatedPicture",
         {postMessage(ChatRole::user, QStringLiteral("Paint")), generated},
         QStringLiteral("Paint"),
         QStringLiteral("Done"),
         QStringLiteral("Flux"),
         QStringLiteral("Flux"),
         ChatMode::imagine},
        {"noModelName",
         {postMessage(ChatRole::user, QStringLiteral("Q")),
          postMessage(ChatRole::assistant, QStringLiteral("A"))},
         QStringLiteral("Q"),
         QStringLiteral("A"),
         QStringLiteral("Unknown Model"),
         QStringLiteral("unknown"),
         ChatMode::ask},
        {"noUserMessage",
         {postMessage(ChatRole::system, QStringLiteral("Be brief")),
          postMessage(ChatRole::assistant, QStringLiteral("Hi"), QStringLiteral("GPT"))},
         QStringLiteral("Be brief"),
         QStringLiteral("Hi"),
         QStringLiteral("GPT"),
         QStringLiteral("GPT"),
         ChatMode::ask},
        {"onlyUsers",
         {postMessage(ChatRole::user, QStringLiteral("One")),
          postMessage(ChatRole::user, QStringLiteral("Two"))},
         QStringLiteral("One"),
         QStringLiteral("Two"),
         QStringLiteral("Unknown Model"),
         QStringLiteral("unknown"),
         ChatMode::ask},
    };
    for (const PostCase& row : cases) {
        SCOPED_TRACE(row.name);
        const std::optional<CommunityPost> post = ChatDetailView::postFromMessages(row.messages);
        ASSERT_TRUE(post);
        EXPECT_EQ(post->userPrompt, row.prompt);
        EXPECT_EQ(post->aiResponse, row.answer);
        EXPECT_EQ(post->modelName, row.modelName);
        EXPECT_EQ(post->modelId, row.modelId);
        EXPECT_EQ(post->mode, row.mode);
        EXPECT_EQ(post->systemPrompt, std::nullopt);
        // The post's own image stays unset even in the picture cases. An attached picture travels
        // in the history entry of its message instead, as checked after the loop.
        EXPECT_EQ(post->image, std::nullopt);
        ASSERT_TRUE(post->history);
        ASSERT_EQ(post->history->size(), row.messages.size());
        // The history keeps all messages in their order, including the ones used as prompt and
        // answer. A message without a model is compared with an empty string, which matches both a
        // missing key and an empty value.
        for (qsizetype i = 0; i < row.messages.size(); ++i) {
            const QJsonObject& entry = post->history->at(i);
            EXPECT_EQ(entry.value(u"role").toString(), toString(row.messages.at(i).role));
            EXPECT_EQ(entry.value(u"content").toString(), row.messages.at(i).content);
            EXPECT_EQ(entry.value(u"model").toString(), row.messages.at(i).modelUsed.value_or(QString()));
        }
    }
    // This picks the attachedPicture case by its position, so a new case has to be added after it
    // or the index adjusted.
    const std::optional<CommunityPost> withPicture = ChatDetailView::postFromMessages(cases.at(1).messages);
    EXPECT_EQ(withPicture->history->at(1).value(u"image").toString(),
              QStringLiteral("https://cdn.test/fox.png"));
    EXPECT_EQ(withPicture->history->at(0).value(u"image").toString(), QString());
    // Without messages there is no first or last one to build from, so the result is no post at
    // all rather than an empty one.
    EXPECT_EQ(ChatDetailView::postFromMessages({}), std::nullopt);
}

TEST(ChatDetailView, PublishingWithoutMessagesWarns) {
    ChatHistoryScreensWorld world;
    world.seedCloudChat(QStringLiteral("chat-x"), QStringLiteral("X"),
                        QStringLiteral("2025-03-19T09:00:00Z"));
    ChatDetailView* view = openDetail(world, QStringLiteral("chat-x"));
    ASSERT_NE(view, nullptr);
    // The method is called directly instead of through a button. It must return nothing and leave
    // exactly one toast, since the whole list is compared.
    EXPECT_EQ(view->navigateToCreatePost(), std::nullopt);
    EXPECT_EQ(world.toastMessages(), QStringList({"No messages to publish."}));
}

}  // namespace
