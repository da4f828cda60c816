/*
 * Runs attachment validation and content fingerprinting against real files in temporary folders
 * and compares the exact messages and results. Batch cases are data: each lists rows, and the
 * fixture turns a row into a file on disk plus the record that describes it, so the two can be
 * made to disagree. One parameterized test then sends the records through the service and compares
 * the error and warning lists, order included. Separate tests cover single-attachment results, an
 * unreadable file, and fingerprints that recognise equal content under different names.
 */
#include "data/services/attachment_validation_service.h"
#include "data/services/attachment_duplicates.h"

#include "support/await_task.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <future>
#include <optional>

namespace {

// The expected messages count MB in this binary unit: two files of 30 * 1,048,576 bytes add up to
// 62,914,560, which is printed as 60.0 MB.
constexpr qint64 kValidationMebibyte = 1'048'576;

// Signature line plus a comment line of four high bytes, 14 bytes in all. The size mismatch case
// prints that length as "Actual: 14 B", so changing the head changes that message too.
const QByteArray kValidatedPdfHead("%PDF-1.7\n%\xE2\xE3\xCF\xD3", 14);
// The explicit length is required: the eight signature bytes are followed by NULs, and without it
// the array would stop at the first NUL and hold 8 bytes instead of 12.
const QByteArray kValidatedPngHead("\x89PNG\r\n\x1a\n\0\0\0\x0d", 12);

// One attachment of a batch: the file written for it and the record that names it.
struct AttachmentRow {
    // Borrowed pointer, so the text must outlive the row; literals do, computed names need static
    // storage. The rows below use designated initializers, which must follow the order of these
    // members.
    const char* name;
    const char* mimeType;
    QByteArray head{};                     // the file's first bytes
    std::optional<qint64> fileSize{};      // sparse beyond the head; the head's length when not given
    // Setting it makes record and disk disagree: 0 over a 14-byte file draws both the invalid size
    // error and the mismatch warning. With 2048 on an absent file, the record has a nonzero size
    // and "not found" stays the sole error.
    std::optional<qint64> declaredSize{};  // the record's size; the file's size when not given
    bool writeFile = true;                 // false: the file does not exist
    // An engaged but empty string is not the same as no value: QString() here produces a record
    // with an empty ID, while leaving the member out produces "id-0", "id-1" and so on.
    std::optional<QString> id{};           // "id-" + the row's position when not given
    // As with the ID, QString() gives the record an empty path rather than the default one. Such a
    // row must also set writeFile to false, because there is no file to open.
    std::optional<QString> path{};         // the temporary folder + name when not given
};

// Holds one batch and the complete messages it must produce. Both lists are compared whole, so a
// missing, additional or reordered message fails the case.
struct BatchCase {
    // Also becomes the suffix of the generated test name, so it must be unique among the cases and
    // use characters GoogleTest accepts there, which rules out spaces and hyphens.
    const char* name;
    QList<AttachmentRow> attachments;
    // "$DIR" stands for the temporary folder.
    QStringList errors;
    QStringList warnings;
};

// GoogleTest constructs a new fixture for each case, so each batch gets its own empty folder and
// its own service, and files of one case can't influence another.
class AttachmentBatchValidation : public ::testing::TestWithParam<BatchCase> {
protected:
    // Writes the files first and returns the matching records in row order. Rows with the same
    // name share a path, so the later one overwrites the earlier; the duplicate case relies on
    // this to get two records for one file.
    QList<AttachmentModel> build(const QList<AttachmentRow>& rows) {
        QList<AttachmentModel> attachments;
        for (qsizetype index = 0; index < rows.size(); ++index) {
            const AttachmentRow& row = rows.at(index);
            const QString name = QString::fromUtf8(row.name);
            const QString path = row.path.value_or(m_dir.path() + QLatin1Char('/') + name);
            // A row with neither a size nor a head gets 0, which is how the empty image case
            // creates a zero-byte file.
            qint64 size = row.fileSize.value_or(row.head.size());
            if (row.writeFile) {
                QFile file(path);
                // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function
                // that returns a value.
                EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
                file.write(row.head);
                // Extends the file past its head without writing the content, so a 45 MiB image
                // costs a 12-byte write. When no size was given, the length stays as it is. The
                // file is closed at the end of this block, before any validation reads it.
                EXPECT_TRUE(file.resize(size));
            }
            const QString mimeType = QString::fromUtf8(row.mimeType);
            // The attachment type is derived from the declared MIME type, not from the name or the
            // bytes, so photo.png declared as image/jpeg is typed by image/jpeg.
            attachments.append(AttachmentModel{
                .id = row.id.value_or(QStringLiteral("id-%1").arg(index)),
                .name = name,
                .path = path,
                .size = row.declaredSize.value_or(size),
                .mimeType = mimeType,
                .type = AttachmentModel::determineAttachmentType(mimeType),
            });
        }
        return attachments;
    }

