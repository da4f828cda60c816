/*
 * Runs the cubit's six image-batch operations against a gateway that answers according to each
 * variation's own text, so the inputs alone decide what succeeds. The shared test takes every
 * operation through success, partial success, failure and an empty list in one chat, then compares
 * the screen with the device's and the backend's copies. The other tests look at the pictures
 * inside the requests and at what happens when the chat changes during a batch. For those moments
 * a gate holds the reply: start the batch, wait for its request, act, open the gate, and only then
 * await the batch.
 */
#include "app/features/home/home_cubit_fixture.h"

#include "support/qt_printers.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace {

using BatchOperation = QCoro::Task<> (HomeCubit::*)(QStringList, QList<AttachmentModel>);

// One operation and the texts it must show. Since all six share a signature, a member pointer lets
// a single test body run them all.
struct BatchMember {
    const char* name;
    BatchOperation operation;
    const char* senderName;
    // Some operations have a wording of their own for one variation, while others put the number 1
    // into the general text; this is why the two loading texts are stored separately.
    const char* loadingForOne;
    const char* loadingForThree;
    // Holds its "(s)" as part of the text, so it reads the same after 1 and after 3.
    const char* resultNoun;
    // Ends just before the count, which the test adds, as in "All " followed by "2 attempt(s)
    // failed."
    const char* allFailedOpening;
};

// The texts of each member, as the image-shortcut presets show them.
const BatchMember kBatchMembers[] = {
    {"scene_generation", &HomeCubit::processSceneGenerationBatch, "Scene Generation Request",
     "Generating scene composition...", "Generating 3 scene variations...", "scene variation(s)",
     "Failed to generate scene variations. All "},
    {"edit_illustrations", &HomeCubit::processEditIllustrationsBatch, "Edit Illustration Request",
     "Generating 1 illustration edit variation(s)...", "Generating 3 illustration edit variation(s)...",
     "illustration edit variation(s)", "Failed to generate illustration edit variations. All "},
    {"illustration_color_change", &HomeCubit::processIllustrationColorChangeBatch, "Color Change Request",
     "Generating 1 color variation(s)...", "Generating 3 color variation(s)...", "color variation(s)",
     "Failed to generate color variations. All "},
    {"facial_expression", &HomeCubit::processFacialExpressionBatch, "Expression Change Request",
     "Generating 1 expression variation(s)...", "Generating 3 expression variation(s)...",
     "expression variation(s)", "Failed to generate expression variations. All "},
    {"clothes_swap", &HomeCubit::processClothesSwapBatch, "Clothes Swap Request",
     "Generating 1 clothes swap variations...", "Generating 3 clothes swap variations...",
     "clothes swap variation(s)", "Failed to generate clothes swap variations. All "},
    {"replace_element", &HomeCubit::processReplaceElementBatch, "Replace Element Request",
     "Replacing element in image...", "Generating 3 element replacement variations...",
     "element replacement variation(s)", "Failed to replace element. All "},
};

// Puts a number behind the same small picture, so that images in one reply have different
// addresses and can be told apart.
QString imageUrlNumber(int n) {
    return LocalGateway::tinyPngDataUrl() + QStringLiteral("#") + QString::number(n);
}

// The variation text of a request, whether sent as a text or as parts.
QString variationOf(const QJsonObject& body) {
    // Without pictures the content is a plain string; with them it is a list whose first part
    // holds the text. If neither is there, the result is an empty string, which the handler
    // answers without an image.
    const QJsonValue content = body.value(u"messages").toArray().first().toObject().value(u"content");
    return content.isArray() ? content.toArray().first().toObject().value(u"text").toString()
                             : content.toString();
}

