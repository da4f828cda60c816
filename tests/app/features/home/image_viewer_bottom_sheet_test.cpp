/*
 * Drives the image viewer through its actions and checks what comes out: files on disk, clipboard
 * contents, toasts, dialog requests and layout. A shared fixture supplies a painted picture, a
 * local HTTP server, a fake clock and a window, and its helpers add a viewer to that window or
 * open one through the sheets. The picker's answer is queued before a save that reaches the
 * dialog; the recorded request and written bytes are read back afterwards. Picker history, sheet
 * history and clipboard are shared by the process, so tests clear them. An opened sheet must end
 * before its test returns.
 */
#include "shared/widgets/image_viewer_bottom_sheet.h"

#include "core/services/file_picker.h"
#include "shared/services/network_image_loader.h"
#include "shared/services/sheets.h"
#include "shared/widgets/zoomable_image_view.h"
#include "shared/widgets/zuno_bottom_sheet.h"
#include "shared/widgets/zuno_button.h"

#include "app/shared/kit_harness.h"
#include "app/shared/toast_watch.h"
#include "support/await_task.h"
#include "support/click_shown.h"
#include "support/fake_clock.h"
#include "support/local_http_server.h"
#include "support/qt_printers.h"
#include "support/settle_events.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The gradient, disc and ground strip give the picture real content to encode, and the fills cover
// every pixel, which matters because a new QImage starts uninitialised. The 480 by 320 size is
// what the clipboard test expects back.
QImage viewerPicture() {
    QImage image(480, 320, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 320);
    sky.setColorAt(0, QColor(0x1e3a8a));
    sky.setColorAt(1, QColor(0xf97316));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(0xfde68a));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(330, 140), 48, 48);
    painter.setBrush(QColor(0x064e3b));
    painter.drawRect(0, 250, 480, 70);
    return image;
}

