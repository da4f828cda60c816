/*
 * Pins down how the file validation service judges files, by size and by leading bytes, and which
 * message it returns. A table of rows drives validateFile against real files in a temporary
 * folder, one test per row. Separate tests call validateFileIntegrity, where warnings are still
 * visible, and validateFileSize, which takes a size and MIME type without touching the disk. The
 * last test fixes how MIME types are split into images and documents. Expected results are
 * compared whole, so a change to any message text listed here fails a test.
 */
#include "core/services/file_validation_service.h"
#include "core/constants/file_constraints.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <optional>

namespace {

// 50 * 1024 * 1024. A file of exactly this size passes and one byte more is rejected, so the limit
// is inclusive.
constexpr qint64 kFiftyMebibytes = 52'428'800;

// Bytes that start the formats the signature check knows.
const QByteArray kPngHead("\x89PNG\r\n\x1a\n\0\0\0\x0d", 12);
// The explicit length of 12 is needed because the bytes contain NULs: built from the bare pointer,
// the array would end after the fourth byte.
const QByteArray kJpegHead("\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01", 12);
// The literal is split after \x18 because a hex escape takes in every hex digit that follows, and
// the f of ftyp is one. Four bytes plus eight give 12, the shortest HEIC file whose signature is
// checked.
const QByteArray kHeicHead(
    "\0\0\0\x18"
    "ftypheic",
    12);

// Rows are filled by position, so a row that expects an error but needs no special size must still
// pass std::nullopt for the size.
struct FileRow {
    const char* name;
    const char* fileName;  // its extension picks the MIME type
    // A plain string literal converts only up to its first NUL; heads with embedded NULs must be
    // built with an explicit length.
    QByteArray head;       // the first bytes; the file is that long unless `size` is given
    std::optional<qint64> size = std::nullopt;            // made sparse beyond the head
    std::optional<QString> expectedError = std::nullopt;  // nothing: the file passes
};

// Each row gets a fresh fixture and so its own folder, which is why several rows can reuse a name
// such as big.pdf.
class FileValidationFiles : public ::testing::TestWithParam<FileRow> {
protected:
    // Creates the row's file and returns its path. The QFile closes when it goes out of scope,
    // which flushes the buffered bytes before the service opens the path.
    QString write(const FileRow& row) {
        const QString path = m_dir.filePath(QString::fromUtf8(row.fileName));
        QFile file(path);
        // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(row.head);
        // Extending after the write keeps the head at the start, so a file just over 50 MiB costs
        // only a few bytes of memory. A size below the head's length would cut the head.
        if (row.size) {
            EXPECT_TRUE(file.resize(*row.size));
        }
        return path;
    }