class HomeCubitBatchesTest : public HomeCubitFixture {
protected:
    /// Variations answer by their text: "images N" with N images, "fails" with an error status, anything
    /// else with no image; "held ..." waits for `gate` first.
    void answerByVariation(std::shared_ptr<GatewayGate> gate = {}) {
        // The handler keeps its own share of the gate, so the gate lives as long as the handler
        // may still use it.
        gateway.setCompletionHandler([gate](const QJsonObject& body) {
            const QString variation = variationOf(body);
            // Only the start of the text is tested here, so after the gate opens "held images 1"
            // goes on and is answered as one image.
            if (gate && variation.startsWith(QLatin1String("held"))) {
                gate->pass();
            }
            if (variation.endsWith(QLatin1String("fails"))) {
                return LocalGateway::errorReply(500, QStringLiteral("Image model down"));
            }
            // Adding 7 skips "images " and leaves the number: in "held images 1" the word is found
            // at 5, and the text from 12 on is "1". When the word is missing the index is -1, and
            // the loop's first condition keeps that from being read as a position.
            const qsizetype at = variation.indexOf(QLatin1String("images "));
            QStringList urls;
            for (int i = 0; at >= 0 && i < variation.mid(at + 7).toInt(); ++i) {
                urls.append(imageUrlNumber(i));
            }
            // With no addresses the reply is still a successful one, only without a picture, which
            // the cubit has to count as a failed variation.
            return ScriptedReply::json(urls.isEmpty() ? LocalGateway::completion(QStringLiteral("No picture"))
                                                      : LocalGateway::imageCompletion(QString(), urls));
        });
    }

    // Runs a batch to its end. Tests that look at the state in between call the operation
    // themselves and keep the task.
    void run(const BatchMember& member, const QStringList& variations,
             const QList<AttachmentModel>& attachments = {}) {
        // The operator ->* needs a plain pointer, hence the get().
        awaitTask((cubit.get()->*member.operation)(variations, attachments));
    }

    // A picture whose content is only in `base64Data`, with no file behind it. The tests pass bare
    // base64, a whole data URL or nothing at all, while the type is image/png each time.
    static AttachmentModel picture(const QString& name, const QString& base64) {
        AttachmentModel attachment =
            AttachmentModel::fromFile(name, QString(), 10, QStringLiteral("image/png"));
        attachment.base64Data = base64;
        return attachment;
    }
};

class ImageBatchMembers : public HomeCubitBatchesTest, public ::testing::WithParamInterface<BatchMember> {};