// Encodes in memory through a QBuffer, so the tests hold the exact bytes to compare with later.
// The format is a Qt image format name such as "PNG"; if Qt cannot write it, the result stays
// empty, because the outcome of save is not checked here.
QByteArray encodedAs(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Member order matters here: the server, loader and clock are declared before the harness, so they
// are destroyed after the window whose viewers hold plain pointers to the loader and the clock.
class ImageViewerTest : public ::testing::Test {
protected:
    ImageViewerTest() : toasts(harness.root.get(), clock) {
        // These histories are static and would otherwise carry entries from an earlier test into
        // the size checks below; the destructor clears them again for whoever runs next.
        FilePicker::clearHistory();
        Sheets::clearHistory();
        server.on(QStringLiteral("GET"), QStringLiteral("/posts/1.png"), ScriptedReply::png(png));
        server.on(QStringLiteral("GET"), QStringLiteral("/posts/gone.png"),
                  ScriptedReply::text("no such post", 404));
        // 65,536 bytes against the cap of 16,384 set in viewer(), so this download has to fail for
        // its size although the server answers it normally.
        server.on(QStringLiteral("GET"), QStringLiteral("/posts/huge.png"),
                  ScriptedReply::png(QByteArray(64 * 1024, 'x')));
        // The local picture host stands for the backend's storage.
        loader = std::make_unique<NetworkImageLoader>(
            cache.path(), PictureOrigins({{QUrl(server.baseUrl().toString() + u'/'), true}}));
        // Shown before any viewer is added, since the click and geometry checks need a visible
        // window.
        harness.root->show();
    }
    ~ImageViewerTest() override {
        FilePicker::clearHistory();
        Sheets::clearHistory();
    }

    // Takes the options by value and fills in the fixture's loader, clock and cap, so a caller
    // sets only the picture source and any value it gives for those three is overwritten. Pending
    // events are settled before the sheet is returned.
    ImageViewerBottomSheet* viewer(ImageViewerBottomSheet::Options options) {
        options.loader = loader.get();
        options.clock = &clock;
        // The cap has to stay above the size of the fixture's PNG, which one test downloads
        // successfully, and below the 64 KiB reply of the oversized address.
        options.maxDownloadBytes = 16 * 1024;
        auto* sheet = harness.add(new ImageViewerBottomSheet(options));
        settleEvents();
        return sheet;
    }
    ImageViewerBottomSheet* withBytes(const QByteArray& bytes) { return viewer({.imageData = bytes}); }
    // The path is appended to the server's base address as it is, so it must begin with a slash
    // and match a path scripted in the constructor, for example "/posts/1.png".
    ImageViewerBottomSheet* withAddress(const QString& path) {
        return viewer({.imageUrl = server.baseUrl().toString() + path});
    }

    // Opens the viewer on the second of three pictures through the sheets; `closed` turns true when the
    // sheet ends.
    ZunoBottomSheet* openSecondOfThree(bool& closed) {
        // The coroutine gets everything as parameters, not captures: the lambda object is a
        // temporary that is gone once this statement ends, while the suspended coroutine lives on
        // until the sheet closes. The bytes are copied into its frame, but `closed` stays a
        // reference, so the caller's variable must outlive the sheet.
        [](bool& closed, QWidget* context, QByteArray bytes) -> QCoro::Task<void> {
            QCoro::Task<void> showing =
                ImageViewerBottomSheet::show(context, {.imageData = bytes, .index = 1, .total = 3});
            // Suspends here until the sheet ends, so the flag below is set only after that.
            co_await showing;
            closed = true;
        }(closed, harness.root.get(), png);
        settleEvents();
        // Looks the sheet up by object name; the result is null if none opened, which callers must
        // check.
        return harness.root->findChild<ZunoBottomSheet*>(QStringLiteral("imageViewerSheet"));
    }

    // Rebuilds the name expected from the clock, turning microseconds into milliseconds: 5,000,000
    // becomes 5000. It matches the name made during a save only while the fake clock has not moved
    // in between. The extension is left to the caller.
    QString savedName() const {
        return QStringLiteral("quillox_image_%1").arg(clock.now().microsecondsSinceEpoch() / 1000);
    }

    // With no toast present, a placeholder is returned in place of an empty optional, so a
    // comparison fails with the readable text "<no toast>". A test that expects silence has to ask
    // toasts.current() directly.
    ToastWatch::Shown toast() const {
        const std::optional<ToastWatch::Shown> shown = toasts.current();
        return shown.value_or(ToastWatch::Shown{MessageType::info, QStringLiteral("<no toast>")});
    }

    // Initialised before the constructor body runs, which already hands it to the server as the
    // reply for the first address.
    const QByteArray png = encodedAs(viewerPicture(), "PNG");
    FakeClock clock;
    QTemporaryDir folder;
    QTemporaryDir cache;
    LocalHttpServer server;
    std::unique_ptr<NetworkImageLoader> loader;
    KitHarness harness{{800, 700}};
    // Declared after the harness because it is built from the harness's root widget.
    ToastWatch toasts;
};

// The index counts from zero and the text from one, so index 1 of 3 reads "2 / 3". Totals of 1 and
// 0 both give an empty text.
TEST(ImageViewerCounter, CountsFromOneAndHidesForASinglePicture) {
    EXPECT_EQ(ImageViewerBottomSheet::counterText(0, 1), QString());
    EXPECT_EQ(ImageViewerBottomSheet::counterText(0, 0), QString());
    EXPECT_EQ(ImageViewerBottomSheet::counterText(1, 3), QStringLiteral("2 / 3"));
    EXPECT_EQ(ImageViewerBottomSheet::counterText(2, 5), QStringLiteral("3 / 5"));
}

// One encoding to save: `name` becomes the test's suffix, `format` goes to the Qt encoder, and
// `extension` is what the suggested file name must end in. The last two can differ, as JPEG and
// "jpg" do.
struct SaveCase {
    const char* name;
    const char* format;
    const char* extension;
};

class ImageViewerSave : public ImageViewerTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(ImageViewerSave, WritesTheBytesUnchangedUnderANameOfTheirFormat) {
    const QByteArray bytes = encodedAs(viewerPicture(), GetParam().format);
    ImageViewerBottomSheet* sheet = withBytes(bytes);
    // The chosen path has no extension, and the file is read back from exactly this path, so the
    // test also fails if the save were to alter what the user picked.
    const QString target = folder.filePath(QStringLiteral("chosen"));
    // The target already exists with other content, so the save must replace it; appended bytes
    // would break the comparison at the end.
    QFile existing(target);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("an older file is replaced");
    existing.close();
    FilePicker::setNextPaths({target});

    awaitTask(sheet->saveImage());

    // An assertion and not an expectation, because front() on an empty history would be invalid.
    ASSERT_EQ(FilePicker::history().size(), 1);
    const FilePicker::Request& asked = FilePicker::history().front();
    EXPECT_EQ(asked.saveTitle, QStringLiteral("Save Image"));
    EXPECT_EQ(asked.kind, FilePicker::Kind::images);
    // The extension follows the bytes given to the viewer, as there is no address or file name
    // here to take it from.
    EXPECT_EQ(asked.suggestedName, savedName() + QLatin1Char('.') + QLatin1String(GetParam().extension));
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Comparing the whole file rules out a decode and re-encode on the way, which for JPEG would
    // generally change the bytes.
    EXPECT_EQ(saved.readAll(), bytes);
    EXPECT_EQ(toast().type, MessageType::success);
    EXPECT_EQ(toast().message, QStringLiteral("Image saved successfully"));
}

INSTANTIATE_TEST_SUITE_P(Formats, ImageViewerSave,
                         ::testing::Values(SaveCase{"png", "PNG", "png"}, SaveCase{"jpeg", "JPEG", "jpg"},
                                           SaveCase{"bmp", "BMP", "bmp"}),
                         [](const ::testing::TestParamInfo<SaveCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ImageViewerTest, CancellingTheSaveDialogWritesNothingAndSaysNothing) {
    ImageViewerBottomSheet* sheet = withBytes(png);
    // An empty list of paths plays the user closing the dialog. The single history entry then
    // proves that the dialog was reached, so the silence is not just a save that stopped earlier.
    FilePicker::setNextPaths({});
    awaitTask(sheet->saveImage());
    EXPECT_EQ(FilePicker::history().size(), 1);
    EXPECT_FALSE(toasts.current().has_value());
}

TEST_F(ImageViewerTest, SavingIntoAFolderThatCannotBeWrittenSaysWhy) {
    ImageViewerBottomSheet* sheet = withBytes(png);
    // None of the parent folders exist under the temporary directory, so the file cannot be opened
    // for writing.
    FilePicker::setNextPaths({folder.filePath(QStringLiteral("no/such/folder/picture.png"))});
    awaitTask(sheet->saveImage());
    EXPECT_EQ(toast().type, MessageType::error);
    EXPECT_TRUE(toast().message.startsWith(QStringLiteral("Failed to save image: ")))
        << toast().message.toStdString();
    // Only the prefix is fixed; a longer message means that some reason follows it, whose wording
    // is not tested.
    EXPECT_GT(toast().message.size(), QStringLiteral("Failed to save image: ").size());
}

class ImageViewerCopy : public ImageViewerTest, public ::testing::WithParamInterface<const char*> {};

// The clipboard gets a real PNG whatever the picture's own format, so every application can paste it.
TEST_P(ImageViewerCopy, PutsThePictureOnTheClipboardAsPng) {
    // The clipboard outlives each test, so a PNG left by the previous format could pass for this
    // one's result.
    QGuiApplication::clipboard()->clear();
    ImageViewerBottomSheet* sheet = withBytes(encodedAs(viewerPicture(), GetParam()));
    awaitTask(sheet->copyToClipboard());

    const QMimeData* held = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(held, nullptr);
    const QByteArray copied = held->data(QStringLiteral("image/png"));
    // The eight-byte PNG signature proves the encoding itself; JPEG bytes stored under the PNG
    // type would fail here. The decode below then confirms that the picture is complete enough to
    // load at its original size.
    EXPECT_TRUE(copied.startsWith("\x89PNG\r\n\x1a\n"));
    const QImage pasted = QImage::fromData(copied, "PNG");
    EXPECT_EQ(pasted.size(), QSize(480, 320));
    EXPECT_EQ(toast().type, MessageType::success);
    EXPECT_EQ(toast().message, QStringLiteral("Image copied to clipboard"));
}

INSTANTIATE_TEST_SUITE_P(Formats, ImageViewerCopy, ::testing::Values("PNG", "JPEG"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// The sheet keeps its picture through every action: the second Save and Copy work as the first did.
TEST_F(ImageViewerTest, SaveAndCopyWorkAsOftenAsTheyArePressed) {
    ImageViewerBottomSheet* sheet = withBytes(png);
    QWidget* save = sheet->findChild<ZunoButton*>(QStringLiteral("imageViewerSave"));
    QWidget* copy = sheet->findChild<ZunoButton*>(QStringLiteral("imageViewerCopy"));
    // Each round uses a file name of its own, so waiting for the file to exist cannot be satisfied
    // by the round before.
    for (const char* name : {"first.png", "second.png"}) {
        const QString target = folder.filePath(QLatin1String(name));
        FilePicker::setNextPaths({target});
        // The click returns before the save has to be finished, unlike awaiting saveImage(), hence
        // the wait on the next line.
        clickShown(save);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(target); })) << name;
        QFile saved(target);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), png) << name;
        EXPECT_EQ(toast().message, QStringLiteral("Image saved successfully")) << name;
    }
    for (int round = 0; round < 2; ++round) {
        // Emptied in each round, so the wait below sees this click's copy and not the last one.
        QGuiApplication::clipboard()->clear();
        clickShown(copy);
        ASSERT_TRUE(QTest::qWaitFor([] {
            const QMimeData* held = QGuiApplication::clipboard()->mimeData();
            return held != nullptr && held->hasFormat(QStringLiteral("image/png"));
        })) << "copy "
            << round;
        EXPECT_EQ(toast().message, QStringLiteral("Image copied to clipboard")) << "copy " << round;
    }
}

