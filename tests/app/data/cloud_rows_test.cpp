/*
 * Checks how rows of the cloud tables for sessions, messages and attachments, and prompt records,
 * are read and written. Three functions supply a valid row for each table, and a parameterised
 * test changes one column and looks at whether the reader throws. The remaining tests cover what
 * that table cannot show: default values, fallbacks for unknown texts, the written form and the
 * round trip. Changing a base row affects both groups.
 */
#include "data/models/cloud/cloud_attachment.h"
#include "data/models/cloud/cloud_chat_message.h"
#include "data/models/cloud/cloud_chat_session.h"
#include "data/models/prompt_model.h"

#include "app/data/record_fixtures.h"
#include "core/json/json_read_error.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <functional>

namespace {

using fixtures::parse;

// Counters, flags and metadata are left out so that the defaults can be tested. The dates mix an
// offset with Z, and whole seconds with microseconds, which lets the writing test show that they
// come out in one form.
QJsonObject sessionRow() {
    return parse(R"({"id":"s-1","user_id":"u-1","title":"Trip","created_at":"2026-03-01T10:00:00+00:00",
        "updated_at":"2026-03-01T10:05:00.123456+00:00","last_message_at":"2026-03-01T10:05:00Z"})");
}

QJsonObject messageRow() {
    return parse(R"({"id":"m-1","session_id":"s-1","user_id":"u-1","role":"user","content":"Hello",
        "created_at":"2026-03-01T10:00:00Z","updated_at":"2026-03-01T10:00:00Z"})");
}

// The storage bucket and the thumbnail path are absent on purpose: one test expects the bucket's
// default, another a null thumbnail path in the written JSON.
QJsonObject attachmentRow() {
    return parse(R"({"id":"a-1","message_id":"m-1","user_id":"u-1","file_name":"photo.png","file_type":".png",
        "mime_type":"image/png","file_size":2048,"storage_path":"u-1/m-1/1_photo.png","attachment_type":"image",
        "source":"ai_generated","created_at":"2026-03-01T10:00:00Z","updated_at":"2026-03-01T10:00:00Z",
        "upload_status":"completed"})");
}

// A row changed in one column, and whether reading it fails.
struct RowReaderCase {
    const char* name;
    // A function instead of a finished object gives each case a fresh row, built when the test
    // runs.
    std::function<QJsonObject()> baseRow;
    // The reader returns nothing, because these cases only ask whether it throws.
    std::function<void(const QJsonObject&)> read;
    const char* column;
    QJsonValue value;  // Undefined removes the column
    bool fails;
};

class CloudRowReaderTest : public ::testing::TestWithParam<RowReaderCase> {};

TEST_P(CloudRowReaderTest, RequiredColumnsMustBePresentAndOfTheirKind) {
    QJsonObject row = GetParam().baseRow();
    if (GetParam().value.isUndefined()) {
        row.remove(QLatin1String(GetParam().column));
    } else {
        row.insert(QLatin1String(GetParam().column), GetParam().value);
    }
    if (GetParam().fails) {
        // Only a JsonReadError counts. Another exception type would fail the test even though the
        // row was refused.
        EXPECT_THROW(GetParam().read(row), JsonReadError);
    } else {
        EXPECT_NO_THROW(GetParam().read(row));
    }
}

// The three fromJson() functions return different types. These wrappers drop the result and give
// them one signature, so that they fit into the same field of the case table.
void readSession(const QJsonObject& row) {
    CloudChatSession::fromJson(row);
}
void readMessage(const QJsonObject& row) {
    CloudChatMessage::fromJson(row);
}
void readAttachment(const QJsonObject& row) {
    CloudAttachment::fromJson(row);
}

// A missing column and a null column are separate inputs. Qt marks an absent key as undefined,
// which is not the same as a stored null.
const QJsonValue kMissingColumn(QJsonValue::Undefined);
const QJsonValue kNullColumn(QJsonValue::Null);

