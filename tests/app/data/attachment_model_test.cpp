/*
 * Checks the attachment record from creation to storage: the kind derived from a MIME type, the
 * JSON form, the database row, the validation texts and the answers that depend on a real file.
 * Most tests start from a record that passes validation and change a field or two, so a different
 * result comes from that change. The round-trip tests start from a fully filled fixture record
 * instead. Reading JSON is strict about enumeration texts, while reading a row falls back to
 * defaults for them.
 */
#include "data/models/attachment_model.h"

#include "app/data/record_fixtures.h"
#include "core/exceptions/general_exception.h"
#include "core/json/json_read_error.h"
#include "support/fake_clock.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using fixtures::fullAttachment;
using fixtures::parse;

// The "sound" validation case proves that this record has no errors, which the other cases rely
// on. No test here writes a file at its path, so use it only where the disk does not matter.
AttachmentModel soundAttachment() {
    return AttachmentModel{
        .id = "a",
        .name = "photo.png",
        .path = "/tmp/photo.png",
        .size = 100,
        .mimeType = "image/png",
        .type = AttachmentType::image,
        .createdAt = fixtures::millisTime(),
    };
}

// The kind and whether the attachment travels are separate expectations because they can disagree
// for the same MIME text.
struct KindCase {
    const char* name;
    const char* mimeType;
    AttachmentType kind;
    bool travels;
};

class AttachmentKind : public ::testing::TestWithParam<KindCase> {};

// Only the MIME type is replaced in the record; its type stays image. A PDF row still expects
// support and a zip row does not, so the second answer follows the MIME text and not the stored
// type.
TEST_P(AttachmentKind, FollowsTheMimeType) {
    const KindCase& row = GetParam();
    EXPECT_EQ(AttachmentModel::determineAttachmentType(QString::fromLatin1(row.mimeType)), row.kind);
    AttachmentModel attachment = soundAttachment();
    attachment.mimeType = QLatin1String(row.mimeType);
    EXPECT_EQ(attachment.isOpenRouterSupported(), row.travels);
}

// Letter case matters differently for each answer. "image/HEIC" is other although "image/heic" is
// an image; "IMAGE/PNG" is other yet still travels; "APPLICATION/PDF" is a document yet does not.
// An image type outside the known ones, such as bmp, also counts as other, while the wildcard
// counts as a document.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttachmentKind,
    ::testing::Values(KindCase{"png", "image/png", AttachmentType::image, true},
                      KindCase{"heic", "image/heic", AttachmentType::image, false},
                      KindCase{"heic_upper_case", "image/HEIC", AttachmentType::other, false},
                      KindCase{"png_upper_case", "IMAGE/PNG", AttachmentType::other, true},
                      KindCase{"pdf", "application/pdf", AttachmentType::document, true},
                      KindCase{"pdf_upper_case", "APPLICATION/PDF", AttachmentType::document, false},
                      KindCase{"docx",
                               "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
                               AttachmentType::document, false},
                      KindCase{"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                               AttachmentType::document, false},
                      KindCase{"plain_text", "text/plain", AttachmentType::document, false},
                      KindCase{"any", "*/*", AttachmentType::document, false},
                      KindCase{"bmp", "image/bmp", AttachmentType::other, false},
                      KindCase{"zip", "application/zip", AttachmentType::other, false},
                      KindCase{"empty", "", AttachmentType::other, false}),
    fixtures::rowName<::testing::TestParamInfo<KindCase>>);

