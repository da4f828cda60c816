// The nine Imagine cards: each sends the request its sheet yields through its batch, against the local
// gateway.

#include "features/examples_image_shortcuts/add_person_to_scene/models/scene_generation_data.h"
#include "features/examples_image_shortcuts/change_facial_expression/models/expression_change_data.h"
#include "features/examples_image_shortcuts/change_illustration_colors/models/illustration_color_change_data.h"
#include "features/examples_image_shortcuts/clothes_swap/models/clothes_swap_data.h"
#include "features/examples_image_shortcuts/create_multiple_angles/models/angle_generation_data.h"
#include "features/examples_image_shortcuts/edit_illustrations/models/edit_illustration_data.h"
#include "features/examples_image_shortcuts/remove_objects/models/remove_object_data.h"
#include "features/examples_image_shortcuts/replace_background/models/background_replacement_data.h"
#include "features/examples_image_shortcuts/replace_element/models/replace_element_data.h"
#include "features/home/widgets/empty_imagine_chat_state.h"

#include "core/di/service_locator.h"
#include "data/services/file_picker_service.h"
#include "shared/services/sheets.h"

#include "app/features/home/home_cubit_fixture.h"
#include "app/shared/kit_harness.h"
#include "support/settle_events.h"

#include <QScrollArea>
#include <QTest>

namespace {

// Builds a picture that carries its bytes as a data URL and has no file path, so sending it needs
// no file on disk. The id also gives the file name.
AttachmentModel inlinePicture(const QString& id) {
    AttachmentModel record = AttachmentModel::fromFile(id + QStringLiteral(".png"), QString(), 10,
                                                       QStringLiteral("image/png"), {id});
    record.base64Data = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(pngBytes().toBase64());
    return record;
}

// One row per card: the widget to click, the record its sheet should yield, and what the resulting
// exchange must look like. The record is a function, so its pictures are made when the test runs
// and not while the rows are listed.
struct CardCase {
    const char* name;
    const char* card;
    std::function<QVariant()> record;
    QString requestName;
    // Pictures expected on the request message and again in every body sent to the gateway.
    qsizetype images;
    // Requests expected at the gateway, one per prompt. Rows that leave this out expect three.
    qsizetype prompts = 3;
};

// The parameter interface is mixed in because the base fixture already supplies the test class.
// That lets TEST_P and TEST_F share this setup, but a TEST_F body must not call GetParam(), as it
// has no row.
class ShortcutCards : public HomeCubitFixture, public ::testing::WithParamInterface<CardCase> {
protected:
    ShortcutCards() {
        // The sheet history is shared static state, so it is cleared on both sides of a test;
        // otherwise the count of one opened sheet would include earlier ones.
        Sheets::clearHistory();
        // The sheets take the file picker from the app's container, even when answered without showing.
        awaitTask(serviceLocator().reset());
        serviceLocator().registerLazySingleton<FilePickerService>(
            [] { return std::make_shared<FilePickerService>(); });
        // Every completion is answered with one tiny picture and an empty text, so a batch
        // finishes without depending on what was asked.
        gateway.setCompletionHandler([](const QJsonObject&) {
            return ScriptedReply::json(
                LocalGateway::imageCompletion(QString(), {LocalGateway::tinyPngDataUrl()}));
        });
        m_scroll = new QScrollArea;
        m_scroll->setWidgetResizable(true);
        m_state = new EmptyImagineChatState(cubit, m_scroll);
        // The scroll area takes ownership of the state widget here, and the harness is then given
        // the scroll area. Both members stay plain pointers that must not be deleted by hand.
        m_scroll->setWidget(m_state);
        m_harness.add(m_scroll);
        m_harness.root->show();
        settleEvents();
    }
    ~ShortcutCards() override {
        // The widgets go first, while the cubit in the base fixture still exists, since the state
        // widget was built with it. Pending events then run before the container they may need is
        // emptied.
        m_harness.root.reset();
        settleEvents();
        Sheets::clearHistory();
        awaitTask(serviceLocator().reset());
    }

    // Clicks a card found by its object name. A failed ASSERT here leaves only this helper, and
    // the calling test carries on with its own checks.
    void tap(const char* name) {
        QWidget* card = m_state->findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(card, nullptr);
        ASSERT_TRUE(card->isEnabled());
        // A card may lie below the visible part of the scroll area, so it is scrolled into view
        // and the scroll is settled before the click is aimed at its centre.
        m_scroll->ensureWidgetVisible(card);
        settleEvents();
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        settleEvents();
    }

