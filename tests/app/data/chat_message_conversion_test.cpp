/*
 * Checks how a chat message is turned into a gateway request and how it is written to and read
 * from a Supabase row. For the gateway, attachments become parts built from files in a temporary
 * folder, while the plain conversion chooses text or image parts by content type. The row tests
 * write a message, change a column and read it back. Unknown role and content type texts fall back
 * to a default, but the bad rows listed at the end fail to read.
 */
#include "data/models/unified_chat_message_model.h"

#include "app/data/record_fixtures.h"
#include "core/exceptions/general_exception.h"
#include "core/json/json_read_error.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using fixtures::parse;
using fixtures::textMessage;

const QByteArray kPngBytes = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
const QByteArray kPdfBytes = QByteArrayLiteral("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");

class ChatMessageGatewayConversion : public ::testing::Test {
protected:
    // A failed assertion in SetUp() keeps the test body from running, so no test works with a
    // folder that could not be created.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // The file is written and closed before the attachment is made, so the bytes are on disk when
    // the conversion opens the path. The size comes from the same bytes.
    AttachmentModel fileAttachment(const QString& name, const QString& mimeType, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        return AttachmentModel::fromFile(name, path, bytes.size(), mimeType);
    }

    // List and flag are both set because the conversion sends parts only if they agree. A test of
    // the mismatch changes one of them afterwards.
    static UnifiedChatMessageModel withAttachments(const QString& content,
                                                   const QList<AttachmentModel>& attachments) {
        UnifiedChatMessageModel message = textMessage("m", content);
        message.attachments = attachments;
        message.hasAttachments = true;
        return message;
    }

    static QJsonArray contentArray(const OpenRouterMessageModel& message) {
        // Text content turned into an array would look like an empty parts list, so the kind is
        // checked first. The test that expects no parts at all depends on this.
        EXPECT_TRUE(message.partsContent() != nullptr) << "content is not a parts list";
        return message.contentJson().toArray();
    }

    // The MIME type goes in exactly as given, including its case. For "image/png" and a single
    // zero byte the result is data:image/png;base64,AA==.
    static QString dataUrl(const QString& mimeType, const QByteArray& bytes) {
        return QStringLiteral("data:") + mimeType + QStringLiteral(";base64,") +
               QString::fromLatin1(bytes.toBase64());
    }

    // Every test has its own fixture object and so its own folder, which Qt removes with its
    // contents when the object is destroyed.
    QTemporaryDir m_dir;
};

TEST_F(ChatMessageGatewayConversion, TextImageAndPdfBecomePartsInOrder) {
    const AttachmentModel png = fileAttachment("shot.png", "image/png", kPngBytes);
    const AttachmentModel pdf = fileAttachment("paper.pdf", "application/pdf", kPdfBytes);
    // The text comes first, then the attachments in list order. The PNG becomes an image_url part,
    // and the PDF a file part that also carries the file name.
    const OpenRouterMessageModel message =
        withAttachments("Compare", {png, pdf}).toOpenRouterMessageWithAttachments();

    EXPECT_EQ(message.role, OpenRouterMessageRoleEnum::user);
    const QJsonArray parts = contentArray(message);
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0].toObject(), parse(R"({"type": "text", "text": "Compare"})"));
    QJsonObject image = parse(R"({"type": "image_url", "image_url": {}})");
    image.insert(u"image_url", QJsonObject{{"url", dataUrl("image/png", kPngBytes)}});
    EXPECT_EQ(parts[1].toObject(), image);
    QJsonObject file;
    file.insert(u"filename", "paper.pdf");
    file.insert(u"file_data", dataUrl("application/pdf", kPdfBytes));
    EXPECT_EQ(parts[2].toObject(), (QJsonObject{{"type", "file"}, {"file", file}}));
}

