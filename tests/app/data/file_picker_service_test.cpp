/*
 * Runs the picker service on real files in a temporary folder, with the dialog replaced by paths
 * queued beforehand. A test writes or encodes its files, queues their paths, awaits a pick and
 * looks at the two lists that come back: attachments, and skipped files with their reasons. HEIC
 * pictures picked as images go through conversion to JPEG in a cache folder, so most of the work
 * lies in making HEIC input and checking the output. The queue and the request history are static
 * in FilePicker, so each pick needs its paths queued just before it.
 */
#include "data/services/file_picker_service.h"
#include "core/services/file_picker.h"

#include "support/await_task.h"
#include "support/fake_clock.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <libheif/heif.h>

#include <gtest/gtest.h>

namespace {

// A picture whose quadrants tell which way up it is: red top left, the rest white.
QImage quadrantPicture(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the white has to be laid down before the red quarter
    // is painted.
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.fillRect(0, 0, width / 2, height / 2, Qt::red);
    return picture;
}

// Noise keeps JPEG from compressing much, so the quality ladder has something to do.
QImage noisePicture(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    // The fixed seed gives the same noise on every run, which makes encoded sizes comparable.
    QRandomGenerator random(21);
    for (int y = 0; y < height; ++y) {
        // RGB32 stores one 32-bit QRgb per pixel, so a scan line can be written as an array of
        // them.
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            line[x] = qRgb(random.bounded(256), random.bounded(256), random.bounded(256));
        }
    }
    return picture;
}

// Encodes `picture` with heif-enc, the encoder of libheif's examples.
QString heifEncode(const QImage& picture, const QString& folder, const QString& name) {
    // PNG is lossless, so the encoder gets the exact pixels. The prefix keeps this intermediate
    // file apart from the output, and it is removed once the encoder is done.
    const QString png = folder + QStringLiteral("/source_") + name + QStringLiteral(".png");
    EXPECT_TRUE(picture.save(png));
    const QString output = folder + u'/' + name;
    QProcess encoder;
    encoder.start(QStringLiteral("heif-enc"),
                  {QStringLiteral("-q"), QStringLiteral("80"), png, QStringLiteral("-o"), output});
    // Also false when the program could not be started, for instance because it is not installed.
    EXPECT_TRUE(encoder.waitForFinished(60'000)) << "heif-enc (libheif-examples) did not run";
    EXPECT_EQ(encoder.exitCode(), 0) << encoder.readAllStandardError().toStdString();
    QFile::remove(png);
    return output;
}

// heif-enc turns pixels upright itself, so a picture stored turned needs libheif's own writer: the
// pixels as given, with a rotation box that says to turn them a quarter clockwise for display.
QString heifEncodeTurned(const QImage& picture, const QString& path) {
    // Three bytes per pixel without alpha, to match the interleaved RGB plane of 8 bits per
    // channel created below.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
    heif_image* image = nullptr;
    heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    // Copied row by row because either side may pad its rows. Only width times 3 bytes are taken,
    // 120 for a picture 40 wide, and the target advances by libheif's own stride.
    for (int y = 0; y < rgb.height(); ++y) {
        std::memcpy(plane + y * stride, rgb.constScanLine(y), std::size_t(rgb.width()) * 3);
    }
    heif_encoding_options* options = heif_encoding_options_alloc();
    // Stored as a property of the file; the pixels stay as given, so a reader has to apply the
    // turn itself.
    options->image_orientation = heif_orientation_rotate_90_cw;
    const heif_error encoded = heif_context_encode_image(context, image, encoder, options, nullptr);
    const heif_error written = heif_context_write_to_file(context, path.toLocal8Bit().constData());
    // EXPECT and not ASSERT: ASSERT cannot be used in a function that returns a value, and
    // carrying on lets the four releases below run after a failure too.
    EXPECT_EQ(encoded.code, heif_error_Ok) << encoded.message;
    EXPECT_EQ(written.code, heif_error_Ok) << written.message;
    heif_encoding_options_free(options);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return path;
}

// Gives each test its own folder and clock, and clears the static picker history before and after,
// so no request leaks from one test into the next.
class FilePickerServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        FilePicker::clearHistory();
    }
    void TearDown() override { FilePicker::clearHistory(); }

    // The default limit is 40 times 1,048,576 bytes, or 40 MB; a test passes a smaller one to
    // force lower qualities. The service receives a pointer to the fixture's clock, so it must not
    // outlive the fixture.
    FilePickerService service(qint64 maxConverted = 41'943'040) {
        return FilePickerService(FilePickerServiceOptions{cache(), maxConverted, &clock});
    }
    // Only names the folder. Nothing creates it here, so a conversion has to make it before
    // writing.
    QString cache() const { return folder.filePath(QStringLiteral("cache")); }

    QTemporaryDir folder;
    FakeClock clock;
};