    // Fills in the folder, whose name is known only at run time. The replacement happens on a copy
    // because replace() changes the string it is called on; texts without the placeholder come
    // back unchanged.
    QStringList expanded(const QStringList& texts) const {
        QStringList result;
        for (const QString& text : texts) {
            result.append(QString(text).replace(QStringLiteral("$DIR"), m_dir.path()));
        }
        return result;
    }

    QTemporaryDir m_dir;
    AttachmentValidationService m_service;
};

// Reduces the error records to their texts, treating an absent list as an empty one, so that cases
// can state errors as plain strings.
QStringList errorMessagesOf(const AttachmentValidationResult& result) {
    QStringList messages;
    for (const AttachmentException& error : result.errors().value_or(QList<AttachmentException>{})) {
        messages.append(error.message());
    }
    return messages;
}

TEST_P(AttachmentBatchValidation, ErrorsAndWarnings) {
    const BatchCase& c = GetParam();
    // build() finishes before the service is called, so the files are in place by the time
    // validation looks for them.
    const AttachmentValidationResult result = awaitTask(m_service.validateAttachments(build(c.attachments)));
    EXPECT_EQ(errorMessagesOf(result), expanded(c.errors));
    EXPECT_EQ(result.warnings().value_or(QStringList{}), expanded(c.warnings));
    // Validity depends on errors alone: a batch that draws nothing but warnings must still be
    // valid.
    EXPECT_EQ(result.isValid(), c.errors.isEmpty());
    // Empty lists travel as absent ones.
    EXPECT_EQ(result.errors().has_value(), !c.errors.isEmpty());
    EXPECT_EQ(result.warnings().has_value(), !c.warnings.isEmpty());
}

// Ten files exist and the eleventh does not. Exceeding the count limit must therefore not end the
// checks early, since part10.pdf still has to be reported as missing. The total of 11 MiB stays
// below the combined limit and adds no error.
QList<AttachmentRow> elevenPdfsOfOneMebibyteTheLastOneMissing() {
    QList<AttachmentRow> rows;
    // Static because the rows keep bare pointers into these arrays, and the rows are used long
    // after this function has returned.
    static const QList<QByteArray> names = [] {
        QList<QByteArray> list;
        for (int index = 0; index < 11; ++index) {
            list.append("part" + QByteArray::number(index) + ".pdf");
        }
        return list;
    }();
    for (int index = 0; index < 11; ++index) {
        rows.append({.name = names.at(index).constData(),
                     .mimeType = "application/pdf",
                     .head = kValidatedPdfHead,
                     .fileSize = kValidationMebibyte,
                     .writeFile = index < 10});
    }
    return rows;
}

// 97 letters plus ".pdf" make 101 characters. The row in the long name case spells the same name
// out as a literal, because its name is a const char*; both must be changed together.
const QString kLongValidatedName = QString(97, QLatin1Char('n')) + QStringLiteral(".pdf");

// Sizes are chosen to separate the checks. Two files of 30 MiB each pass alone but total 60 MB
// against a limit of 50. One file of 50 MiB plus a byte breaks both the combined and the single
// limit, and rounding to one decimal prints it as 50.0 MB, the same as the limit. In the duplicate
// case b.pdf has the same bytes as a.pdf yet draws no warning; the second a.pdf does. The
// four-byte GIF8 and the eleven-byte WebP stop short of a full signature and must be warned about,
// not rejected.
INSTANTIATE_TEST_SUITE_P(
    Batches, AttachmentBatchValidation,
    ::testing::Values(
        BatchCase{"elevenFilesStillEachChecked",
                  elevenPdfsOfOneMebibyteTheLastOneMissing(),
                  {"Too many attachments (11). Maximum allowed: 10",
                   "File \"part10.pdf\" not found at path: $DIR/part10.pdf"},
                  {}},
        BatchCase{"twoThirtyMebibyteFilesExceedTheCombinedLimitOnly",
                  {{.name = "a.pdf",
                    .mimeType = "application/pdf",
                    .head = kValidatedPdfHead,
                    .fileSize = 30 * kValidationMebibyte},
                   {.name = "b.pdf",
                    .mimeType = "application/pdf",
                    .head = kValidatedPdfHead,
                    .fileSize = 30 * kValidationMebibyte}},
                  {"File \"Combined attachments\" (60.0 MB) exceeds maximum size limit of 50.0 MB"},
                  {}},
        BatchCase{
            "imageOfFortyFiveMebibytesDrawsBothLargeWarnings",
            {{.name = "big.png",
              .mimeType = "image/png",
              .head = kValidatedPngHead,
              .fileSize = 45 * kValidationMebibyte}},
            {},
            {"File \"big.png\" is quite large (45.0 MB). Consider compressing it for faster processing.",
             "Image \"big.png\" is quite large (45.0 MB). Consider reducing its resolution or quality."}},
        BatchCase{"fileOverTheLimitIsAnErrorWithoutSizeWarnings",
                  {{.name = "huge.pdf",
                    .mimeType = "application/pdf",
                    .head = kValidatedPdfHead,
                    .fileSize = 50 * kValidationMebibyte + 1}},
                  {"File \"Combined attachments\" (50.0 MB) exceeds maximum size limit of 50.0 MB",
                   "File \"huge.pdf\" (50.0 MB) exceeds maximum size limit of 50.0 MB"},
                  {}},
        BatchCase{"deletedFileIsOnlyNotFound",
                  {{.name = "gone.png", .mimeType = "image/png", .declaredSize = 2048, .writeFile = false}},
                  {"File \"gone.png\" not found at path: $DIR/gone.png"},
                  {}},
        BatchCase{
            "pngDeclaredAsJpeg",
            {{.name = "photo.png", .mimeType = "image/jpeg", .head = kValidatedPngHead}},
            {},
            {"File \"photo.png\" has MIME type \"image/jpeg\" but extension suggests \"image/png\". This "
             "might cause processing issues.",
             "Image file \"photo.png\" may be corrupted or have an incorrect format."}},
        BatchCase{"sameFileTwiceWarnsOnceForTheSecond",
                  {{.name = "a.pdf", .mimeType = "application/pdf", .head = kValidatedPdfHead},
                   {.name = "b.pdf", .mimeType = "application/pdf", .head = kValidatedPdfHead},
                   {.name = "a.pdf", .mimeType = "application/pdf", .head = kValidatedPdfHead}},
                  {},
                  {"Duplicate file detected: \"a.pdf\" appears to be the same as another attachment."}},
        BatchCase{"namesWithoutDotsHiddenLongAndSpecial",
                  {{.name = "notes", .mimeType = "application/pdf", .head = kValidatedPdfHead},
                   {.name = ".env", .mimeType = "application/pdf", .head = kValidatedPdfHead},
                   {.name = "a|b?.pdf", .mimeType = "application/pdf", .head = kValidatedPdfHead},
                   {.name = "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"
                            "nnnnnnnnnnnnnnnnn.pdf",
                    .mimeType = "application/pdf",
                    .head = kValidatedPdfHead}},
                  {},
                  {"File \"notes\" has no extension. This might cause format detection issues.",
                   "File \".env\" appears to be a hidden file.",
                   "File name \"a|b?.pdf\" contains special characters that might cause issues.",
                   "File name \"" + kLongValidatedName + "\" is very long. Consider using a shorter name."}},
        BatchCase{
            "sizeZeroOfAFileWithContent",
            {{.name = "z.pdf", .mimeType = "application/pdf", .head = kValidatedPdfHead, .declaredSize = 0}},
            {"Invalid metadata for file \"z.pdf\": Invalid file size: 0"},
            {"File \"z.pdf\" size mismatch. Reported: 0 B, Actual: 14 B"}},
        BatchCase{"emptyImage",
                  {{.name = "empty.png", .mimeType = "image/png"}},
                  {"Invalid metadata for file \"empty.png\": Invalid file size: 0",
                   "File \"empty.png\" appears to be corrupted or cannot be read"},
                  {}},
        BatchCase{"fourByteGif8GetsTheSignatureWarning",
                  {{.name = "short.gif", .mimeType = "image/gif", .head = "GIF8"}},
                  {},
                  {"Image file \"short.gif\" may be corrupted or have an incorrect format."}},
        BatchCase{
            "gif89aAndWebpPass",
            {{.name = "a.gif", .mimeType = "image/gif", .head = "GIF89a\x01"},
             {.name = "b.webp", .mimeType = "image/webp", .head = QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16)},
             {.name = "c.heic", .mimeType = "image/heic", .head = "anything"}},
            {},
            {"File \"c.heic\" (image/heic) may not be fully supported by the AI service. Only images and "
             "PDFs have full support."}},
        BatchCase{"shortWebpAndNonPdf",
                  {{.name = "b.webp", .mimeType = "image/webp", .head = QByteArray("RIFF\x10\0\0\0WEB", 11)},
                   {.name = "r.pdf", .mimeType = "application/pdf", .head = "<html>"}},
                  {},
                  {"Image file \"b.webp\" may be corrupted or have an incorrect format.",
                   "PDF file \"r.pdf\" may be corrupted or not a valid PDF."}},
        BatchCase{
            "olderOfficeFormat",
            {{.name = "memo.doc", .mimeType = "application/msword", .head = "\xD0\xCF\x11\xE0"}},
            {},
            {"File \"memo.doc\" (application/msword) may not be fully supported by the AI service. Only "
             "images and PDFs have full support.",
             "File \"memo.doc\" is in an older Microsoft Office format. Consider converting to a newer "
             "format (.docx, .xlsx, .pptx) for better compatibility."}},
        BatchCase{
            "emptyRecordFields",
            {{.name = "", .mimeType = "", .writeFile = false, .id = QString(), .path = QString()}},
            {"Invalid metadata for file \"\": Missing attachment ID",
             "Invalid metadata for file \"Unknown file\": Missing file name",
             "Invalid metadata for file \"\": Missing file path",
             "Invalid metadata for file \"\": Invalid file size: 0",
             "Invalid metadata for file \"\": Missing MIME type", "File \"\" not found at path: "},
            {"File \"\" () may not be fully supported by the AI service. Only images and PDFs have full "
             "support.",
             "File \"\" has no extension. This might cause format detection issues."}}),
    [](const auto& info) { return std::string(info.param.name); });