TEST_F(ImageViewerTest, WithoutPictureBothActionsSayThereIsNothingAndTheErrorBoxShows) {
    // Neither bytes nor an address are given; the helper still adds loader, clock and cap.
    ImageViewerBottomSheet* sheet = viewer({});
    EXPECT_TRUE(sheet->showsError());
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("imageViewerErrorText"))->text(),
              QStringLiteral("Error"));
    awaitTask(sheet->copyToClipboard());
    EXPECT_EQ(toast().type, MessageType::error);
    EXPECT_EQ(toast().message, QStringLiteral("No image data to copy"));
    awaitTask(sheet->saveImage());
    EXPECT_EQ(toast().message, QStringLiteral("No image data to save"));
    EXPECT_TRUE(FilePicker::history().isEmpty()) << "no dialog opens without a picture";
}

// The bytes are not empty, so the copy gets past the "no image data" answer of the previous test
// and fails at the picture itself, with a different message.
TEST_F(ImageViewerTest, BytesThatAreNoPictureShowTheErrorBoxAndCannotBeCopied) {
    ImageViewerBottomSheet* sheet = withBytes("not a picture at all");
    EXPECT_TRUE(sheet->showsError());
    awaitTask(sheet->copyToClipboard());
    EXPECT_EQ(toast().message, QStringLiteral("Failed to copy image"));
}