    KitHarness m_harness{{800, 1000}};
    QScrollArea* m_scroll = nullptr;
    EmptyImagineChatState* m_state = nullptr;
};

TEST_P(ShortcutCards, SendTheSheetsRequestThroughTheirBatch) {
    const CardCase& row = GetParam();
    // The answer has to be queued before the tap, because the sheet takes it the moment it is
    // asked for.
    Sheets::setNextResult(row.record());
    tap(row.card);
    // The exchange is finished once there are two messages, the request and the reply, and the
    // reply has stopped loading. The event loop keeps running meanwhile, for up to ten seconds.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            const QList<UnifiedChatMessageModel>& messages = cubit->state().unifiedMessages;
            return messages.size() == 2 && !messages.last().isLoading;
        },
        10000));
    ASSERT_EQ(Sheets::history().size(), 1);
    const QList<UnifiedChatMessageModel>& messages = cubit->state().unifiedMessages;
    // Several cards share the name "Scene Generation Request", so this alone does not tell which
    // card sent the message; the picture and prompt counts narrow it down.
    EXPECT_EQ(messages.first().senderName, row.requestName);
    EXPECT_EQ(messages.first().attachments.size(), row.images);
    EXPECT_TRUE(messages.first().content.startsWith(QStringLiteral("Variation 1:\n")));
    // The message lists its prompts under numbered headings, so counting the word gives the number
    // of prompts: three by default, four for the angles row.
    EXPECT_EQ(messages.first().content.count(QStringLiteral("Variation ")), row.prompts);
    EXPECT_FALSE(messages.last().hasError) << qPrintable(messages.last().content);
    const QList<QJsonObject> sent = gateway.completionBodies();
    ASSERT_EQ(sent.size(), row.prompts);
    // Each prompt travels as its own request with a single message. With two pictures that makes
    // three parts, one text and two images, in every body.
    for (const QJsonObject& body : sent) {
        EXPECT_EQ(body.value(u"model").toString(), QStringLiteral("google/gemini-2.5-flash-image"));
        const QJsonArray parts =
            body.value(u"messages").toArray().first().toObject().value(u"content").toArray();
        EXPECT_EQ(parts.size(), 1 + row.images) << "the prompt and every picture inline";
    }
    // The exchange goes to the backend as well; the test ends once it is there, not with the save under way.
    EXPECT_TRUE(QTest::qWaitFor([this] { return cloudMessageCount() == 2; }, 10000)) << cloudMessageCount();
}

TEST_F(ShortcutCards, ADismissedSheetSendsNothing) {
    // An invalid QVariant stands for a sheet closed without a result.
    Sheets::setNextResult(QVariant());
    tap("addPersonToSceneCard");
    // The single history entry shows that the sheet was really asked for, so the empty message
    // list below is not just a click that missed.
    EXPECT_EQ(Sheets::history().size(), 1);
    EXPECT_TRUE(cubit->state().unifiedMessages.isEmpty());
    EXPECT_TRUE(gateway.completionBodies().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cards, ShortcutCards,
    ::testing::Values(
        CardCase{"add_person_to_scene", "addPersonToSceneCard",
                 [] {
                     return QVariant::fromValue(SceneGenerationData{inlinePicture(QStringLiteral("person")),
                                                                    inlinePicture(QStringLiteral("scene")),
                                                                    QStringLiteral("a beach")});
                 },
                 QStringLiteral("Scene Generation Request"), 2},
        CardCase{"change_facial_expression", "changeFacialExpressionCard",
                 [] {
                     return QVariant::fromValue(ExpressionChangeData{inlinePicture(QStringLiteral("person")),
                                                                     QStringLiteral("happy")});
                 },
                 QStringLiteral("Expression Change Request"), 1},
        CardCase{"change_illustration_colors", "changeIllustrationColorsCard",
                 [] {
                     return QVariant::fromValue(IllustrationColorChangeData{
                         inlinePicture(QStringLiteral("drawing")), QStringLiteral("the sky in blue")});
                 },
                 QStringLiteral("Color Change Request"), 1},
        CardCase{"edit_illustrations", "editIllustrationsCard",
                 [] {
                     return QVariant::fromValue(EditIllustrationData{inlinePicture(QStringLiteral("drawing")),
                                                                     QStringLiteral("a hat")});
                 },
                 QStringLiteral("Edit Illustration Request"), 1},
        CardCase{"remove_objects", "removeObjectsCard",
                 [] {
                     return QVariant::fromValue(RemoveObjectData{inlinePicture(QStringLiteral("photo")),
                                                                 QStringLiteral("the logo")});
                 },
                 QStringLiteral("Scene Generation Request"), 1},
        CardCase{"swap_backgrounds", "swapBackgroundsCard",
                 [] {
                     return QVariant::fromValue(
                         BackgroundReplacementData{inlinePicture(QStringLiteral("subject")),
                                                   inlinePicture(QStringLiteral("studio")), QString()});
                 },
                 QStringLiteral("Scene Generation Request"), 2},
        CardCase{"clothes_swap", "clothesSwapCard",
                 [] {
                     return QVariant::fromValue(ClothesSwapData{inlinePicture(QStringLiteral("character")),
                                                                inlinePicture(QStringLiteral("jacket")),
                                                                std::nullopt, QStringLiteral("1:1")});
                 },
                 QStringLiteral("Clothes Swap Request"), 2},
        CardCase{"multiple_angles", "createMultipleAnglesCard",
                 [] {
                     // Four angles give four requests, and each carries both pictures rather than
                     // one picture per angle.
                     return QVariant::fromValue(AngleGenerationData{
                         {inlinePicture(QStringLiteral("front")), inlinePicture(QStringLiteral("side"))}, 4});
                 },
                 QStringLiteral("Scene Generation Request"), 2, 4},
        CardCase{"replace_element", "replaceElementCard",
                 [] {
                     // Without a reference picture this card asks once, which is why the row sets
                     // its prompt count to 1. The next row adds a reference and goes back to the
                     // default three, with two pictures.
                     return QVariant::fromValue(ReplaceElementData{inlinePicture(QStringLiteral("yard")),
                                                                   QStringLiteral("the dog with a cat"),
                                                                   std::nullopt});
                 },
                 QStringLiteral("Replace Element Request"), 1, 1},
        CardCase{"replace_element_with_reference", "replaceElementCard",
                 [] {
                     return QVariant::fromValue(ReplaceElementData{inlinePicture(QStringLiteral("yard")),
                                                                   QStringLiteral("the dog with a cat"),
                                                                   inlinePicture(QStringLiteral("cat"))});
                 },
                 QStringLiteral("Replace Element Request"), 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