// The fake clock is passed in so that the creation time can be compared exactly instead of within
// a tolerance.
TEST(AttachmentModelFactory, FromFileIsLocalAndNew) {
    FakeClock clock;
    const AttachmentModel attachment =
        AttachmentModel::fromFile("paper.pdf", "/tmp/paper.pdf", 10, "application/pdf", {}, clock);
    // A hyphenated UUID has 32 hex digits and 4 hyphens, 36 characters in all.
    EXPECT_EQ(attachment.id.size(), 36);
    EXPECT_EQ(attachment.type, AttachmentType::document);
    EXPECT_EQ(attachment.createdAt, clock.now());
    EXPECT_EQ(attachment.storageType, AttachmentStorageType::local);
    EXPECT_TRUE(attachment.isAvailable);
    EXPECT_FALSE(attachment.thumbnailPath || attachment.thumbnailData || attachment.cloudUrl ||
                 attachment.base64Data);

    // Values given in the options replace the generated identifier and the default availability.
    // The clock is left out here, so nothing is checked about the creation time.
    const AttachmentModel given = AttachmentModel::fromFile(
        "a.png", "/a.png", 1, "image/png", {.id = QStringLiteral("fixed"), .isAvailable = false});
    EXPECT_EQ(given.id, QStringLiteral("fixed"));
    EXPECT_FALSE(given.isAvailable);
}

// The record is read back twice, once from the object in memory and once after a pass through
// fixtures::reparsed, so both routes must give an equal record.
TEST(AttachmentModelJson, EveryFieldReadsBackEqual) {
    const AttachmentModel attachment = fullAttachment();
    const QJsonObject json = attachment.toJson();
    // Thumbnail bytes are written as a list of numbers from 0 to 255. The last byte must come out
    // as 255, not as the -1 a signed char would give.
    EXPECT_EQ(json.value(u"thumbnailData"), (QJsonArray{0, 1, 127, 255}));
    EXPECT_EQ(AttachmentModel::fromJson(json), attachment);
    EXPECT_EQ(AttachmentModel::fromJson(fixtures::reparsed(json)), attachment);
}

// Empty optional fields are written as null and not left out, so the object has 13 keys: nine
// plain fields and the four optional ones checked in the loop.
TEST(AttachmentModelJson, FreshRecordWritesNullsAndReadsBack) {
    const AttachmentModel attachment = AttachmentModel::fromFile("a.txt", "/a.txt", 3, "text/plain");
    const QJsonObject json = attachment.toJson();
    EXPECT_EQ(json.size(), 13);
    for (const char16_t* key : {u"thumbnailPath", u"thumbnailData", u"base64Data", u"cloudUrl"}) {
        EXPECT_TRUE(json.value(key).isNull());
    }
    EXPECT_EQ(AttachmentModel::fromJson(json), attachment);
}

// The creation time is the one field that must be present. Unknown keys are ignored, a fractional
// size is cut and not rounded, so 12.9 becomes 12, and the rest take defaults.
TEST(AttachmentModelJson, OnlyCreatedAtReadsWithDefaults) {
    const AttachmentModel attachment = AttachmentModel::fromJson(
        parse(R"({"createdAt": "2025-03-07T14:05:09.120", "unknown": 1, "size": 12.9})"));
    EXPECT_TRUE(attachment.id.isEmpty() && attachment.name.isEmpty() && attachment.path.isEmpty());
    EXPECT_EQ(attachment.size, 12);
    EXPECT_EQ(attachment.mimeType, QStringLiteral("application/octet-stream"));
    EXPECT_EQ(attachment.type, AttachmentType::other);
    EXPECT_EQ(attachment.storageType, AttachmentStorageType::local);
    EXPECT_TRUE(attachment.isAvailable);
    // Reading accepts the missing texts as empty; it is validation that reports them, in this
    // fixed order.
    EXPECT_EQ(attachment.validationErrors().mid(0, 3),
              (QStringList{"Attachment ID cannot be empty", "Attachment name cannot be empty",
                           "Attachment path cannot be empty"}));
}

struct BadAttachmentJsonCase {
    const char* name;
    const char16_t* key;
    QJsonValue value;
    const char* messagePart;
};

class AttachmentModelBadJson : public ::testing::TestWithParam<BadAttachmentJsonCase> {};