TEST_F(FilePickerServiceTest, aHeicPickedAsImageArrivesAsJpegWithItsDataUrl) {
    const QString heic = heifEncode(quadrantPicture(64, 48), folder.path(), QStringLiteral("Photo.HEIC"));
    FilePicker::setNextPaths({heic});
    FilePickerService picker = service();
    const PickedFiles picked = awaitTask(picker.pickImages());

    // value(0) yields an empty entry when nothing was skipped, so the message can be built in
    // either case.
    ASSERT_EQ(picked.attachments.size(), 1) << picked.skipped.value(0).message.toStdString();
    const AttachmentModel& photo = picked.attachments.first();
    const qint64 ms = clock.now().microsecondsSinceEpoch() / 1000;
    // The name is built from the original without its extension, the clock's milliseconds and a
    // number of one to four digits. The injected clock is what makes the middle part predictable.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Photo_converted_%1_\\d{1,4}\\.jpg$").arg(ms))
                    .match(photo.name)
                    .hasMatch())
        << photo.name.toStdString();
    EXPECT_EQ(photo.mimeType, QStringLiteral("image/jpeg"));
    EXPECT_EQ(photo.type, AttachmentType::image);
    // The attachment points to the converted copy in the cache, not to the HEIC that was picked.
    EXPECT_EQ(QFileInfo(photo.path).absolutePath(), QDir(cache()).absolutePath());
    ASSERT_TRUE(photo.base64Data);
    EXPECT_TRUE(photo.base64Data->startsWith(QStringLiteral("data:image/jpeg;base64,")));
    QFile written(photo.path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray jpeg = written.readAll();
    EXPECT_EQ(photo.size, jpeg.size());
    // FF D8 opens every JPEG, so this proves the bytes were converted and not merely renamed.
    EXPECT_TRUE(jpeg.startsWith("\xFF\xD8"));
    EXPECT_EQ(photo.thumbnailData, jpeg) << "a small picture is its own thumbnail";
    // The flag mirrors the argument of pickImages: left out here and recorded as true, while the
    // cancelled dialog passes false.
    EXPECT_EQ(FilePicker::history(), (QList<FilePicker::Request>{{FilePicker::Kind::images, true}}));
}

// The counterpart to the test above: the same kind of file through pickFiles keeps its name, path
// and type, and gets no data URL.
TEST_F(FilePickerServiceTest, aHeicPickedAsFileStaysAsItIs) {
    const QString heic = heifEncode(quadrantPicture(32, 32), folder.path(), QStringLiteral("Photo.HEIC"));
    FilePicker::setNextPaths({heic});
    FilePickerService picker = service();
    const PickedFiles picked = awaitTask(picker.pickFiles());
    ASSERT_EQ(picked.attachments.size(), 1);
    EXPECT_EQ(picked.attachments.first().name, QStringLiteral("Photo.HEIC"));
    EXPECT_EQ(picked.attachments.first().path, heic);
    EXPECT_EQ(picked.attachments.first().mimeType, QStringLiteral("image/heic"));
    EXPECT_FALSE(picked.attachments.first().base64Data);
}

TEST_F(FilePickerServiceTest, aTurnedHeicComesOutUpright) {
    // Stored 40 wide and 60 high with red at the top left; shown turned a quarter clockwise it is 60
    // wide and 40 high with red at the top right.
    const QString heic =
        heifEncodeTurned(quadrantPicture(40, 60), folder.filePath(QStringLiteral("turned.heic")));
    FilePicker::setNextPaths({heic});
    FilePickerService picker = service();
    const PickedFiles picked = awaitTask(picker.pickImages());
    ASSERT_EQ(picked.attachments.size(), 1) << picked.skipped.value(0).message.toStdString();
    const QImage upright(picked.attachments.first().path);
    ASSERT_EQ(upright.size(), QSize(60, 40));
    // Turned clockwise, the red area covers x from 30 to 59 and y from 0 to 19. Both samples lie
    // well inside their areas, because lossy encoding blurs the borders; for the same reason the
    // colours are compared with thresholds.
    const QColor topRight = upright.pixelColor(50, 8);
    const QColor topLeft = upright.pixelColor(8, 8);
    EXPECT_GT(topRight.red(), 200);
    // White is also high in red, so it is the low green that tells the two apart.
    EXPECT_LT(topRight.green(), 80);
    EXPECT_GT(topLeft.green(), 200) << "the top left is white";
}