TEST_F(ChatMessageGatewayConversion, FlagAndListMustAgreeForPartsToBeSent) {
    const AttachmentModel png = fileAttachment("shot.png", "image/png", kPngBytes);
    // One message has an attachment but no flag, the other a flag but no attachment. Both must go
    // out as plain text instead of a parts list.
    UnifiedChatMessageModel flagOff = withAttachments("Look", {png});
    flagOff.hasAttachments = false;
    UnifiedChatMessageModel listEmpty = withAttachments("Look", {});
    for (const UnifiedChatMessageModel& message : {flagOff, listEmpty}) {
        const OpenRouterMessageModel converted = message.toOpenRouterMessageWithAttachments();
        // This has to be an assertion that stops the test, because the next line dereferences the
        // pointer.
        ASSERT_NE(converted.textContent(), nullptr);
        EXPECT_EQ(*converted.textContent(), QStringLiteral("Look"));
    }
}

TEST_F(ChatMessageGatewayConversion, AttachmentsThatCannotTravelAreLeftOut) {
    // The local file exists, yet the attachment is still left out: the storage type decides, not
    // whether the path could be read.
    AttachmentModel cloudOnly = fileAttachment("remote.png", "image/png", kPngBytes);
    cloudOnly.storageType = AttachmentStorageType::cloud;
    cloudOnly.cloudUrl = "https://cdn.example.test/remote.png";
    AttachmentModel gone = fileAttachment("gone.png", "image/png", kPngBytes);
    // The file is removed after the attachment was built, so the record looks complete and the
    // trouble shows up only when the conversion wants the bytes.
    QFile::remove(gone.path);
    const QList<AttachmentModel> attachments{
        fileAttachment("photo.heic", "image/heic", kPngBytes),
        fileAttachment("PAPER.PDF", "APPLICATION/PDF", kPdfBytes),
        fileAttachment("notes.docx",
                       "application/vnd.openxmlformats-officedocument.wordprocessingml.document", "PK"),
        cloudOnly,
        gone,
    };
    const OpenRouterMessageModel message =
        withAttachments("", attachments).toOpenRouterMessageWithAttachments();
    // The message text is empty and adds no text part either. The result is still a parts list,
    // just one with nothing in it.
    EXPECT_EQ(contentArray(message), QJsonArray());
}

TEST_F(ChatMessageGatewayConversion, TravellingMimeTypeOfAnotherKindBecomesAFilePart) {
    const AttachmentModel upper = fileAttachment("SHOT.PNG", "IMAGE/PNG", kPngBytes);
    // The premise of this test: fromFile() does not take the upper-case type for an image. The
    // conversion accepts it all the same, but sends it as a file part instead of an image_url
    // part.
    ASSERT_EQ(upper.type, AttachmentType::other);
    const QJsonArray parts = contentArray(withAttachments("", {upper}).toOpenRouterMessageWithAttachments());
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts[0].toObject().value(u"type").toString(), QStringLiteral("file"));
    EXPECT_EQ(parts[0].toObject().value(u"file").toObject().value(u"file_data").toString(),
              dataUrl("IMAGE/PNG", kPngBytes));
}

TEST_F(ChatMessageGatewayConversion, StoredBase64IsUsedWithoutReadingTheFile) {
    // No file is written under this path. If the conversion tried to read it, the attachment would
    // be left out and the list would have no part; instead the stored data URL is passed on
    // unchanged.
    AttachmentModel prepared =
        AttachmentModel::fromFile("x.png", m_dir.filePath("missing.png"), 10, "image/png",
                                  {.base64Data = QStringLiteral("data:image/png;base64,AA==")});
    const QJsonArray parts =
        contentArray(withAttachments("", {prepared}).toOpenRouterMessageWithAttachments());
    ASSERT_EQ(parts.size(), 1);
    EXPECT_EQ(parts[0].toObject().value(u"image_url").toObject().value(u"url").toString(),
              QStringLiteral("data:image/png;base64,AA=="));
}

TEST_F(ChatMessageGatewayConversion, ImagePartRefusesOtherKinds) {
    // The conversion gives a PDF a file part, so the refusal is tested by calling the image
    // formatter directly. Its message names the MIME type.
    const AttachmentModel pdf = fileAttachment("paper.pdf", "application/pdf", kPdfBytes);
    try {
        UnifiedChatMessageModel::formatImageAttachment(pdf);
        FAIL() << "no failure";
    } catch (const GeneralException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Attachment is not an image: application/pdf"));
    }
}