TEST_P(AttachmentModelBadJson, FailsWithATypeError) {
    QJsonObject json = fullAttachment().toJson();
    // An undefined value in a row means that the key is absent, which differs from a key holding
    // the wrong type.
    if (GetParam().value.isUndefined()) {
        json.remove(QStringView(GetParam().key));
    } else {
        json.insert(QStringView(GetParam().key), GetParam().value);
    }
    try {
        AttachmentModel::fromJson(json);
        // Reached only when no exception was thrown. An exception of another type is not caught
        // below and fails the test too, so the error type is part of the expectation.
        FAIL() << "read succeeded";
    } catch (const JsonReadError& error) {
        EXPECT_TRUE(error.message().contains(QLatin1String(GetParam().messagePart))) << error.what();
    }
}

// Enumeration texts must match exactly: "Cloud" with a capital is refused. In the byte list 1 is
// fine and 256 is one past the largest byte. Numbers are not accepted as booleans, nor text as
// numbers.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttachmentModelBadJson,
    ::testing::Values(
        BadAttachmentJsonCase{"no_created_at", u"createdAt", QJsonValue::Undefined, "\"createdAt\""},
        BadAttachmentJsonCase{"created_at_not_a_date", u"createdAt", "soon", "no ISO-8601"},
        BadAttachmentJsonCase{"size_as_text", u"size", "12", "\"size\" must hold a number"},
        BadAttachmentJsonCase{
            "unknown_kind", u"type", "video",
            "\"video\" is not a value of AttachmentType; supported values: image, document, other"},
        BadAttachmentJsonCase{"unknown_storage", u"storageType", "Cloud",
                              "supported values: local, cloud, both"},
        BadAttachmentJsonCase{"thumbnail_as_text", u"thumbnailData",
                              "AAE=", "\"thumbnailData\" must hold a list"},
        BadAttachmentJsonCase{"thumbnail_byte_out_of_range", u"thumbnailData", QJsonArray{1, 256}, "0-255"},
        BadAttachmentJsonCase{"available_as_number", u"isAvailable", 1,
                              "\"isAvailable\" must hold a boolean"}),
    fixtures::rowName<::testing::TestParamInfo<BadAttachmentJsonCase>>);

// The change is applied to a sound record, so the error list must name every consequence of that
// change, in order, and nothing else.
struct AttachmentValidationCase {
    const char* name;
    std::function<void(AttachmentModel&)> change;
    QStringList errors;
};

class AttachmentModelValidation : public ::testing::TestWithParam<AttachmentValidationCase> {};

TEST_P(AttachmentModelValidation, ReportsExactlyTheseTexts) {
    AttachmentModel attachment = soundAttachment();
    GetParam().change(attachment);
    EXPECT_EQ(attachment.validationErrors(), GetParam().errors);
    // isValid must agree with the list: true exactly when there are no errors.
    EXPECT_EQ(attachment.isValid(), GetParam().errors.isEmpty());
}