TEST_F(ImageViewerTest, AnAddressIsDrawnAndDownloadedForSave) {
    ImageViewerBottomSheet* sheet = withAddress(QStringLiteral("/posts/1.png"));
    // The picture arrives over HTTP, so the test has to wait for it before checking that no error
    // box took its place.
    ASSERT_TRUE(QTest::qWaitFor([sheet] { return !sheet->imageView()->image().isNull(); }));
    EXPECT_FALSE(sheet->showsError());
    const QString target = folder.filePath(QStringLiteral("post.png"));
    FilePicker::setNextPaths({target});
    awaitTask(sheet->saveImage());
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The saved file equals the bytes the server sent, so an address is saved as unchanged as
    // bytes given directly.
    EXPECT_EQ(saved.readAll(), png);
    EXPECT_EQ(FilePicker::history().front().suggestedName, savedName() + QStringLiteral(".png"));
    awaitTask(sheet->copyToClipboard());
    EXPECT_EQ(toast().message, QStringLiteral("Image copied to clipboard"));
}

// An address whose download must fail, with `name` as the test's suffix.
struct DownloadFailureCase {
    const char* name;
    const char* path;
};

class ImageViewerDownloadFailure : public ImageViewerTest,
                                   public ::testing::WithParamInterface<DownloadFailureCase> {};