TEST(ChatMessagePlainConversion, ContentFollowsTheContentType) {
    const QList<OpenRouterImageContentModel> images{
        OpenRouterImageContentModel{.imageUrl = {.url = "https://img.test/1.png"}},
        OpenRouterImageContentModel{.imageUrl = {.url = "https://img.test/2.png", .detail = "low"}},
    };
    // One message with a caption and two images is converted three times, and the content type
    // decides what is sent, not which fields are filled. As image it loses the caption, as mixed
    // the caption leads, and as text the images are dropped.
    UnifiedChatMessageModel message = textMessage("m", "Caption");
    message.images = images;

    message.contentType = MessageContentType::image;
    EXPECT_EQ(message.toOpenRouterMessage(),
              OpenRouterMessageModel::fromParts(OpenRouterMessageRoleEnum::user, {images[0], images[1]}));

    message.contentType = MessageContentType::mixed;
    EXPECT_EQ(message.toOpenRouterMessage(),
              OpenRouterMessageModel::fromParts(
                  OpenRouterMessageRoleEnum::user,
                  {OpenRouterTextContentModel{.text = "Caption"}, images[0], images[1]}));

    message.contentType = MessageContentType::text;
    EXPECT_EQ(message.toOpenRouterMessage(),
              OpenRouterMessageModel::fromText(OpenRouterMessageRoleEnum::user, "Caption"));
}

TEST(ChatMessagePlainConversion, GeneratedImagesGoBackAsTextAndRolesMapByName) {
    UnifiedChatMessageModel answer = textMessage("a", "");
    answer.role = ChatRole::assistant;
    answer.contentType = MessageContentType::image;
    // Only generatedImages is filled here, not images. Although the content type is image, the
    // message goes out as its text, which is empty, and the generated picture is not sent back.
    answer.generatedImages = QList{OpenRouterImageModel{.imageUrl = {.url = "data:image/png;base64,AA=="}}};
    EXPECT_EQ(answer.toOpenRouterMessage(),
              OpenRouterMessageModel::fromText(OpenRouterMessageRoleEnum::assistant, ""));

    UnifiedChatMessageModel tool = textMessage("t", "result");
    tool.role = ChatRole::tool;
    EXPECT_EQ(tool.toOpenRouterMessage().role, OpenRouterMessageRoleEnum::tool);
    tool.role = ChatRole::system;
    EXPECT_EQ(tool.toOpenRouterMessage().role, OpenRouterMessageRoleEnum::system);
}

TEST(ChatMessageRow, WritesAllColumnsWithNullsAndReadsBack) {
    const UnifiedChatMessageModel message = fixtures::fullMessage();
    const QJsonObject row = message.toSupabaseJson("session-1", "user-1");
    // The column count is the same for a full and a plain message, because absent values are
    // written as null instead of being left out. A new column means changing both counts.
    EXPECT_EQ(row.size(), 33);
    EXPECT_EQ(row.value(u"session_id").toString(), QStringLiteral("session-1"));
    EXPECT_EQ(row.value(u"user_id").toString(), QStringLiteral("user-1"));
    EXPECT_EQ(row.value(u"content_type").toString(), QStringLiteral("mixed"));
    EXPECT_EQ(row.value(u"usage_data").toObject(), parse(R"({"promptTokens": 12, "completionTokens": 34,
                                                             "totalTokens": 46})"));
    // Attachments are not part of this row, so the reader takes them as a separate argument.
    // Without them the message read back could not equal the original.
    EXPECT_FALSE(row.contains(u"attachments"));

    const UnifiedChatMessageModel read =
        UnifiedChatMessageModel::fromSupabaseJson(fixtures::reparsed(row), message.attachments);
    EXPECT_EQ(read, message);

    const QJsonObject plain = textMessage().toSupabaseJson("s", "u");
    EXPECT_EQ(plain.size(), 33);
    for (const char16_t* column :
         {u"usage_data", u"tool_calls", u"images", u"generated_images", u"metadata"}) {
        EXPECT_TRUE(plain.value(column).isNull()) << QString::fromUtf16(column).toStdString();
    }
}