// Four cases must pass: null for metadata, model_id and storage_bucket, and 10.0 as a token count,
// since JSON has one number type and the value is whole. The fraction 10.5 is refused, and texts
// such as "3" or "true" are not converted. Null is no general way out either: last_message_at,
// content and attachment_type refuse it.
INSTANTIATE_TEST_SUITE_P(
    Rows, CloudRowReaderTest,
    ::testing::Values(
        RowReaderCase{"session_last_message_at_null", sessionRow, readSession, "last_message_at", kNullColumn,
                      true},
        RowReaderCase{"session_title_missing", sessionRow, readSession, "title", kMissingColumn, true},
        RowReaderCase{"session_id_a_number", sessionRow, readSession, "id", QJsonValue(7), true},
        RowReaderCase{"session_created_at_no_date", sessionRow, readSession, "created_at",
                      QJsonValue("yesterday"), true},
        RowReaderCase{"session_message_count_fraction", sessionRow, readSession, "message_count",
                      QJsonValue(2.5), true},
        RowReaderCase{"session_message_count_text", sessionRow, readSession, "message_count", QJsonValue("3"),
                      true},
        RowReaderCase{"session_is_favorite_text", sessionRow, readSession, "is_favorite", QJsonValue("true"),
                      true},
        RowReaderCase{"session_metadata_null", sessionRow, readSession, "metadata", kNullColumn, false},
        RowReaderCase{"message_content_null", messageRow, readMessage, "content", kNullColumn, true},
        RowReaderCase{"message_role_missing", messageRow, readMessage, "role", kMissingColumn, true},
        RowReaderCase{"message_total_tokens_fraction", messageRow, readMessage, "total_tokens",
                      QJsonValue(10.5), true},
        RowReaderCase{"message_total_tokens_whole_double", messageRow, readMessage, "total_tokens",
                      QJsonValue(10.0), false},
        RowReaderCase{"message_attachments_not_objects", messageRow, readMessage, "attachments",
                      QJsonArray{1, 2}, true},
        RowReaderCase{"message_model_id_null", messageRow, readMessage, "model_id", kNullColumn, false},
        RowReaderCase{"attachment_file_size_missing", attachmentRow, readAttachment, "file_size",
                      kMissingColumn, true},
        RowReaderCase{"attachment_file_size_fraction", attachmentRow, readAttachment, "file_size",
                      QJsonValue(2.5), true},
        RowReaderCase{"attachment_type_null", attachmentRow, readAttachment, "attachment_type", kNullColumn,
                      true},
        RowReaderCase{"attachment_source_a_number", attachmentRow, readAttachment, "source", QJsonValue(1),
                      true},
        RowReaderCase{"attachment_upload_status_missing", attachmentRow, readAttachment, "upload_status",
                      kMissingColumn, true},
        RowReaderCase{"attachment_width_fraction", attachmentRow, readAttachment, "width", QJsonValue(1.5),
                      true},
        RowReaderCase{"attachment_storage_bucket_null", attachmentRow, readAttachment, "storage_bucket",
                      kNullColumn, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CloudChatSession, ReadsDefaultsAndWritesDatesAsUtc) {
    const CloudChatSession session = CloudChatSession::fromJson(sessionRow());

    EXPECT_FALSE(session.isFavorite);
    EXPECT_FALSE(session.isArchived);
    EXPECT_EQ(session.messageCount, 0);
    EXPECT_EQ(session.totalTokensUsed, 0);
    EXPECT_TRUE(session.metadata.isEmpty());
    const QJsonObject json = session.toJson();
    // The offset +00:00 is written as Z. Microseconds are kept when there are any, as in .123456,
    // while a whole second gets three digits, .000.
    EXPECT_EQ(json.value(u"updated_at").toString(), QStringLiteral("2026-03-01T10:05:00.123456Z"));
    EXPECT_EQ(json.value(u"last_message_at").toString(), QStringLiteral("2026-03-01T10:05:00.000Z"));
    EXPECT_EQ(CloudChatSession::fromJson(json), session);
}

TEST(CloudChatMessage, ReadsDefaultsAndRoundTrips) {
    const CloudChatMessage message = CloudChatMessage::fromJson(messageRow());

    EXPECT_EQ(message.status, QStringLiteral("completed"));
    EXPECT_TRUE(message.metadata.isEmpty());
    EXPECT_TRUE(message.attachments.isEmpty());
    EXPECT_FALSE(message.isEnhanced);
    EXPECT_FALSE(message.totalTokens.has_value());
    const QJsonObject json = message.toJson();
    // Absent optional values are written as explicit nulls, so the reader must treat null as
    // absent for the round trip below to hold.
    EXPECT_TRUE(json.value(u"model_id").isNull());
    EXPECT_TRUE(json.value(u"enhancement_config").isNull());
    EXPECT_EQ(CloudChatMessage::fromJson(json), message);

    QJsonObject full = messageRow();
    full.insert(QStringLiteral("attachments"), QJsonArray{attachmentRow()});
    full.insert(QStringLiteral("total_tokens"), 42);
    full.insert(QStringLiteral("enhancement_config"), QJsonObject{{QStringLiteral("level"), 2}});
    const CloudChatMessage embedded = CloudChatMessage::fromJson(full);
    // Embedded attachments are kept as raw JSON objects and not turned into CloudAttachment, so
    // they compare equal to the row that went in.
    EXPECT_EQ(embedded.attachments, QList<QJsonObject>{attachmentRow()});
    EXPECT_EQ(embedded.totalTokens, 42);
    EXPECT_EQ(CloudChatMessage::fromJson(embedded.toJson()), embedded);
}

TEST(CloudAttachment, ReadsUnknownWireValuesAsTheirFallbacks) {
    // Unknown texts do not fail: the type becomes file, the source externalUrl and the status
    // failed. The case table above shows the other side, where null, a number or a missing column
    // is refused.
    QJsonObject row = attachmentRow();
    row.insert(QStringLiteral("attachment_type"), QStringLiteral("spreadsheet"));
    row.insert(QStringLiteral("source"), QStringLiteral("clipboard"));
    row.insert(QStringLiteral("upload_status"), QStringLiteral("error"));

    const CloudAttachment attachment = CloudAttachment::fromJson(row);

    EXPECT_EQ(attachment.attachmentType, Cloud::AttachmentType::file);
    EXPECT_EQ(attachment.source, AttachmentSource::externalUrl);
    EXPECT_EQ(attachment.uploadStatus, UploadStatus::failed);
    // The base row has no bucket, so this is the default and not a value that was read.
    EXPECT_EQ(attachment.storageBucket, QStringLiteral("chat-attachments"));
}

TEST(CloudAttachment, WritesTheWireStringsAndRoundTrips) {
    const CloudAttachment attachment = CloudAttachment::fromJson(attachmentRow());

    EXPECT_EQ(attachment.attachmentType, Cloud::AttachmentType::image);
    EXPECT_EQ(attachment.source, AttachmentSource::aiGenerated);
    EXPECT_EQ(attachment.uploadStatus, UploadStatus::completed);
    const QJsonObject json = attachment.toJson();
    // The enum names differ from the stored texts: aiGenerated is written as "ai_generated".
    // Writing the enum name instead would read back as the fallback for unknown sources.
    EXPECT_EQ(json.value(u"source").toString(), QStringLiteral("ai_generated"));
    EXPECT_EQ(json.value(u"attachment_type").toString(), QStringLiteral("image"));
    EXPECT_EQ(json.value(u"upload_status").toString(), QStringLiteral("completed"));
    EXPECT_EQ(json.value(u"file_size").toInteger(), 2048);
    EXPECT_TRUE(json.value(u"thumbnail_path").isNull());
    // The JSON now holds nulls for columns the base row did not have, such as thumbnail_path, and
    // must still read as the same attachment.
    EXPECT_EQ(CloudAttachment::fromJson(json), attachment);
}

TEST(PromptModel, ReadsTheTableColumnsAndTheirCamelCaseForms) {
    const PromptModel row = PromptModel::fromJson(parse(
        R"({"id":3,"act":"Chef","prompt":"Cook","for_devs":true,"created_at":"2026-02-01T08:00:00+00:00"})"));
    // Both spellings of the keys describe the same prompt, and +00:00 and Z name the same instant,
    // so the two records must compare equal.
    const PromptModel camel = PromptModel::fromJson(
        parse(R"({"id":3,"act":"Chef","prompt":"Cook","forDevs":true,"createdAt":"2026-02-01T08:00:00Z"})"));
    // Without the optional keys, forDevs is false and createdAt stays unset instead of getting a
    // made-up date. The prompt text, in contrast, is required, as the last check shows.
    const PromptModel bare = PromptModel::fromJson(parse(R"({"id":4,"act":"Poet","prompt":"Rhyme"})"));

    EXPECT_TRUE(row.forDevs);
    ASSERT_TRUE(row.createdAt.has_value());
    EXPECT_EQ(row.createdAt->toIso8601(), QStringLiteral("2026-02-01T08:00:00.000Z"));
    EXPECT_EQ(camel, row);
    EXPECT_FALSE(bare.forDevs);
    EXPECT_FALSE(bare.createdAt.has_value());
    EXPECT_EQ(PromptModel::fromJson(row.toJson()), row);
    EXPECT_THROW(PromptModel::fromJson(parse(R"({"id":5,"act":"Poet"})")), JsonReadError);
}

}  // namespace