TEST_F(FilePickerServiceTest, theQualityLadderStopsAtTheFirstJpegThatFits) {
    const QString heic = heifEncode(noisePicture(320, 240), folder.path(), QStringLiteral("Noise.heic"));
    // Queues the path anew and builds a new service for each limit, so the three picks differ only
    // in the limit.
    const auto pick = [&](qint64 limit) {
        FilePicker::setNextPaths({heic});
        FilePickerService picker = service(limit);
        return awaitTask(picker.pickImages());
    };
    const PickedFiles roomy = pick(41'943'040);
    ASSERT_EQ(roomy.attachments.size(), 1);
    const qint64 firstSize = roomy.attachments.first().size;

    // One byte below the first result rules out the first quality, so the service has to step down
    // to a lower one.
    const PickedFiles tight = pick(firstSize - 1);
    ASSERT_EQ(tight.attachments.size(), 1) << "a lower quality fits";
    EXPECT_LT(tight.attachments.first().size, firstSize);

    // No JPEG fits into a single byte, so every step fails and the picture moves to the skipped
    // list.
    const PickedFiles impossible = pick(1);
    EXPECT_TRUE(impossible.attachments.isEmpty());
    ASSERT_EQ(impossible.skipped.size(), 1);
    EXPECT_EQ(impossible.skipped.first().name, QStringLiteral("Noise.heic"));
    EXPECT_EQ(impossible.skipped.first().message,
              QStringLiteral("HEIC conversion failed: FilePickerException: Unable to compress HEIC image "
                             "\"Noise.heic\" under 40MB. Original PNG size: %1MB")
                  .arg(QString::number(double(firstSize) / 1048576.0, 'f', 1)));
}