// The batches run one after another in the same chat, so each adds to the messages of those before
// it, and the numbers at the end depend on how many ran and in which order.
TEST_P(ImageBatchMembers, ShowTheirLoadingTextsAndCountWhatCameBack) {
    const BatchMember& member = GetParam();
    const QString noun = QString::fromUtf8(member.resultNoun);

    // One variation, held so the loading message can be seen.
    const auto gate = std::make_shared<GatewayGate>();
    answerByVariation(gate);
    // A QCoro task starts at once and runs to its first wait, so the request is already on its way
    // here. Awaiting it now would never end, because the gate opens only further down.
    QCoro::Task<> single = (cubit.get()->*member.operation)({QStringLiteral("held images 1")}, {});
    ASSERT_TRUE(waitForCompletions(1));
    ASSERT_EQ(cubit->state().unifiedMessages.size(), 2);
    const UnifiedChatMessageModel request = cubit->state().unifiedMessages[0];
    // The request's text numbers each variation and puts it on a line of its own.
    EXPECT_EQ(request.content, QStringLiteral("Variation 1:\nheld images 1"));
    EXPECT_EQ(request.senderName, QString::fromUtf8(member.senderName));
    EXPECT_TRUE(request.isMine);
    const UnifiedChatMessageModel loading = cubit->state().unifiedMessages[1];
    EXPECT_TRUE(loading.isLoading);
    EXPECT_EQ(loading.content, QString::fromUtf8(member.loadingForOne));
    gate->open();
    awaitTask(std::move(single));
    // One variation with one image gets no "(n total images)" at the end, unlike the results with
    // several images below.
    EXPECT_EQ(shownContents().last(), QStringLiteral("Successfully generated 1 ") + noun);

    // Three variations with one, two and no images: a partial result naming both counts.
    QCoro::Task<> partial = (cubit.get()->*member.operation)(
        {QStringLiteral("images 1"), QStringLiteral("images 2"), QStringLiteral("none")}, {});
    // Nothing is held this time. The loading text can still be read because no event has been
    // processed since the task began, so no reply has arrived.
    EXPECT_EQ(cubit->state().unifiedMessages.last().content, QString::fromUtf8(member.loadingForThree));
    awaitTask(std::move(partial));
    // Copied rather than referenced, as it is compared again near the end, after further batches
    // have changed the list.
    const UnifiedChatMessageModel result = cubit->state().unifiedMessages.last();
    // Two of the three variations brought images, and 1 + 2 + 0 makes 3 in total. The reply
    // without a picture lowers the first number but does not mark the message as an error.
    EXPECT_EQ(result.content, QStringLiteral("Generated 2/3 ") + noun + QStringLiteral(" (3 total images)"));
    EXPECT_EQ(result.contentType, MessageContentType::mixed);
    ASSERT_TRUE(result.generatedImages);
    EXPECT_EQ(result.generatedImages->size(), 3);
    EXPECT_FALSE(result.hasError);
    EXPECT_EQ(result.senderName, QStringLiteral("Assistant"));

    // Every variation succeeds with two images: the text counts variations and names the images.
    run(member, {QStringLiteral("images 2"), QStringLiteral("images 2"), QStringLiteral("images 2")});
    EXPECT_EQ(shownContents().last(),
              QStringLiteral("Successfully generated 3 ") + noun + QStringLiteral(" (6 total images)"));

    // Every request fails.
    run(member, {QStringLiteral("a fails"), QStringLiteral("b fails")});
    // Both attempts are counted in the text, and unlike the partial result this message carries
    // the error flag.
    EXPECT_EQ(shownContents().last(), QString::fromUtf8(member.allFailedOpening) +
                                          QStringLiteral("2 attempt(s) failed. Please try again."));
    EXPECT_TRUE(cubit->state().unifiedMessages.last().hasError);

    // The batches are the chat's, kept on the device with their pictures, so "+" has them to keep.
    ASSERT_TRUE(cubit->state().chatId);
    const std::optional<ChatHistory> kept = storedChat(*cubit->state().chatId);
    ASSERT_TRUE(kept);
    // Reduces each message to its text and its number of pictures, so a mismatch can be read in
    // the failure output. A message without a picture list counts as 0.
    const auto described = [](const QList<UnifiedChatMessageModel>& messages) {
        QStringList lines;
        for (const UnifiedChatMessageModel& message : messages) {
            lines.append(message.content +
                         QStringLiteral(" | %1 pictures")
                             .arg(message.generatedImages.value_or(QList<OpenRouterImageModel>{}).size()));
        }
        return lines;
    };
    EXPECT_EQ(described(kept->messages), described(cubit->state().unifiedMessages));
    // The backend's copy holds each batch that made pictures, with its pictures; the failed one stays
    // on the device alone, as a failed answer does.
    const QString threeOfThree =
        QStringLiteral("Successfully generated 3 ") + noun + QStringLiteral(" (6 total images)");
    // Each batch leaves a request and a result, so messages 0 and 1 belong to the held one, 2 and
    // 3 to the partial one, 4 and 5 to the full one, and 6 and 7 to the failed one. The first six
    // are expected here, and neither message of the failed batch is.
    EXPECT_EQ(cloudMessages(*cubit->state().chatId),
              (QStringList{QStringLiteral("user: Variation 1:\nheld images 1"),
                           QStringLiteral("assistant: Successfully generated 1 ") + noun,
                           QStringLiteral("user: ") + kept->messages[2].content,
                           QStringLiteral("assistant: ") + result.content,
                           QStringLiteral("user: ") + kept->messages[4].content,
                           QStringLiteral("assistant: ") + threeOfThree}));
    // The message is looked up by its text, which works because only one batch in this chat ends
    // with these counts.
    const QJsonArray cloudPictures =
        cloudMetadataOfContent(threeOfThree)
            .value(QLatin1String(UnifiedChatMessageModel::kGeneratedImagesMetadataKey))
            .toArray();
    ASSERT_EQ(cloudPictures.size(), 6);
    // Message 5 is the result of the full batch. Its first picture must come back from the
    // backend's JSON equal to the one kept on the device.
    EXPECT_EQ(OpenRouterImageModel::fromJson(cloudPictures.first().toObject()),
              kept->messages[5].generatedImages->first());

    // No variations at all.
    run(member, {});
    // An empty list counts as a batch in which everything failed, so it ends with the same text
    // and a count of 0 instead of leaving the chat as it was.
    EXPECT_EQ(shownContents().last(), QString::fromUtf8(member.allFailedOpening) +
                                          QStringLiteral("0 attempt(s) failed. Please try again."));

    for (const UnifiedChatMessageModel& message : cubit->state().unifiedMessages) {
        EXPECT_FALSE(message.isLoading) << "every loading message went";
    }
    // Five batches ran (held, partial, full, failed and empty), each leaving its request and its
    // result: 5 x 2 = 10. A loading message left behind would raise the number.
    EXPECT_EQ(cubit->state().unifiedMessages.size(), 10);
}