// The size limit is 50 * 1024 * 1024 = 52'428'800 bytes and is itself allowed. One byte more gives
// two texts for an image, the general limit and the image limit. An empty MIME type on an image
// also gives two, since an empty text is not an image type either.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttachmentModelValidation,
    ::testing::Values(
        AttachmentValidationCase{"sound", [](AttachmentModel&) {}, {}},
        AttachmentValidationCase{
            "size_zero", [](AttachmentModel& a) { a.size = 0; }, {"Attachment size must be greater than 0"}},
        AttachmentValidationCase{"exactly_the_limit", [](AttachmentModel& a) { a.size = 52'428'800; }, {}},
        AttachmentValidationCase{
            "image_over_the_limit",
            [](AttachmentModel& a) { a.size = 52'428'801; },
            {"File size exceeds maximum limit of 50.0 MB", "Image size exceeds maximum limit of 50.0 MB"}},
        AttachmentValidationCase{"cloud_without_url",
                                 [](AttachmentModel& a) {
                                     a.storageType = AttachmentStorageType::cloud;
                                     // The URL is present but empty here, and it counts as
                                     // missing. The next case leaves the URL as soundAttachment
                                     // had it and expects the matching text for the other storage
                                     // type.
                                     a.cloudUrl = QString();
                                 },
                                 {"Cloud storage type requires a cloud URL"}},
        AttachmentValidationCase{"both_without_url",
                                 [](AttachmentModel& a) { a.storageType = AttachmentStorageType::both; },
                                 {"Both storage type requires a cloud URL"}},
        AttachmentValidationCase{"empty_mime_on_image",
                                 [](AttachmentModel& a) { a.mimeType.clear(); },
                                 {"MIME type cannot be empty",
                                  "Attachment type is image but MIME type \"\" is not an image type"}},
        AttachmentValidationCase{
            "image_with_pdf_type",
            [](AttachmentModel& a) { a.mimeType = "application/pdf"; },
            {"Attachment type is image but MIME type \"application/pdf\" is not an image type"}},
        AttachmentValidationCase{
            "document_with_image_type",
            [](AttachmentModel& a) { a.type = AttachmentType::document; },
            {"Attachment type is document but MIME type \"image/png\" is not a document type"}},
        AttachmentValidationCase{
            "everything_empty",
            [](AttachmentModel& a) {
                a.id.clear();
                a.name.clear();
                a.path.clear();
                // A negative size gives the same text as zero.
                a.size = -1;
                // With the type set to other, the image MIME type that remains causes no mismatch
                // text, so only the four errors listed appear.
                a.type = AttachmentType::other;
            },
            {"Attachment ID cannot be empty", "Attachment name cannot be empty",
             "Attachment path cannot be empty", "Attachment size must be greater than 0"}}),
    fixtures::rowName<::testing::TestParamInfo<AttachmentValidationCase>>);

// The extension is the part after the last dot in lower case, so "archive.tar.GZ" gives "gz". A
// name without a dot or with nothing after it gives an empty text. The size is divided by 1024:
// 1536 / 1024 = 1.5.
TEST(AttachmentModelDerived, FileExtensionAndFormattedSize) {
    AttachmentModel attachment = soundAttachment();
    attachment.name = "archive.tar.GZ";
    EXPECT_EQ(attachment.fileExtension(), QStringLiteral("gz"));
    attachment.name = "README";
    EXPECT_EQ(attachment.fileExtension(), QString());
    attachment.name = "trailing.";
    EXPECT_EQ(attachment.fileExtension(), QString());
    attachment.size = 1536;
    EXPECT_EQ(attachment.formattedSize(), QStringLiteral("1.5 KB"));
}

// One record is changed step by step and each check depends on the fields set before it, so the
// order of the steps must stay.
TEST(AttachmentModelDerived, NeedsOptimizationOnlyForImages) {
    AttachmentModel image = soundAttachment();
    image.size = 2'000'000;
    EXPECT_TRUE(image.needsOptimization());
    image.thumbnailPath = "/tmp/t.png";
    EXPECT_FALSE(image.needsOptimization());
    // The thumbnail path is still set. At 2'000'000 bytes it was enough to need no optimisation;
    // at 500'000 bytes the missing inline content is what counts, so the answer turns to true.
    image.size = 500'000;
    EXPECT_TRUE(image.needsOptimization());
    image.base64Data = "data:image/png;base64,AA==";
    EXPECT_FALSE(image.needsOptimization());
    // Removing the inline content brings back the state that needed optimisation, so the false
    // that follows is due to the cloud storage type.
    image.base64Data.reset();
    image.storageType = AttachmentStorageType::cloud;
    EXPECT_FALSE(image.needsOptimization());
    image.type = AttachmentType::other;
    image.size = 2'000'000;
    EXPECT_FALSE(image.needsOptimization());
}