    QTemporaryDir m_dir;
    FileValidationService m_service;
};

TEST_P(FileValidationFiles, ValidateFile) {
    const FileRow& row = GetParam();
    const FileCheckResult result = m_service.validateFile(write(row));
    if (row.expectedError) {
        EXPECT_EQ(result, FileCheckResult::error(*row.expectedError));
    } else {
        // A signature warning is dropped: the caller sees the plain success.
        EXPECT_EQ(result, FileCheckResult::valid());
    }
}

// The rows sit on the edges of each rule. Three bytes named .png pass, while four bytes of GIF8
// are already checked and fail; for HEIC, 11 bytes pass unchecked and 12 must have ftyp at offset
// 4. One byte over the limit still prints as 50.0MB because the message rounds to one decimal. The
// row name becomes the test name, so it must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    LimitsAndSignatures, FileValidationFiles,
    ::testing::Values(FileRow{"empty", "empty.txt", {}, std::nullopt, QStringLiteral("File is empty")},
                      FileRow{"oneByte", "one.txt", "a"},
                      FileRow{"exactlyTheLimit", "big.pdf", "%PDF-1.7", kFiftyMebibytes},
                      FileRow{"oneByteOverTheLimit", "big.pdf", "%PDF-1.7", kFiftyMebibytes + 1,
                              QStringLiteral("File size (50.0MB) exceeds maximum allowed size of 50.0MB")},
                      FileRow{"bmpOverTheLimitUsesImageWording", "photo.bmp", "BM", 62'914'560,
                              QStringLiteral("Image size (60.0MB) exceeds maximum allowed size of 50.0MB")},
                      FileRow{"pngOverTheLimitUsesImageWording", "photo.PNG", kPngHead, kFiftyMebibytes + 1,
                              QStringLiteral("Image size (50.0MB) exceeds maximum allowed size of 50.0MB")},
                      FileRow{"threeBytePngPasses", "tiny.png", "abc"},
                      FileRow{"fourByteGif8IsNoGif", "short.gif", "GIF8", std::nullopt,
                              QStringLiteral("File does not appear to be a valid GIF image")},
                      FileRow{"gif87a", "old.gif", "GIF87a..."},
                      FileRow{"gif89aWithUpperCaseExtension", "new.GIF", "GIF89a..."},
                      FileRow{"gif88IsNoGif", "odd.gif", "GIF88a...", std::nullopt,
                              QStringLiteral("File does not appear to be a valid GIF image")},
                      FileRow{"pngRenamedToJpg", "photo.jpg", kPngHead, std::nullopt,
                              QStringLiteral("File does not appear to be a valid JPEG image")},
                      FileRow{"jpegRenamedToPng", "photo.png", kJpegHead, std::nullopt,
                              QStringLiteral("File does not appear to be a valid PNG image")},
                      FileRow{"jpegAsJpeg", "photo.jpeg", kJpegHead},
                      FileRow{"twelveByteHeic", "photo.heic", kHeicHead},
                      FileRow{"heicWithAvifBrandPasses", "photo.heic",
                              QByteArray("\0\0\0\x18"
                                         "ftypavif",
                                         12)},
                      FileRow{"heifWithoutFtyp", "photo.heif",
                              QByteArray("\0\0\0\x18"
                                         "moovheic",
                                         12),
                              std::nullopt, QStringLiteral("File does not appear to be a valid HEIC image")},
                      FileRow{"elevenByteHeicIsNotChecked", "photo.heic",
                              QByteArray("\0\0\0\x18"
                                         "moovhei",
                                         11)},
                      FileRow{"notAPdf", "report.pdf", "<html>", std::nullopt,
                              QStringLiteral("File does not appear to be a valid PDF document")},
                      FileRow{"wordDocumentWhateverItsBytes", "letter.docx", "not a zip at all"},
                      FileRow{"unknownExtension", "data.qwxz", "\x01\x02\x03\x04\x05"},
                      FileRow{"noExtension", "README", "\x01\x02\x03\x04\x05"}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder gives the same error as a missing path, although it exists on disk.
TEST(FileValidationService, MissingPathOrFolderDoesNotExist) {
    QTemporaryDir dir;
    const FileValidationService service;
    EXPECT_EQ(service.validateFile(dir.filePath("gone.png")), FileCheckResult::error("File does not exist"));
    EXPECT_EQ(service.validateFile(dir.path()), FileCheckResult::error("File does not exist"));
}

// Missing and empty files also get other wording here than from validateFile.
TEST(FileValidationService, IntegrityKeepsTheWarningsThatValidateFileDrops) {
    QTemporaryDir dir;
    // Opening with WriteOnly truncates, so the second p.heic fully replaces the first. Each file
    // is closed when the lambda returns, before the service reads it.
    const auto write = [&dir](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QString::fromUtf8(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const FileValidationService service;
    EXPECT_EQ(service.validateFileIntegrity(write("tiny.png", "abc")),
              FileCheckResult::withWarning("File is very small, integrity cannot be fully verified"));
    // Same layout as the next case, differing only in the brand after ftyp: avif brings the
    // warning, mif1 does not.
    EXPECT_EQ(service.validateFileIntegrity(write("p.heic", QByteArray("\0\0\0\x18"
                                                                       "ftypavif",
                                                                       12))),
              FileCheckResult::withWarning("HEIC file format may not be fully compatible"));
    EXPECT_EQ(service.validateFileIntegrity(write("p.heic", QByteArray("\0\0\0\x18"
                                                                       "ftypmif1",
                                                                       12))),
              FileCheckResult::valid());
    EXPECT_EQ(service.validateFileIntegrity(write("empty.png", {})),
              FileCheckResult::error("File appears to be corrupted or empty"));
    EXPECT_EQ(service.validateFileIntegrity(dir.filePath("gone.png")),
              FileCheckResult::error("Unable to read file. File may be corrupted."));
}

// The type is matched without regard to case, and a negative size counts as empty. BMP and TIFF
// get the image wording, SVG the general one.
TEST(FileValidationService, SizeWordingFollowsTheDeclaredType) {
    const FileValidationService service;
    const struct {
        qint64 size;
        const char* mimeType;
        std::optional<QString> error;
    } cases[] = {
        {0, "image/png", QStringLiteral("File is empty")},
        {-1, "text/plain", QStringLiteral("File is empty")},
        {1, "text/plain", std::nullopt},
        {kFiftyMebibytes, "image/png", std::nullopt},
        {kFiftyMebibytes + 1, "IMAGE/TIFF",
         QStringLiteral("Image size (50.0MB) exceeds maximum allowed size of 50.0MB")},
        {62'914'560, "image/bmp",
         QStringLiteral("Image size (60.0MB) exceeds maximum allowed size of 50.0MB")},
        {62'914'560, "application/pdf",
         QStringLiteral("File size (60.0MB) exceeds maximum allowed size of 50.0MB")},
        {62'914'560, "image/svg+xml",
         QStringLiteral("File size (60.0MB) exceeds maximum allowed size of 50.0MB")},
    };
    // All cases share one test, so the size and type are streamed to show which one failed.
    for (const auto& c : cases) {
        const FileCheckResult result = service.validateFileSize(c.size, QString::fromUtf8(c.mimeType));
        EXPECT_EQ(result, c.error ? FileCheckResult::error(*c.error) : FileCheckResult::valid())
            << c.size << " " << c.mimeType;
    }
}

// Anything not on the image list counts as a document, even an invented type. BMP is therefore a
// document here although its size error says "Image", so this split must not be used to pick that
// wording.
TEST(FileConstraints, ImageAndDocumentTypes) {
    EXPECT_TRUE(FileConstraints::isImageMimeType(u"IMAGE/PNG"));
    EXPECT_TRUE(FileConstraints::isImageMimeType(u"image/heif"));
    EXPECT_FALSE(FileConstraints::isImageMimeType(u"image/bmp"));
    EXPECT_TRUE(FileConstraints::isDocumentMimeType(u"image/bmp"));
    EXPECT_TRUE(FileConstraints::isDocumentMimeType(u"application/pdf"));
    EXPECT_TRUE(FileConstraints::isDocumentMimeType(u"made/up"));
    EXPECT_FALSE(FileConstraints::isDocumentMimeType(u"image/webp"));
}

}  // namespace