// Copy reports a fixed text, while save adds the reason after its prefix. Save also has to fail
// before asking for a path, so the user is not made to choose a file that cannot be filled.
TEST_P(ImageViewerDownloadFailure, EndsInTheActionsErrorToasts) {
    ImageViewerBottomSheet* sheet = withAddress(QString::fromLatin1(GetParam().path));
    awaitTask(sheet->copyToClipboard());
    EXPECT_EQ(toast().type, MessageType::error);
    EXPECT_EQ(toast().message, QStringLiteral("Failed to copy image"));
    awaitTask(sheet->saveImage());
    EXPECT_EQ(toast().type, MessageType::error);
    EXPECT_TRUE(toast().message.startsWith(QStringLiteral("Failed to save image: ")))
        << toast().message.toStdString();
    EXPECT_GT(toast().message.size(), QStringLiteral("Failed to save image: ").size())
        << "the failure is named";
    EXPECT_TRUE(FilePicker::history().isEmpty()) << "no dialog opens when the download fails";
}

INSTANTIATE_TEST_SUITE_P(Downloads, ImageViewerDownloadFailure,
                         ::testing::Values(DownloadFailureCase{"not_found", "/posts/gone.png"},
                                           DownloadFailureCase{"over_the_cap", "/posts/huge.png"}),
                         [](const ::testing::TestParamInfo<DownloadFailureCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ImageViewerTest, OpensThroughTheSheetsAndTheCloseButtonEndsIt) {
    // The queued result answers the first show at once, so awaiting it needs no click and only the
    // recorded names are checked. Nothing is queued for the second opening, which therefore puts
    // up a real sheet to close.
    Sheets::setNextResult(QVariant());
    awaitTask(ImageViewerBottomSheet::show(harness.root.get(), {.imageData = png}));
    ASSERT_EQ(Sheets::history().size(), 1);
    EXPECT_EQ(Sheets::history().front().objectName, QStringLiteral("imageViewerSheet"));
    EXPECT_EQ(Sheets::history().front().contentName, QStringLiteral("imageViewerBottomSheet"));

    bool closed = false;
    ZunoBottomSheet* sheet = openSecondOfThree(closed);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->panelGeometry().height(), harness.root->height()) << "the sheet takes the full height";
    QTest::mouseClick(sheet->findChild<QWidget*>(QStringLiteral("imageViewerClose")), Qt::LeftButton);
    settleEvents();
    EXPECT_TRUE(closed);
}

class ImageViewerScreenshot : public ImageViewerTest, public ::testing::WithParamInterface<int> {};