// Compares the whole result rather than message texts, so the kind of error and the data it
// carries count as well.
TEST(AttachmentValidationService, OneAttachmentCarriesItsErrorRecords) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gone.pdf"));
    // The folder stays empty: the record claims 10 bytes for a file that is never created.
    const AttachmentModel attachment = AttachmentModel::fromFile("gone.pdf", path, 10, "application/pdf");
    const AttachmentValidationResult result =
        awaitTask(AttachmentValidationService().validateAttachment(attachment));
    EXPECT_EQ(result,
              AttachmentValidationResult::failure({AttachmentException::fileNotFound("gone.pdf", path)}));
}

// The file exists and has a valid head, so lack of read access is what sets it apart from the
// missing and corrupted cases.
TEST(AttachmentValidationService, UnreadableFileIsPermissionDenied) {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("locked.png")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kValidatedPngHead);
    // Flushes the head to disk and releases the handle before the permissions are taken away.
    file.close();
    ASSERT_TRUE(file.setPermissions(QFileDevice::Permissions()));
    // Removing the permission bits doesn't stop a privileged user from reading, and the expected
    // error could not occur then, so the test is skipped instead of failing.
    if (QFileInfo(file.fileName()).isReadable()) {
        GTEST_SKIP() << "this user reads files whatever their permissions (root)";
    }
    const AttachmentValidationResult result = awaitTask(AttachmentValidationService().validateAttachment(
        AttachmentModel::fromFile("locked.png", file.fileName(), kValidatedPngHead.size(), "image/png")));
    // Must be fatal: the next line dereferences the optional. It checks the first error and leaves
    // any later ones open.
    ASSERT_TRUE(result.errors());
    EXPECT_EQ(result.errors()->first(), AttachmentException::permissionDenied("locked.png", file.fileName()));
}

