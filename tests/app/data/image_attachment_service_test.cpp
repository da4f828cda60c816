/*
 * Checks what prepareImagesForHistory() makes of a list of attachments: the records it returns and
 * the copies it leaves in the history folder. A test writes its source files, passes records that
 * point at them to prepare(), which waits for the service's task, and then compares paths,
 * thumbnails and base64 data. The table takes one image at a time through the cases of size and
 * storage, and the other tests cover mixed lists, name clashes and images that are already in the
 * folder. Each test has its own temporary folders and its own fake clock, which the service also
 * uses, so time-based file names can be predicted.
 */
#include "data/services/image_attachment_service.h"

#include "support/await_task.h"
#include "support/fake_clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// The eight-byte signature that starts a PNG file. The sources need no real picture data after it.
constexpr char kHistoryPngHead[] = "\x89PNG\r\n\x1a\n";

// A PNG-looking file of `size` bytes whose content differs by `fill`.
QByteArray historyImageBytes(qint64 size, char fill = 'p') {
    // The explicit 8 leaves out the literal's closing zero byte. The filler makes up the rest, so
    // a size of 300 gives 8 + 292 bytes. The size must be at least 8.
    QByteArray bytes(kHistoryPngHead, 8);
    bytes.append(QByteArray(size - bytes.size(), fill));
    return bytes;
}