// Gives each test one file that exists and one path that does not, to combine with any storage
// type and URL.
class AttachmentModelFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running, so a missing temporary folder
        // is not mistaken for a wrong answer.
        ASSERT_TRUE(m_dir.isValid());
        m_existing = m_dir.filePath("here.png");
        QFile file(m_existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\x89PNG");
    }

    // Sets exactly the three facts that the file-dependent answers combine; everything else comes
    // from the sound record.
    AttachmentModel at(const QString& path, AttachmentStorageType storage,
                       std::optional<QString> cloudUrl) const {
        AttachmentModel attachment = soundAttachment();
        attachment.path = path;
        attachment.storageType = storage;
        attachment.cloudUrl = cloudUrl;
        return attachment;
    }

    QTemporaryDir m_dir;
    QString m_existing;
    const QString m_gone = QStringLiteral("/nonexistent/quillox/gone.png");
    const QString m_url = QStringLiteral("https://cdn.example.test/x.png");
};

// The records are named after where their content can be found. The answers are worked out from
// the disk, the URL and the flag at the moment of the call.
TEST_F(AttachmentModelFiles, AccessibilityDisplayAndRedundancyLookAtTheFile) {
    const AttachmentModel localHere = at(m_existing, AttachmentStorageType::local, std::nullopt);
    const AttachmentModel bothGone = at(m_gone, AttachmentStorageType::both, m_url);
    const AttachmentModel bothHere = at(m_existing, AttachmentStorageType::both, m_url);
    const AttachmentModel cloudOnly = at(m_gone, AttachmentStorageType::cloud, m_url);

    EXPECT_TRUE(localHere.isAccessible());
    // A local record is judged by its file alone: having a URL does not make it accessible.
    EXPECT_FALSE(at(m_gone, AttachmentStorageType::local, m_url).isAccessible());
    EXPECT_TRUE(cloudOnly.isAccessible());

    // An existing file wins, and the URL is used once the file is gone. With the flag off the
    // answer is the path, even though the file is missing and a URL is set.
    EXPECT_EQ(localHere.displayUrl(), m_existing);
    EXPECT_EQ(bothGone.displayUrl(), m_url);
    AttachmentModel unavailable = bothGone;
    unavailable.isAvailable = false;
    EXPECT_EQ(unavailable.displayUrl(), m_gone);
    EXPECT_FALSE(unavailable.isAccessible());

    // Counts the copies that can be reached: file and URL give 2, the URL alone gives 1, and a
    // missing local file without a URL gives 0. The flag overrides this, so the unavailable record
    // gives 0 despite its URL.
    EXPECT_EQ(bothHere.storageRedundancy(), 2);
    EXPECT_EQ(bothGone.storageRedundancy(), 1);
    EXPECT_EQ(at(m_gone, AttachmentStorageType::local, std::nullopt).storageRedundancy(), 0);
    EXPECT_EQ(unavailable.storageRedundancy(), 0);

    // A cloud record needs its URL to be ready and does not need a local file; turning the flag
    // off makes it not ready.
    EXPECT_TRUE(cloudOnly.isReadyForHistory());
    EXPECT_FALSE(at(m_gone, AttachmentStorageType::cloud, std::nullopt).isReadyForHistory());
    EXPECT_FALSE(unavailable.isReadyForHistory());
}

TEST_F(AttachmentModelFiles, Base64DataReadsTheFileOrFailsWithItsReason) {
    // The four bytes 89 50 4E 47 encode to eight base64 characters, two of them padding, behind a
    // prefix that carries the MIME type.
    EXPECT_EQ(at(m_existing, AttachmentStorageType::local, std::nullopt).getBase64Data(),
              QStringLiteral("data:image/png;base64,iVBORw=="));

    // Turns the exception into its message. If nothing is thrown, the text "no failure" makes the
    // comparison fail with a clear difference.
    const auto failureOf = [](const AttachmentModel& attachment) {
        try {
            attachment.getBase64Data();
        } catch (const GeneralException& error) {
            return error.message();
        }
        return QStringLiteral("no failure");
    };
    // This record has a URL and also no file, yet the reason given is the URL, so the storage
    // check comes before the look at the disk. The inner reason is kept behind a common prefix.
    EXPECT_EQ(
        failureOf(at(m_gone, AttachmentStorageType::cloud, m_url)),
        QStringLiteral("Failed to convert file to base64: Exception: Cannot convert cloud URL to base64. Use "
                       "cloud URL directly."));
    EXPECT_EQ(
        failureOf(at(m_gone, AttachmentStorageType::local, std::nullopt)),
        QStringLiteral("Failed to convert file to base64: Exception: File not found at path: ") + m_gone);
    // A cloud record without a URL falls back to its local file.
    EXPECT_EQ(at(m_existing, AttachmentStorageType::cloud, QString()).getBase64Data(),
              QStringLiteral("data:image/png;base64,iVBORw=="));
}