// The parameter is the window width. The window is resized before the sheet opens, and the same
// open sheet is then measured and captured in each theme.
TEST_P(ImageViewerScreenshot, CounterPictureAndButtonsInEachTheme) {
    const int width = GetParam();
    harness.root->resize(width, 640);
    settleEvents();
    bool closed = false;
    ZunoBottomSheet* sheet = openSecondOfThree(closed);
    ASSERT_NE(sheet, nullptr);
    // The sheet found by name is the outer frame; the viewer is its content.
    auto* viewerSheet = qobject_cast<ImageViewerBottomSheet*>(sheet->content());
    ASSERT_NE(viewerSheet, nullptr);
    const auto* save = viewerSheet->findChild<ZunoButton*>(QStringLiteral("imageViewerSave"));
    const auto* copy = viewerSheet->findChild<ZunoButton*>(QStringLiteral("imageViewerCopy"));
    const QWidget* counter = viewerSheet->findChild<QWidget*>(QStringLiteral("imageCounter"));
    ASSERT_NE(counter, nullptr);
    harness.inEachTheme([&](const QString& theme) {
        EXPECT_EQ(save->width(), copy->width()) << "the two buttons share the width";
        // The gap runs from the right edge of Save to the left edge of Copy: with Save at 20 and
        // 200 wide, Copy must start at 232. Both positions are relative to the parent, so this
        // holds only while the buttons are siblings.
        EXPECT_EQ(copy->x() - (save->x() + save->width()), 12);
        EXPECT_TRUE(captionFits(*save));
        EXPECT_TRUE(captionFits(*copy));
        EXPECT_GE(counter->width(), counter->sizeHint().width()) << "the counter pill is cut";
        const QRectF picture = viewerSheet->imageView()->imageRect();
        // The picture's rectangle is fractional and the widget's width is whole, so half a pixel
        // is allowed for rounding.
        EXPECT_LE(picture.width(), viewerSheet->imageView()->width() + 0.5) << "the picture fits the view";
        TestScreenshots::save(harness.root.get(), QStringLiteral("image_viewer_%1%2").arg(width).arg(theme));
    });
    // Ends the coroutine while `closed` is still in scope for it to write to.
    sheet->finish(false);
    settleEvents();
    EXPECT_TRUE(closed);
}

// The toast of a copy, pressed as the pointer presses, leaves both buttons in view and pressable.
TEST_F(ImageViewerTest, TheCopyToastCoversNeitherSaveNorCopy) {
    bool closed = false;
    ZunoBottomSheet* sheet = openSecondOfThree(closed);
    ASSERT_NE(sheet, nullptr);
    QWidget* save = sheet->findChild<ZunoButton*>(QStringLiteral("imageViewerSave"));
    QWidget* copy = sheet->findChild<ZunoButton*>(QStringLiteral("imageViewerCopy"));
    ASSERT_NE(save, nullptr);
    ASSERT_NE(copy, nullptr);
    // Sent to the window at the button's mapped centre, not to the button, so Qt picks the widget
    // under that point; anything lying over Copy would take the press.
    QTest::mouseClick(harness.root->windowHandle(), Qt::LeftButton, {},
                      copy->mapTo(harness.root.get(), copy->rect().center()));
    ASSERT_TRUE(QTest::qWaitFor([this] { return toasts.current().has_value(); }, 10000));
    EXPECT_EQ(toast().message, QStringLiteral("Image copied to clipboard"));
    const ZunoMessageToast* shown = nullptr;
    for (const ZunoMessageToast* candidate : harness.root->findChildren<ZunoMessageToast*>()) {
        // Keeps the last visible toast and passes over hidden ones; it stays null if none is
        // visible.
        shown = candidate->isVisible() ? candidate : shown;
    }
    ASSERT_NE(shown, nullptr);
    const int margin = ZunoMessageToast::kOuterMargin;
    // The widget is larger than the visible card by the outer margin on each side, so that rim is
    // cut off before the overlap check. With a margin of 10, a 300 by 80 widget leaves a 280 by 60
    // card.
    const QRect card = shown->geometry().adjusted(margin, margin, -margin, -margin);
    for (const QWidget* button : {save, copy}) {
        EXPECT_FALSE(card.intersects(QRect(button->mapTo(harness.root.get(), QPoint()), button->size())))
            << button->objectName().toStdString() << " lies under the toast";
    }
    TestScreenshots::save(harness.root.get(), QStringLiteral("image_viewer_copied"));
    // The sheet has to end here, before `closed` goes out of scope, because its coroutine still
    // refers to it.
    sheet->finish(false);
    settleEvents();
}

INSTANTIATE_TEST_SUITE_P(Widths, ImageViewerScreenshot, ::testing::Values(800, 480),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string("w").append(std::to_string(info.param));
                         });

}  // namespace