// The members are public because the table's arrange functions are plain lambdas outside the class
// and call writeFile() on the fixture they are given.
class ImageHistoryTest : public ::testing::Test {
public:
    // Writes a source file, making its parent folders first, so that "a/photo.png" and
    // "b/photo.png" can share a file name. The file is closed when the function returns, so its
    // bytes are on disk before the service reads them.
    QString writeFile(const QString& relativePath, const QByteArray& bytes) {
        const QString path = m_sources.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // EXPECT and not ASSERT, because ASSERT can be used only in functions that return nothing.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Builds the record alone and does not touch the disk, so the path may name a file that does
    // not exist. The id comes from the file name, which means files of the same name in different
    // folders get the same id.
    static AttachmentModel image(const QString& path, qint64 size) {
        return AttachmentModel{.id = QStringLiteral("img-") + QFileInfo(path).fileName(),
                               .name = QFileInfo(path).fileName(),
                               .path = path,
                               .size = size,
                               .mimeType = QStringLiteral("image/png"),
                               .type = AttachmentType::image};
    }

    QList<AttachmentModel> prepare(const QList<AttachmentModel>& attachments) {
        return awaitTask(m_service.prepareImagesForHistory(attachments));
    }

    // The path a copy has when it keeps its own name in the history folder.
    QString keptPath(const QString& name) const { return m_folder + u'/' + name; }

    // Whole milliseconds, the form in which the time appears in the name of a clashing copy.
    qint64 nowMs() const { return m_clock.now().microsecondsSinceEpoch() / 1000; }

    QTemporaryDir m_sources;
    QTemporaryDir m_data;
    FakeClock m_clock;
    // Only the path is set here and the folder is not created. Members are initialised in the
    // order they are declared, so m_data must stand above this line, and m_folder and m_clock
    // above m_service.
    QString m_folder = m_data.filePath(QStringLiteral("chat_attachments"));
    ImageAttachmentService m_service{m_folder, &m_clock};
};

// One image through the history step: how it is stored and what comes back.
struct HistoryImageCase {
    const char* name;
    // Runs inside the test and not when the table is built, since the table exists before any
    // fixture or temporary folder does.
    std::function<AttachmentModel(ImageHistoryTest& test)> arrange;
    bool expectAvailable;
    // True when the returned path must point into the history folder, false when the path must
    // stay as it was.
    bool expectKeptCopy;
    std::optional<qint64> expectThumbnailBytes;  // none: no thumbnail
    bool expectBase64;
};

// Adds the table parameter to the fixture in a class of its own, so that the TEST_F tests below
// can use the plain fixture without one.
class ImageHistoryRows : public ImageHistoryTest, public ::testing::WithParamInterface<HistoryImageCase> {};

// The row name becomes part of the test name, so it must be unique and may hold only letters,
// digits and underscores.
std::string historyImageCaseName(const ::testing::TestParamInfo<HistoryImageCase>& info) {
    return info.param.name;
}

TEST_P(ImageHistoryRows, PreparesTheImageForTheHistory) {
    const HistoryImageCase& row = GetParam();
    const AttachmentModel original = row.arrange(*this);

    const QList<AttachmentModel> prepared = prepare({original});

    ASSERT_EQ(prepared.size(), 1);
    const AttachmentModel& result = prepared.first();
    EXPECT_EQ(result.id, original.id);
    EXPECT_EQ(result.isAvailable, row.expectAvailable);
    EXPECT_EQ(result.path, row.expectKeptCopy ? keptPath(original.name) : original.path);
    // Turns the thumbnail into its size or nothing, so that one comparison covers both a missing
    // thumbnail and one of the wrong length.
    EXPECT_EQ(result.thumbnailData ? std::optional<qint64>(result.thumbnailData->size()) : std::nullopt,
              row.expectThumbnailBytes);
    EXPECT_EQ(result.hasBase64Data(), row.expectBase64);
    // Skipped when the row brought its own base64 data, which need not start like a PNG. The
    // expected text stops after ten base64 characters because the next one also depends on the
    // first filler byte.
    if (row.expectBase64 && !original.hasBase64Data()) {
        EXPECT_TRUE(result.base64Data->startsWith(QStringLiteral("data:image/png;base64,iVBORw0KGg")));
    }
    if (!row.expectAvailable) {
        // Compares the whole record, so an image that cannot be shown must become exactly the
        // placeholder and carry no leftovers.
        EXPECT_EQ(result, ImageAttachmentService::createEnhancedImagePlaceholder(original));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ImageHistoryRows,
    ::testing::Values(HistoryImageCase{"small_local_image_is_kept_with_its_bytes",
                                       [](ImageHistoryTest& t) {
                                           // The thumbnail is expected to have 80,000 bytes, the
                                           // same as the file, so a small image serves as its own
                                           // thumbnail.
                                           return ImageHistoryTest::image(
                                               t.writeFile("photo.png", historyImageBytes(80'000)), 80'000);
                                       },
                                       true, true, 80'000, true},
                      HistoryImageCase{"image_of_200_kb_gets_no_thumbnail",
                                       [](ImageHistoryTest& t) {
                                           // Between 80,000 and 200,000 bytes the thumbnail is
                                           // dropped, while the copy and the base64 data are still
                                           // made.
                                           return ImageHistoryTest::image(
                                               t.writeFile("big.png", historyImageBytes(200'000)), 200'000);
                                       },
                                       true, true, std::nullopt, true},
                      HistoryImageCase{"image_of_900_kb_gets_a_data_url",
                                       [](ImageHistoryTest& t) {
                                           return ImageHistoryTest::image(
                                               t.writeFile("mid.png", historyImageBytes(900'000)), 900'000);
                                       },
                                       true, true, std::nullopt, true},
                      HistoryImageCase{"image_of_2_mb_gets_no_data_url",
                                       [](ImageHistoryTest& t) {
                                           // Between 900,000 and 2,000,000 bytes the base64 data
                                           // is dropped as well. The image is still available
                                           // through its copy in the folder.
                                           return ImageHistoryTest::image(
                                               t.writeFile("huge.png", historyImageBytes(2'000'000)),
                                               2'000'000);
                                       },
                                       true, true, std::nullopt, false},
                      HistoryImageCase{"data_already_present_is_kept",
                                       [](ImageHistoryTest& t) {
                                           AttachmentModel a = ImageHistoryTest::image(
                                               t.writeFile("set.png", historyImageBytes(500)), 500);
                                           // "thumb" has 5 bytes, which is the size the row
                                           // expects. A thumbnail made anew from this file would
                                           // have 500, as in the last row.
                                           a.thumbnailData = QByteArray("thumb");
                                           a.base64Data = QStringLiteral("data:image/png;base64,AAAA");
                                           return a;
                                       },
                                       true, true, 5, true},
                      HistoryImageCase{"deleted_file_becomes_a_placeholder",
                                       [](ImageHistoryTest& t) {
                                           AttachmentModel a = ImageHistoryTest::image(
                                               t.writeFile("gone.png", historyImageBytes(500)), 500);
                                           // The file is written first and then removed, so the
                                           // record looks complete but its path leads nowhere.
                                           QFile::remove(a.path);
                                           return a;
                                       },
                                       false, false, std::nullopt, false},
                      HistoryImageCase{"cloud_image_with_url_is_left_alone",
                                       [](ImageHistoryTest&) {
                                           // The local path does not exist, so the URL alone keeps
                                           // this image available. Nothing is copied and the path
                                           // stays as it is.
                                           AttachmentModel a =
                                               ImageHistoryTest::image(QStringLiteral("/nowhere/c.png"), 500);
                                           a.storageType = AttachmentStorageType::cloud;
                                           a.cloudUrl = QStringLiteral("https://files.example.test/c.png");
                                           return a;
                                       },
                                       true, false, std::nullopt, false},
                      HistoryImageCase{"cloud_image_with_unparsable_url_becomes_a_placeholder",
                                       [](ImageHistoryTest&) {
                                           AttachmentModel a =
                                               ImageHistoryTest::image(QStringLiteral("/nowhere/c.png"), 500);
                                           a.storageType = AttachmentStorageType::cloud;
                                           // The bracket of the IPv6 host is never closed, so QUrl
                                           // cannot parse this. A URL that is present but invalid
                                           // counts no more than a missing one.
                                           a.cloudUrl = QStringLiteral("http://[::1");
                                           return a;
                                       },
                                       false, false, std::nullopt, false},
                      HistoryImageCase{"cloud_image_without_url_becomes_a_placeholder",
                                       [](ImageHistoryTest&) {
                                           AttachmentModel a =
                                               ImageHistoryTest::image(QStringLiteral("/nowhere/c.png"), 500);
                                           // No cloudUrl is set, and the local path does not exist
                                           // either, so there is nothing left to show.
                                           a.storageType = AttachmentStorageType::cloud;
                                           return a;
                                       },
                                       false, false, std::nullopt, false},
                      HistoryImageCase{"both_with_a_readable_copy_but_no_url_keeps_the_record",
                                       [](ImageHistoryTest& t) {
                                           AttachmentModel a = ImageHistoryTest::image(
                                               t.writeFile("both.png", historyImageBytes(500)), 500);
                                           // Storage in both places needs just one that works. The
                                           // missing URL does no harm here because the local file
                                           // can be read.
                                           a.storageType = AttachmentStorageType::both;
                                           return a;
                                       },
                                       true, true, 500, true}),
    historyImageCaseName);

// A document must come back equal in every compared field and in its old position, even when an
// image beside it is changed.
TEST_F(ImageHistoryTest, DocumentsPassUnchangedAndInOrder) {
    const AttachmentModel pdf{.id = QStringLiteral("doc"),
                              .name = QStringLiteral("paper.pdf"),
                              .path = writeFile("paper.pdf", "%PDF-1.7"),
                              .size = 8,
                              .mimeType = QStringLiteral("application/pdf"),
                              .type = AttachmentType::document};
    const AttachmentModel png = image(writeFile("photo.png", historyImageBytes(300)), 300);

    const QList<AttachmentModel> prepared = prepare({pdf, png});

    ASSERT_EQ(prepared.size(), 2);
    EXPECT_EQ(prepared[0], pdf);
    EXPECT_EQ(prepared[1].path, keptPath("photo.png"));
    // The mask 0x7777 covers the read, write and execute bits of owner, user, group and others.
    // Only the owner and user bits may be set, so the folder the service creates is closed to
    // other accounts.
    EXPECT_EQ(QFileInfo(m_folder).permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                              QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                                              QFileDevice::WriteUser | QFileDevice::ExeUser);
}

// All four files have the same name and the same length of 400 bytes and differ only in their
// filler, so a check by name and size could not tell them apart.
TEST_F(ImageHistoryTest, NameClashesAreDecidedByContentNotLength) {
    const QString first = writeFile("a/photo.png", historyImageBytes(400, 'x'));
    const QString sameContent = writeFile("b/photo.png", historyImageBytes(400, 'x'));
    const QString sameLengthOtherContent = writeFile("c/photo.png", historyImageBytes(400, 'y'));
    const QString alsoOther = writeFile("d/photo.png", historyImageBytes(400, 'z'));

    const QList<AttachmentModel> prepared =
        prepare({image(first, 400), image(sameContent, 400), image(sameLengthOtherContent, 400),
                 image(alsoOther, 400), image(sameLengthOtherContent, 400)});

    // The first clash adds the time in milliseconds to the name. The next different content at the
    // same moment finds that name taken too and gets "_2" after it, as in photo_<time>_2.png.
    const QString clashName = QStringLiteral("photo_%1.png").arg(nowMs());
    ASSERT_EQ(prepared.size(), 5);
    EXPECT_EQ(prepared[0].path, keptPath("photo.png"));
    EXPECT_EQ(prepared[1].path, keptPath("photo.png"));
    EXPECT_EQ(prepared[2].path, keptPath(clashName));
    EXPECT_EQ(prepared[3].path, keptPath(QStringLiteral("photo_%1_2.png").arg(nowMs())));
    // The same content again finds its earlier copy instead of making another.
    EXPECT_EQ(prepared[4].path, keptPath(clashName));
    // Five images hold three different contents, x, y and z, so three files are enough.
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files).size(), 3);
    // Reads the copy back to see that the later clash with the z file did not overwrite the y
    // content.
    QFile kept(keptPath(clashName));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), historyImageBytes(400, 'y'));
}

TEST_F(ImageHistoryTest, AnImageAlreadyInTheFolderIsNotCopiedAgain) {
    // The fixture does not create the folder, and here the file must be in it before the service
    // runs.
    QDir().mkpath(m_folder);
    const QString inside = keptPath("photo.png");
    QFile file(inside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(historyImageBytes(300));
    // Closing writes out what QFile still buffers, so the service finds all 300 bytes.
    file.close();

    const QList<AttachmentModel> prepared = prepare({image(inside, 300)});

    ASSERT_EQ(prepared.size(), 1);
    EXPECT_EQ(prepared[0].path, inside);
    // The exact list shows that the image did not clash with itself, which would have left a
    // second, time-stamped file.
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files), QStringList{"photo.png"});
}

}  // namespace