// Supplies a folder per test and a helper that puts given bytes under a given name, so content and
// name can be varied independently.
class AttachmentContentDuplicates : public ::testing::Test {
protected:
    // Returns the full path. The file is closed when the local object is destroyed on return, so
    // the bytes are on disk before the caller takes a fingerprint.
    QString write(const char* name, const QByteArray& bytes) {
        QFile file(m_dir.filePath(QString::fromUtf8(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    QTemporaryDir m_dir;
};

TEST_F(AttachmentContentDuplicates, SameBytesUnderAnotherNameMatchAndOtherBytesOfEqualSizeDoNot) {
    const QString photo = write("photo.png", "abcdefghij");
    const QString copy = write("copy of photo.png", "abcdefghij");
    const QString other = write("other.png", "abcdefghiX");
    // Called from a worker thread, as the holder does.
    const auto prints = std::async(std::launch::async, [&] {
                            // Results keep this order: 0 the photo, 1 its copy, 2 the different
                            // file, 3 a path where nothing was written. Waiting on get() keeps the
                            // locals captured by reference alive while the thread uses them.
                            return QList{AttachmentDuplicates::fingerprintOf(photo),
                                         AttachmentDuplicates::fingerprintOf(copy),
                                         AttachmentDuplicates::fingerprintOf(other),
                                         AttachmentDuplicates::fingerprintOf(m_dir.filePath("nothing.png"))};
                        }).get();
    // Without this check two failed fingerprints would compare equal as empty optionals, and the
    // next line would pass for the wrong reason.
    ASSERT_TRUE(prints[0]);
    EXPECT_EQ(prints[0], prints[1]);
    // Both files are 10 bytes long and differ in the last one, so the size can't tell them apart
    // and the hash has to.
    EXPECT_NE(prints[0], prints[2]);
    EXPECT_EQ(prints[3], std::nullopt);
    EXPECT_EQ(AttachmentDuplicates::alreadyAttachedMessage(QStringLiteral("copy of photo.png")),
              QStringLiteral("File \"copy of photo.png\" is already attached"));
}

// Pins both parts of the fingerprint to known values, which a comparison between two computed
// fingerprints could not do.
TEST_F(AttachmentContentDuplicates, FingerprintIsSizeAndSha256) {
    // The "abc" vector of FIPS 180-2, appendix B.1.
    const std::optional<FileFingerprint> print = AttachmentDuplicates::fingerprintOf(write("abc.txt", "abc"));
    // Fatal, because the lines below dereference the optional.
    ASSERT_TRUE(print);
    EXPECT_EQ(print->size, 3);
    EXPECT_EQ(print->sha256.toHex(),
              QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // A directory exists but has no file content to hash, so it must give no fingerprint, just as
    // a missing path does.
    EXPECT_EQ(AttachmentDuplicates::fingerprintOf(m_dir.path()), std::nullopt);
}

}  // namespace