// Makes one test for each row of the table, named after the row.
INSTANTIATE_TEST_SUITE_P(Batches, ImageBatchMembers, ::testing::ValuesIn(kBatchMembers),
                         [](const ::testing::TestParamInfo<BatchMember>& info) {
                             return std::string(info.param.name);
                         });

// Four files go in and two come out as images: the PDF is left out for its type, the empty picture
// for its missing data.
TEST_F(HomeCubitBatchesTest, SendsImagesInlineAndLeavesOtherFilesOut) {
    answerByVariation();
    AttachmentModel pdf = AttachmentModel::fromFile(QStringLiteral("brief.pdf"), QString(), 10,
                                                    QStringLiteral("application/pdf"));
    // The PDF gets data of its own, so that only its type can be the reason for leaving it out.
    pdf.base64Data = QStringLiteral("JVBERi0=");
    const QString dataUrl = QStringLiteral("data:image/jpeg;base64,/9j/4AAQ");
    // The first picture is bare base64 and must get a prefix made from its type. The third is
    // already a data URL and must keep its own image/jpeg, although its model says image/png.
    const QList<AttachmentModel> attachments{picture(QStringLiteral("plain.png"), QStringLiteral("iVBORw0K")),
                                             pdf, picture(QStringLiteral("ready.jpg"), dataUrl),
                                             picture(QStringLiteral("empty.png"), QString())};
    run(kBatchMembers[0], {QStringLiteral("images 1")}, attachments);

    EXPECT_EQ(cubit->state().unifiedMessages[0].attachments.size(), 4)
        << "the request message shows every file";
    const QJsonObject body = lastBody();
    EXPECT_EQ(body.value(u"model").toString(), QStringLiteral("google/gemini-2.5-flash-image"));
    EXPECT_TRUE(body.value(u"modalities").toArray().contains(QStringLiteral("image")));
    const QJsonArray parts = body.value(u"messages").toArray().first().toObject().value(u"content").toArray();
    // One text part and two image parts, in the order in which the files were attached.
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0].toObject().value(u"text").toString(), QStringLiteral("images 1"));
    EXPECT_EQ(parts[1].toObject().value(u"image_url").toObject().value(u"url").toString(),
              QStringLiteral("data:image/png;base64,iVBORw0K"));
    EXPECT_EQ(parts[2].toObject().value(u"image_url").toObject().value(u"url").toString(), dataUrl);
    EXPECT_EQ(parts[2].toObject().value(u"image_url").toObject().value(u"detail").toString(),
              QStringLiteral("auto"));
}

// Encodes an image in memory and returns it as bare base64, without a data URL prefix, in the form
// `picture` takes.
QString base64Picture(const QImage& image, const char* format,
                      QImageIOHandler::Transformations orientation = QImageIOHandler::TransformationNone) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // Has to be set before the write. For JPEG the orientation is stored as a tag and the pixels
    // stay as they are, so a reader must apply the tag to see the picture upright.
    writer.setTransformation(orientation);
    EXPECT_TRUE(writer.write(image));
    return QString::fromLatin1(bytes.toBase64());
}