TEST(AttachmentModelRow, WritesColumnsAndMetadata) {
    AttachmentModel attachment = fullAttachment();
    attachment.isAvailable = true;
    // A path that does not exist fixes the file-dependent metadata: only the URL counts, so the
    // redundancy is 1 on every machine.
    attachment.path = "/nonexistent/quillox/photo.png";
    const QJsonObject row = attachment.toSupabaseJson("msg-1", "user-1");
    // QJsonObject returns its keys in sorted order, so this list must stay alphabetical when a
    // column is added.
    EXPECT_EQ(row.keys(), (QStringList{"attachment_type", "cloud_url", "created_at", "file_path", "id",
                                       "is_available", "message_id", "metadata", "mime_type", "name",
                                       "size_bytes", "storage_type", "thumbnail_path", "user_id"}));
    // These values are derived from the record when the row is written; 2048 bytes, for example,
    // read as "2.0 KB".
    QJsonObject metadata;
    metadata.insert(u"file_extension", "png");
    metadata.insert(u"formatted_size", "2.0 KB");
    metadata.insert(u"has_thumbnail", true);
    metadata.insert(u"storage_redundancy", 1);
    metadata.insert(u"is_image", true);
    metadata.insert(u"needs_optimization", false);
    metadata.insert(u"is_ready_for_history", true);
    metadata.insert(u"openrouter_supported", true);
    EXPECT_EQ(row.value(u"metadata").toObject(), metadata);

    // The thumbnail bytes and the inline content have no column, so a record read back from a row
    // lacks them while the rest is equal.
    AttachmentModel expected = attachment;
    expected.thumbnailData.reset();
    expected.base64Data.reset();
    EXPECT_EQ(AttachmentModel::fromSupabaseJson(fixtures::reparsed(row)), expected);
}

// Rows are read more leniently than JSON: "IMAGE" is matched without regard to case, an unknown
// storage text becomes local, and a missing availability column counts as available.
TEST(AttachmentModelRow, EnumerationTextsFallBackAndRequiredColumnsFail) {
    QJsonObject row = fullAttachment().toSupabaseJson("m", "u");
    row.insert(u"attachment_type", "IMAGE");
    row.insert(u"storage_type", "glacier");
    row.remove(u"is_available");
    const AttachmentModel read = AttachmentModel::fromSupabaseJson(row);
    EXPECT_EQ(read.type, AttachmentType::image);
    EXPECT_EQ(read.storageType, AttachmentStorageType::local);
    EXPECT_TRUE(read.isAvailable);

    for (const char16_t* column :
         {u"id", u"name", u"file_path", u"size_bytes", u"mime_type", u"created_at"}) {
        // Each pass removes one column from a new copy, so a failure can only come from that
        // column.
        QJsonObject broken = row;
        broken.remove(QStringView(column));
        EXPECT_THROW(AttachmentModel::fromSupabaseJson(broken), JsonReadError)
            << QString::fromUtf16(column).toStdString();
    }
    // The same row was read without error above, so the text in place of a number is the sole
    // cause of this failure.
    row.insert(u"size_bytes", "2048");
    EXPECT_THROW(AttachmentModel::fromSupabaseJson(row), JsonReadError);
}

}  // namespace