TEST(ChatMessageRow, RowWithoutAttachmentRowsDoesNotClaimAttachments) {
    const UnifiedChatMessageModel message = fixtures::fullMessage();
    const QJsonObject row = message.toSupabaseJson("s", "u");
    // The row itself says there are attachments, but none are handed to the reader. The flag must
    // then be cleared, or the message would fail validation for a flag without a list.
    ASSERT_TRUE(row.value(u"has_attachments").toBool());
    const UnifiedChatMessageModel read = UnifiedChatMessageModel::fromSupabaseJson(row);
    EXPECT_FALSE(read.hasAttachments);
    EXPECT_TRUE(read.attachments.isEmpty());
    EXPECT_FALSE(read.validationErrors().contains(
        QStringLiteral("hasAttachments is true but attachments list is empty")));
}

// An undefined contentType stands for a row without that column, which is a different case from a
// column holding null.
struct RowTextCase {
    const char* name;
    QJsonValue role;
    QJsonValue contentType;
    ChatRole expectedRole;
    MessageContentType expectedType;
};

class ChatMessageRowTexts : public ::testing::TestWithParam<RowTextCase> {};

TEST_P(ChatMessageRowTexts, FallBackInsteadOfFailing) {
    QJsonObject row = textMessage().toSupabaseJson("s", "u");
    row.insert(u"role", GetParam().role);
    if (GetParam().contentType.isUndefined()) {
        row.remove(u"content_type");
    } else {
        row.insert(u"content_type", GetParam().contentType);
    }
    const UnifiedChatMessageModel read = UnifiedChatMessageModel::fromSupabaseJson(row);
    EXPECT_EQ(read.role, GetParam().expectedRole);
    EXPECT_EQ(read.contentType, GetParam().expectedType);
}

// Case is ignored, so "TOOLCALL" reads as toolCall. An unknown role becomes assistant; an unknown,
// missing or null content type becomes text.
INSTANTIATE_TEST_SUITE_P(Cases, ChatMessageRowTexts,
                         ::testing::Values(RowTextCase{"upper_case", "ASSISTANT", "TOOLCALL",
                                                       ChatRole::assistant, MessageContentType::toolCall},
                                           RowTextCase{"unknown", "moderator", "video", ChatRole::assistant,
                                                       MessageContentType::text},
                                           RowTextCase{"tool_response", "Tool", "toolresponse",
                                                       ChatRole::tool, MessageContentType::toolResponse},
                                           RowTextCase{"no_content_type", "system", QJsonValue::Undefined,
                                                       ChatRole::system, MessageContentType::text},
                                           RowTextCase{"null_content_type", "user", QJsonValue::Null,
                                                       ChatRole::user, MessageContentType::text}),
                         fixtures::rowName<::testing::TestParamInfo<RowTextCase>>);

struct BadRowCase {
    const char* name;
    const char16_t* column;
    QJsonValue value;
};

class ChatMessageBadRow : public ::testing::TestWithParam<BadRowCase> {};

TEST_P(ChatMessageBadRow, FailsToRead) {
    QJsonObject row = textMessage().toSupabaseJson("s", "u");
    if (GetParam().value.isUndefined()) {
        row.remove(QStringView(GetParam().column));
    } else {
        row.insert(QStringView(GetParam().column), GetParam().value);
    }
    EXPECT_THROW(UnifiedChatMessageModel::fromSupabaseJson(row), JsonReadError);
}

// A null role fails, while an unknown role text falls back: the column must hold text, whatever it
// says. The date has a thirteenth month, and metadata given as the text "{}" is not parsed into an
// object.
INSTANTIATE_TEST_SUITE_P(Cases, ChatMessageBadRow,
                         ::testing::Values(BadRowCase{"no_id", u"id", QJsonValue::Undefined},
                                           BadRowCase{"numeric_content", u"content", 3},
                                           BadRowCase{"no_role", u"role", QJsonValue::Null},
                                           BadRowCase{"bad_time", u"timestamp", "2025-13-01"},
                                           BadRowCase{"text_is_mine", u"is_mine", "yes"},
                                           BadRowCase{"images_as_object", u"images", QJsonObject{}},
                                           BadRowCase{"metadata_as_text", u"metadata", "{}"}),
                         fixtures::rowName<::testing::TestParamInfo<BadRowCase>>);

}  // namespace