TEST_F(FilePickerServiceTest, filesThatCannotBeAttachedAreSkippedWithTheirReason) {
    QFile empty(folder.filePath(QStringLiteral("empty.txt")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    QFile large(folder.filePath(QStringLiteral("large.bin")));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    // Sets the length without writing data. 62,914,560 bytes are 60 times 1,048,576, which is
    // above the limit of 50 MB.
    ASSERT_TRUE(large.resize(62'914'560));
    large.close();
    QFile broken(folder.filePath(QStringLiteral("broken.heic")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The name promises HEIC but the content cannot be decoded, so this reaches the converter and
    // fails there.
    broken.write("not a picture at all");
    broken.close();

    FilePickerService picker = service();
    FilePicker::setNextPaths({empty.fileName()});
    const PickedFiles emptyPick = awaitTask(picker.pickFiles());
    FilePicker::setNextPaths({large.fileName()});
    const PickedFiles largePick = awaitTask(picker.pickFiles());
    // Two paths that end differently: the broken file is reported with a reason, while the missing
    // one appears in neither list.
    FilePicker::setNextPaths({broken.fileName(), folder.filePath(QStringLiteral("gone.png"))});
    const PickedFiles brokenPick = awaitTask(picker.pickImages());

    EXPECT_EQ(emptyPick.skipped,
              (QList<SkippedPickedFile>{{QStringLiteral("empty.txt"), empty.fileName(),
                                         QStringLiteral("File size 0 B exceeds maximum limit of 50.0 MB")}}));
    EXPECT_EQ(largePick.skipped.value(0).message,
              QStringLiteral("File size 60.0 MB exceeds maximum limit of 50.0 MB"));
    ASSERT_EQ(brokenPick.skipped.size(), 1) << "a file gone since it was picked is left out quietly";
    EXPECT_TRUE(brokenPick.skipped.first().message.startsWith(QStringLiteral("HEIC conversion failed: ")))
        << brokenPick.skipped.first().message.toStdString();
    EXPECT_TRUE(emptyPick.attachments.isEmpty() && largePick.attachments.isEmpty() &&
                brokenPick.attachments.isEmpty());
}

TEST_F(FilePickerServiceTest, aJpegThatCannotBeWrittenSkipsThePicture) {
    const QString heic = heifEncode(quadrantPicture(32, 32), folder.path(), QStringLiteral("Photo.heic"));
    // With a plain file at that path the folder cannot be created, so the picture decodes but its
    // JPEG cannot be stored. The message differs from that of a failed decoding.
    QFile blocker(cache());  // a file where the cache folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    FilePicker::setNextPaths({heic});
    FilePickerService picker = service();
    const PickedFiles picked = awaitTask(picker.pickImages());
    EXPECT_TRUE(picked.attachments.isEmpty()) << "never an image/jpeg record over HEIC bytes";
    ASSERT_EQ(picked.skipped.size(), 1);
    EXPECT_TRUE(
        picked.skipped.first().message.startsWith(QStringLiteral("Failed to save converted image: ")));
}

TEST_F(FilePickerServiceTest, aCancelledDialogGivesNothing) {
    // An empty list of paths is how a cancelled dialog looks to the service; the request still
    // enters the history.
    FilePicker::setNextPaths({});
    FilePickerService picker = service();
    EXPECT_TRUE(awaitTask(picker.pickImages(false)).isEmpty());
    EXPECT_EQ(FilePicker::history(), (QList<FilePicker::Request>{{FilePicker::Kind::images, false}}));
}

TEST_F(FilePickerServiceTest, thumbnailsAreTheBytesOfSmallPicturesOnly) {
    // Writes exactly size bytes: a four-byte signature and filler. This is no real picture, so the
    // test holds only while the service passes PNG files on without decoding them.
    const auto writeBytes = [&](const QString& name, qsizetype size) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\x89PNG").append(QByteArray(size - 4, 'x')));
        return file.fileName();
    };
    // The two sizes lie on either side of the thumbnail limit without fixing its exact value.
    const QString small = writeBytes(QStringLiteral("small.png"), 50 * 1024);
    const QString large = writeBytes(QStringLiteral("large.png"), 150 * 1024);
    FilePicker::setNextPaths({small, large});
    FilePickerService picker = service();
    const PickedFiles picked = awaitTask(picker.pickImages());
    ASSERT_EQ(picked.attachments.size(), 2);
    EXPECT_EQ(picked.attachments[0].thumbnailData.value_or(QByteArray()).size(), 50 * 1024);
    EXPECT_FALSE(picked.attachments[1].thumbnailData);
    // Being too large for a thumbnail does not cost the picture its data URL.
    EXPECT_TRUE(picked.attachments[1].base64Data.value_or(QString()).startsWith(
        QStringLiteral("data:image/png;base64,")));
}

TEST_F(FilePickerServiceTest, theStartUpCleanUpTakesOnlyLeftoversOfEarlierRuns) {
    // A path below the cache folder and whether the clean-up should remove it.
    struct Row {
        const char* path;
        bool deleted;
    };
    // Files go only when both place and name fit: converted names directly in the cache, clipboard
    // images in pasted_images. The rows kept show that an upper-case JPG does not match, that
    // other subfolders are not searched, and that a user's own file in pasted_images stays.
    const Row rows[] = {
        {"a_converted_1_2.jpg", true},         {"b_converted_3.png", true},
        {"c_converted_4.JPG", false},          {"notes_converted.txt", false},
        {"nested/d_converted_5_6.jpg", false}, {"pasted_images/clipboard_image_1700000000000.png", true},
        {"pasted_images/notes.png", false},
    };
    for (const Row& row : rows) {
        const QString path = cache() + u'/' + QString::fromLatin1(row.path);
        // Creates the subfolders too, without which opening the nested files would fail.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    awaitTask(FilePickerService::cleanupConvertedHeicFiles(cache()));
    for (const Row& row : rows) {
        // Checks both directions, so a clean-up that deletes too much fails as surely as one that
        // deletes too little.
        EXPECT_EQ(QFileInfo::exists(cache() + u'/' + QString::fromLatin1(row.path)), !row.deleted)
            << row.path;
    }
    // A cache folder that was never created must not be a problem; nothing is compared, the call
    // just has to finish.
    awaitTask(FilePickerService::cleanupConvertedHeicFiles(folder.filePath(QStringLiteral("missing"))));
}

}  // namespace