// The format has an alpha channel even when the colour is opaque, so the channel alone does not
// say whether a picture is see-through.
QImage filled(int width, int height, const QColor& colour) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Checks size and format by decoding what reached the gateway: a wide picture, a see-through one,
// a turned photo and a small one.
TEST_F(HomeCubitBatchesTest, PicturesTravelScaledToTheirLongSideLimitAndReencoded) {
    answerByVariation();
    QImage seeThrough = filled(2500, 2500, Qt::red);
    // A single transparent pixel is enough: this picture must stay PNG, as JPEG cannot hold
    // transparency, while the opaque PNGs are expected as JPEG.
    seeThrough.setPixelColor(0, 0, Qt::transparent);
    const QList<AttachmentModel> attachments{
        picture(QStringLiteral("wide.png"), base64Picture(filled(3000, 1000, Qt::blue), "png")),
        picture(QStringLiteral("clear.png"),
                QStringLiteral("data:image/png;base64,") + base64Picture(seeThrough, "png")),
        // Taken with the camera turned: the tag says the picture stands upright.
        picture(QStringLiteral("turned.jpg"), base64Picture(filled(3000, 1000, Qt::green), "jpeg",
                                                            QImageIOHandler::TransformationRotate90)),
        picture(QStringLiteral("small.png"), base64Picture(filled(40, 30, Qt::white), "png"))};
    // Two variations lead to two requests, whose pictures are compared with each other below.
    run(kBatchMembers[0], {QStringLiteral("images 1"), QStringLiteral("images 1")}, attachments);

    const QList<QJsonObject> bodies = gateway.completionBodies();
    ASSERT_EQ(bodies.size(), 2);
    struct Arrived {
        const char* mime;
        QSize size;
    };
    // The long side is limited to 2048, so 3000 x 1000 becomes 2048 x 682 (1000 x 2048 / 3000 is
    // 682.67, cut down), and 2500 x 2500 becomes 2048 x 2048. The turned photo has the same
    // numbers the other way round, and the small picture is not enlarged.
    const Arrived expected[] = {{"image/jpeg", {2048, 682}},
                                {"image/png", {2048, 2048}},
                                {"image/jpeg", {682, 2048}},
                                {"image/jpeg", {40, 30}}};
    QStringList firstUrls;
    for (const QJsonObject& body : bodies) {
        const QJsonArray parts =
            body.value(u"messages").toArray().first().toObject().value(u"content").toArray();
        // The text comes first, then the four pictures, which is why picture i is read from part i
        // + 1.
        ASSERT_EQ(parts.size(), 5);
        QStringList urls;
        for (int i = 0; i < 4; ++i) {
            const QString url =
                parts[i + 1].toObject().value(u"image_url").toObject().value(u"url").toString();
            const QString prefix = QStringLiteral("data:%1;base64,").arg(QLatin1String(expected[i].mime));
            // Stops here on a wrong format, since the prefix's length is used next to find where
            // the base64 begins.
            ASSERT_TRUE(url.startsWith(prefix)) << i << ": " << url.left(40).toStdString();
            const QImage arrived =
                QImage::fromData(QByteArray::fromBase64(url.mid(prefix.size()).toLatin1()));
            EXPECT_EQ(arrived.size(), expected[i].size) << i;
            urls.append(url);
        }
        // The first request sets the pictures that the others are compared with.
        if (firstUrls.isEmpty()) {
            firstUrls = urls;
        }
        EXPECT_EQ(urls, firstUrls) << "every request carries the same pictures";
    }
    EXPECT_EQ(cubit->state().unifiedMessages[0].attachments, attachments)
        << "the request message keeps the pictures as they were picked";
}

// Sends an ordinary message while a batch is waiting, and checks that the batch's result goes to
// the end of the list and not to the place where its loading message stood.
TEST_F(HomeCubitBatchesTest, AMessageSentDuringTheBatchStaysBeforeTheResult) {
    const auto gate = std::make_shared<GatewayGate>();
    answerByVariation(gate);
    QCoro::Task<> batch = cubit->processSceneGenerationBatch({QStringLiteral("held images 1")}, {});
    // Waits until the gateway has the batch's request, so that the message below is certain to be
    // sent during the batch.
    ASSERT_TRUE(waitForCompletions(1));
    // This runs to its end, answer included, while the batch is still held.
    ASSERT_EQ(send(QStringLiteral("Meanwhile")), nullptr);
    gate->open();
    awaitTask(std::move(batch));
    const QStringList contents = shownContents();
    // The order is the batch's request, "Meanwhile", its answer and the batch's result. The
    // loading message is gone, or there would be five.
    ASSERT_EQ(contents.size(), 4);
    EXPECT_EQ(contents[1], QStringLiteral("Meanwhile"));
    EXPECT_EQ(contents[3], QStringLiteral("Successfully generated 1 scene variation(s)"));
}

TEST_F(HomeCubitBatchesTest, AChatClearedDuringTheBatchGetsNoResult) {
    const auto gate = std::make_shared<GatewayGate>();
    answerByVariation(gate);
    QCoro::Task<> batch = cubit->processSceneGenerationBatch({QStringLiteral("held images 1")}, {});
    ASSERT_TRUE(waitForCompletions(1));
    // Clearing finishes before the gate opens, so the batch comes back to a chat that no longer
    // has its messages.
    awaitTask(cubit->clearChat());
    gate->open();
    // The batch has to be over before the check, since an empty list would prove nothing while the
    // result could still arrive.
    awaitTask(std::move(batch));
    EXPECT_TRUE(cubit->state().unifiedMessages.isEmpty());
}

}  // namespace
