/*
 * Tests the strip of attachment previews, from column arithmetic and file labels up to cards that
 * animate in and out. The pure functions are checked from tables, while the strip runs over a real
 * attachment holder with files written to a temporary directory. Attaching or clearing changes the
 * holder's state, whose signal hands the new list to the strip. A tap on a card's remove button
 * goes the other way, and reaches the holder after the exit animation. A fake clock drives the
 * animations, so the tests choose the exact moment they look at.
 */
#include "features/home/widgets/attachments/attachment_preview_widget.h"
#include "features/home/widgets/attachments/file_preview_card.h"
#include "features/home/widgets/attachments/image_preview_card.h"

#include "core/services/file_picker.h"
#include "core/services/file_validation_service.h"
#include "core/services/permission_service.h"
#include "data/services/file_picker_service.h"
#include "features/home/file_attachment/file_attachment_cubit.h"
#include "start/theme/colors_extension.h"
#include "start/theme/zuno_color_scheme.h"

#include "app/features/home/labels_fit.h"
#include "app/shared/kit_harness.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/png_bytes.h"
#include "support/qt_warnings.h"
#include "support/screenshot.h"
#include "support/settle_events.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// ---- Card widths by window width

struct CardWidthCase {
    const char* name;
    double windowWidth;
    double image;
    // Expected file card width, tied to the image width by a ratio that depends on the columns:
    // image over file is 1.2 with two, 1 with three, 0.9 with four and 0.8 with five. At 600 that
    // is 135 / 0.9 = 150.
    double file;
};

class PreviewCardWidths : public ::testing::TestWithParam<CardWidthCase> {};

// The rows sit on both sides of each change in column count. At 399 two columns give (399 - 24 -
// 12) / 2 = 181.5, while at 400 three give (400 - 24 - 24) / 3 = 117.333, so one more pixel makes
// the cards narrower.
TEST_P(PreviewCardWidths, FollowTheColumnsOfTheWindowWidth) {
    const CardWidthCase& row = GetParam();
    // The table holds at most three decimals, so the comparison allows for the rounding.
    EXPECT_NEAR(AttachmentPreviewWidget::imageCardWidth(row.windowWidth), row.image, 0.01);
    EXPECT_NEAR(AttachmentPreviewWidget::fileCardWidth(row.windowWidth), row.file, 0.01);
}

// Hand-worked from (w - 24 - (n - 1) * 12) / n and its ratio; 500 and 1000 are the documented examples.
INSTANTIATE_TEST_SUITE_P(WindowWidths, PreviewCardWidths,
                         ::testing::Values(CardWidthCase{"w399_two_columns", 399, 181.5, 151.25},
                                           CardWidthCase{"w400_three_columns", 400, 117.333, 117.333},
                                           CardWidthCase{"w500", 500, 150.667, 150.667},
                                           CardWidthCase{"w599", 599, 183.667, 183.667},
                                           CardWidthCase{"w600_four_columns", 600, 135, 150},
                                           CardWidthCase{"w899", 899, 209.75, 233.056},
                                           CardWidthCase{"w900_five_columns", 900, 165.6, 207},
                                           CardWidthCase{"w1000", 1000, 185.6, 232}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Type label and colour

enum class KindColor { red, cyan, mint, orange, muted };

// A file name and type with the label and colour they should give. The colour is a symbol here,
// and the test turns it into a real one from the theme.
struct FileKindCase {
    const char* name;
    QString fileName;
    AttachmentType type;
    QString label;
    KindColor color;
};

class FileKinds : public ::testing::TestWithParam<FileKindCase> {};

TEST_P(FileKinds, GiveTheLabelAndTheColourOfTheKind) {
    const FileKindCase& row = GetParam();
    AttachmentModel attachment;
    attachment.name = row.fileName;
    attachment.type = row.type;
    // The label is the extension in capitals whatever the type, so Report.PDF gives "PDF" even as
    // other. Without an extension the type decides: "DOC" for a document, "FILE" for other.
    EXPECT_EQ(FilePreviewCard::fileTypeLabel(attachment), row.label);

    const ColorsExtension extras = ColorsExtension::standard();
    const QColor onSurface = ZunoColorScheme::dark().onSurface;
    QColor muted = onSurface;
    // QColor equality is exact, so the expected colour gets its alpha through setAlphaF and not
    // from a rounded integer.
    muted.setAlphaF(0.7f);
    const QColor expected = row.color == KindColor::red      ? extras.red
                            : row.color == KindColor::cyan   ? extras.cyan
                            : row.color == KindColor::mint   ? extras.mint
                            : row.color == KindColor::orange ? extras.orange
                                                             : muted;
    // The colour needs both the type and the extension. Report.PDF is red as a document but muted
    // as other, and a document without an extension is muted although its label "DOC" matches the
    // cyan letter.doc.
    EXPECT_EQ(FilePreviewCard::fileTypeColor(attachment, &extras, onSurface), expected);
    if (row.color == KindColor::red) {
        // Passes a null extension, as when a theme carries no extra colours; the card must still
        // produce a red.
        EXPECT_EQ(FilePreviewCard::fileTypeColor(attachment, nullptr, onSurface), QColor(Qt::red))
            << "the fallback without extra colours";
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileKinds,
                         ::testing::Values(FileKindCase{"pdf_document", QStringLiteral("Report.PDF"),
                                                        AttachmentType::document, "PDF", KindColor::red},
                                           FileKindCase{"pdf_of_type_other", QStringLiteral("Report.PDF"),
                                                        AttachmentType::other, "PDF", KindColor::muted},
                                           FileKindCase{"word", QStringLiteral("letter.docx"),
                                                        AttachmentType::document, "DOCX", KindColor::cyan},
                                           FileKindCase{"old_word", QStringLiteral("letter.doc"),
                                                        AttachmentType::document, "DOC", KindColor::cyan},
                                           FileKindCase{"excel", QStringLiteral("sums.xlsx"),
                                                        AttachmentType::document, "XLSX", KindColor::mint},
                                           FileKindCase{"powerpoint", QStringLiteral("talk.ppt"),
                                                        AttachmentType::document, "PPT", KindColor::orange},
                                           FileKindCase{"text", QStringLiteral("notes.txt"),
                                                        AttachmentType::document, "TXT", KindColor::muted},
                                           FileKindCase{"document_without_extension", QStringLiteral("notes"),
                                                        AttachmentType::document, "DOC", KindColor::muted},
                                           FileKindCase{"other_without_extension", QStringLiteral("blob"),
                                                        AttachmentType::other, "FILE", KindColor::muted}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The strip over the real attachment holder

QByteArray previewPngBytes(QColor color) {
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(color);
    QPainter painter(&image);
    // The white block covers x from 10 to 59 of 120, so the right half keeps the plain colour. The
    // arrival test samples its pixel near the right edge for that reason.
    painter.fillRect(QRect(10, 10, 50, 40), Qt::white);
    // Painting has to end before the image is encoded, while the painter no longer holds it.
    painter.end();
    return encodePng(image);
}

// Holds a real attachment holder and, once makeStrip has run, a window with the strip over it.
// Files attached before makeStrip are in the strip from the start; later ones arrive through the
// holder's signal.
class AttachmentPreviewTest : public ::testing::Test {
protected:
    // The picker's history is static and outlives a test, so it is cleared at both ends to keep
    // one test's entries out of the next.
    AttachmentPreviewTest() { FilePicker::clearHistory(); }
    ~AttachmentPreviewTest() override {
        // The window goes first, while the holder and the clock its strip uses are still alive.
        // Settling the events then lets pending deletions run before the members are destroyed.
        window.reset();
        settleEvents();
        FilePicker::clearHistory();
    }

public:
    // Public because the prepare functions in the image table are plain lambdas outside the class
    // and call it through a fixture reference.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The QFile closes as it leaves scope, so the bytes are on disk by the time a caller opens
        // the path.
        return path;
    }

protected:
    /// Attaches the files through the holder's own checks.
    void attach(const QStringList& paths) {
        QList<QFileInfo> files;
        for (const QString& path : paths) {
            files.append(QFileInfo(path));
        }
        awaitTask(attachments->processSelectedFiles(files));
        // Compares the holder's whole list with this call's paths, so the holder must be empty
        // beforehand. A refused file makes the count fall short, and the holder's state is
        // printed. The ASSERT leaves only this helper, and the calling test continues.
        ASSERT_EQ(attachments->state().attachments.size(), paths.size())
            << attachments->state().toString().toStdString();
    }

    /// The strip as the input bar builds it: the pending list, the holder's removal, a rebuild per state.
    void makeStrip(int width = 800) {
        window = std::make_unique<KitHarness>(QSize(width, 300));
        AttachmentPreviewWidget::Options options;
        options.attachments = attachments->state().attachments;
        options.onRemove = [this](const QString& id) {
            // Recorded before the holder acts, so a request counts even if the holder then finds
            // nothing to remove.
            removals.append(id);
            attachments->removeAttachment(id);
        };
        strip = window->add(new AttachmentPreviewWidget(attachments, options, clock));
        // The strip is the context object, so no update reaches it after the window has been
        // destroyed.
        QObject::connect(attachments.get(), &CubitBase::stateChanged, strip,
                         [this] { strip->setAttachments(attachments->state().attachments); });
        window->layout->addStretch();
        window->root->show();
        settleEvents();
        // Runs the entry animations to their end, so a test starts from a settled strip and its
        // own timings count from zero.
        clock.advance(400ms);
    }

    QString idAt(int index) const { return attachments->state().attachments.at(index).id; }

    // Returns null when the id has no card, as happens after an exit has finished.
    QWidget* removeButtonOf(const QString& id) const {
        QWidget* card = strip->cardFor(id);
        return card ? card->findChild<QWidget*>(QStringLiteral("previewRemoveButton")) : nullptr;
    }

    void tapRemove(const QString& id) {
        QWidget* button = removeButtonOf(id);
        ASSERT_NE(button, nullptr);
        // A hidden button would make the tap meaningless, so a second tap during an exit also
        // depends on the button still being shown.
        ASSERT_TRUE(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    QTemporaryDir dir;
    FakeClock clock;
    // Receives the address of clock, which is declared above it and is therefore destroyed after
    // it.
    std::shared_ptr<FileAttachmentCubit> attachments = std::make_shared<FileAttachmentCubit>(
        std::make_shared<FilePickerService>(), std::make_shared<FileValidationService>(),
        std::make_shared<PermissionService>(), &clock);
    std::unique_ptr<KitHarness> window;
    AttachmentPreviewWidget* strip = nullptr;
    // Ids the strip asked to have removed, in order. Kept apart from the holder's list, it tells a
    // tapped removal from a card that the list dropped.
    QStringList removals;
};

TEST_F(AttachmentPreviewTest, ARemovalReachesTheListAfterTheExitAndASecondTapIsIgnored) {
    attach({writeFile(QStringLiteral("photo.png"), previewPngBytes(Qt::darkCyan)),
            writeFile(QStringLiteral("notes.txt"), "Some notes to send along.")});
    makeStrip();
    const QString photo = idAt(0);
    const QString notes = idAt(1);
    // The strip keeps the order in which the files were attached.
    EXPECT_EQ(strip->shownIds(), (QStringList{photo, notes}));
    ASSERT_NE(qobject_cast<ImagePreviewCard*>(strip->cardFor(photo)), nullptr);
    ASSERT_NE(qobject_cast<FilePreviewCard*>(strip->cardFor(notes)), nullptr);
    // 120 less 4 * 6 leaves 96.
    EXPECT_EQ(strip->cardFor(photo)->height(), 120 - 4 * 6) << "the cards fill the height the margins leave";

    tapRemove(photo);
    clock.advance(150ms);
    // The second tap falls halfway through the exit. If it restarted the animation, the removal
    // would come at 450 ms and the check at 300 ms would fail.
    tapRemove(photo);
    EXPECT_TRUE(strip->isLeaving(photo));
    // 150 + 149 = 299 ms after the first tap, one short of the end, so the holder must still have
    // both files.
    clock.advance(149ms);
    EXPECT_EQ(attachments->state().attachments.size(), 2) << "still pending during the exit";
    clock.advance(1ms);
    EXPECT_EQ(removals, QStringList{photo}) << "the second tap asked for nothing";
    EXPECT_EQ(attachments->state().attachments.size(), 1);
    // Goes on to 600 ms, long enough for a removal wrongly started by the second tap to show
    // itself as an error for an id that is already gone.
    clock.advance(300ms);
    settleEvents();
    EXPECT_FALSE(attachments->state().errorMessage.has_value()) << "no spurious 'Attachment not found'";
    EXPECT_EQ(strip->shownIds(), QStringList{notes});
    EXPECT_EQ(strip->cardFor(photo), nullptr);
}

TEST_F(AttachmentPreviewTest, CardsTheListDropsLeaveWithoutAnyRemovalCall) {
    attach({writeFile(QStringLiteral("a.txt"), "first"), writeFile(QStringLiteral("b.txt"), "second")});
    makeStrip();
    // The holder drops its list directly, so the strip learns of it from the state signal and has
    // to animate the cards out without calling onRemove.
    attachments->clearAttachments();
    // Leaving cards still count as shown, which is why the first id can be read after the list has
    // been emptied.
    EXPECT_TRUE(strip->isLeaving(strip->shownIds().first()));
    clock.advance(400ms);
    settleEvents();
    EXPECT_TRUE(strip->shownIds().isEmpty());
    EXPECT_FALSE(strip->isVisible()) << "an empty list shows nothing";
    EXPECT_TRUE(removals.isEmpty());

    EXPECT_EQ(strip->stripProgress(), 0.0);

    // A new attachment brings the strip back, growing in with its card.
    attach({writeFile(QStringLiteral("c.txt"), "third")});
    // Visible before the clock moves, because the state signal fires while attach is waiting for
    // the holder.
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->shownIds().size(), 1);
    clock.advance(150ms);
    // A wide band around the middle proves that the strip is growing without fixing the easing
    // curve. By 350 ms it must have reached exactly 1.
    EXPECT_GT(strip->stripProgress(), 0.3);
    EXPECT_LT(strip->stripProgress(), 0.7);
    clock.advance(200ms);
    EXPECT_EQ(strip->stripProgress(), 1.0);
}

TEST_F(AttachmentPreviewTest, EveryCardIsBusyWhileAPickerIsOpen) {
    attach({writeFile(QStringLiteral("photo.png"), previewPngBytes(Qt::darkMagenta)),
            writeFile(QStringLiteral("notes.txt"), "notes")});
    makeStrip();
    // The defaults are the opposite of what the test expects, so an entry that was never filled in
    // would fail all three checks.
    struct Seen {
        bool busy = false;
        bool removeShown = true;
        bool spinnerShown = false;
    };
    QList<Seen> whilePicking;
    // The picking flag is up only while pickFiles runs, so the cards are sampled from inside the
    // signal. Qt calls slots in the order of connection, so this one runs after the update
    // connected in makeStrip.
    QObject::connect(attachments.get(), &CubitBase::stateChanged, strip, [&] {
        if (!attachments->state().isPickingFiles) {
            return;
        }
        for (const QString& id : strip->shownIds()) {
            QWidget* card = strip->cardFor(id);
            const auto* image = qobject_cast<ImagePreviewCard*>(card);
            const bool busy = image ? image->isBusy() : qobject_cast<FilePreviewCard*>(card)->isBusy();
            whilePicking.append(
                Seen{busy, removeButtonOf(id)->isVisibleTo(card),
                     card->findChild<QWidget*>(QStringLiteral("previewBusyVeil"))->isVisibleTo(card)});
        }
    });
    FilePicker::setNextPaths({});
    awaitTask(attachments->pickFiles());
    // Two cards seen in one picking state make two entries. None would mean the flag was never
    // signalled, and four that it was signalled twice.
    ASSERT_EQ(whilePicking.size(), 2);
    for (const Seen& seen : whilePicking) {
        EXPECT_TRUE(seen.busy);
        EXPECT_FALSE(seen.removeShown);
        EXPECT_TRUE(seen.spinnerShown);
    }
    EXPECT_TRUE(removeButtonOf(idAt(0))->isVisible()) << "the remove buttons come back after the picker";
}

struct ImageContentCase {
    const char* name;
    // Fills in the sources of the picture. The fixture is passed along so that a case can write
    // real files.
    std::function<void(AttachmentModel&, AttachmentPreviewTest&)> prepare;
    ImagePreviewCard::Content content;
    // Empty when the card should show no text, which covers both a missing label and an empty one.
    QString stateText;
};

class ImagePreviewContents : public AttachmentPreviewTest,
                             public ::testing::WithParamInterface<ImageContentCase> {};

// Each case fills in different sources and reads back which kind of content the card settled on.
// The picture cases show no state text.
TEST_P(ImagePreviewContents, ComeFromBytesThenThumbnailThenFile) {
    const ImageContentCase& row = GetParam();
    AttachmentModel attachment;
    attachment.id = QStringLiteral("image-1");
    attachment.name = QStringLiteral("holiday.jpeg");
    attachment.type = AttachmentType::image;
    // Has to run before the card is built, since the card gets the attachment through its
    // constructor.
    row.prepare(attachment, *this);
    KitHarness harness({400, 200});
    auto* card = harness.add(new ImagePreviewCard(
        attachment, [] {}, 150, 96));
    harness.root->show();
    settleEvents();
    EXPECT_EQ(card->content(), row.content);
    const auto* stateText = card->findChild<QLabel*>(QStringLiteral("previewStateText"));
    EXPECT_EQ(stateText ? stateText->text() : QString(), row.stateText);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ImagePreviewContents,
    ::testing::Values(ImageContentCase{"thumbnail_bytes_first",
                                       [](AttachmentModel& a, AttachmentPreviewTest&) {
                                           a.thumbnailData = previewPngBytes(Qt::red);
                                           // This path leads nowhere, so a card that tried the
                                           // file before the bytes would end in an error and not a
                                           // picture.
                                           a.path = QStringLiteral("/no/such/file.jpeg");
                                       },
                                       ImagePreviewCard::Content::picture, QString()},
                      ImageContentCase{"thumbnail_file",
                                       [](AttachmentModel& a, AttachmentPreviewTest& t) {
                                           // Only the thumbnail's path is set, so a picture here
                                           // proves that the card reads it from disk.
                                           a.thumbnailPath = t.writeFile(QStringLiteral("thumb.png"),
                                                                         previewPngBytes(Qt::blue));
                                       },
                                       ImagePreviewCard::Content::picture, QString()},
                      ImageContentCase{"the_file_itself",
                                       [](AttachmentModel& a, AttachmentPreviewTest& t) {
                                           // Neither thumbnail source is set, which leaves the
                                           // attachment's own file as the last one to try.
                                           a.path = t.writeFile(QStringLiteral("photo.png"),
                                                                previewPngBytes(Qt::green));
                                       },
                                       ImagePreviewCard::Content::picture, QString()},
                      ImageContentCase{"unreadable_file",
                                       [](AttachmentModel& a, AttachmentPreviewTest& t) {
                                           // The file exists but cannot be decoded. That counts as
                                           // an error, unlike having no source at all, which gives
                                           // the placeholder.
                                           a.path =
                                               t.writeFile(QStringLiteral("broken.png"), "not a picture");
                                       },
                                       ImagePreviewCard::Content::error, QStringLiteral("Failed to load")},
                      ImageContentCase{"nothing_at_all", [](AttachmentModel&, AttachmentPreviewTest&) {},
                                       ImagePreviewCard::Content::placeholder, QStringLiteral("JPEG")},
                      ImageContentCase{"nothing_and_no_extension",
                                       [](AttachmentModel& a, AttachmentPreviewTest&) {
                                           // The placeholder's text is the extension in capitals,
                                           // "JPEG" for holiday.jpeg, so a name without one leaves
                                           // it empty.
                                           a.name = QStringLiteral("holiday");
                                       },
                                       ImagePreviewCard::Content::placeholder, QString()}),
    [](const auto& info) { return std::string(info.param.name); });

// A screenshot of a dictation arrives in the strip while the window is on screen, or while it is hidden
// and shown again (the panel slides in at the stop); either way the card shows the picture while the
// strip and the card grow in together, and once they are done.
class AttachmentArrival : public AttachmentPreviewTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AttachmentArrival, TheFirstPictureIsPaintedAtOnceWithoutPainterWarnings) {
    const bool hiddenWhileArriving = GetParam();
    makeStrip();
    QWidget& root = *window->root;
    if (hiddenWhileArriving) {
        root.hide();
        settleEvents();
    }
    // Collecting starts after the window is built, so the warnings counted belong to the arrival
    // and the painting that follows.
    QtWarnings warnings;
    attach({writeFile(QStringLiteral("screenshot_1.png"), previewPngBytes(Qt::darkCyan))});
    // Stops before the entry animation is over, so the first grab shows the card while it is still
    // growing. In the hidden case this time passes before the window is shown again.
    clock.advance(240ms);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    // What the window shows: its backing store, as the screen gets it.
    auto onScreen = [&] {
        // Repaints at once, so that the grab does not pick up an older frame.
        root.repaint();
        return root.screen()->grabWindow(root.winId()).toImage();
    };
    QWidget* card = strip->cardFor(idAt(0));
    ASSERT_NE(card, nullptr);
    // A point 12 in from the right edge and 8 above the middle, clear of the white block in the
    // picture. The same point is read in both grabs.
    const QPoint picture = card->mapTo(&root, QPoint(card->width() - 12, card->height() / 2 - 8));
    // Qt's darkCyan is 0, 128, 128, so a match needs red below 40 and green and blue between 89
    // and 167. The margin leaves room for scaling and for the screen's colour depth.
    auto isPicture = [](const QColor& colour) {
        const QColor cyan(Qt::darkCyan);
        return std::abs(colour.red() - cyan.red()) < 40 && std::abs(colour.green() - cyan.green()) < 40 &&
               std::abs(colour.blue() - cyan.blue()) < 40;
    };
    // Has to be taken before the clock moves on, as the check of the half-faded picture depends on
    // it.
    const QImage growing = onScreen();
    clock.advance(400ms);
    settleEvents();
    const QImage settled = onScreen();
    TestScreenshots::saveImage(
        settled, QStringLiteral("attachment_arrival_") +
                     (hiddenWhileArriving ? QStringLiteral("hidden") : QStringLiteral("shown")));
    EXPECT_TRUE(isPicture(settled.pixelColor(picture))) << settled.pixelColor(picture).name().toStdString();
    // Nearly grown, strip and card still slightly faded: the picture's hue shows.
    const QColor midway = growing.pixelColor(picture);
    // A faded picture mixes with the background, so only the lead of green over red is tested. At
    // full strength it is 128, and over a neutral grey it shrinks with the opacity, so 60 needs a
    // little under half.
    EXPECT_GT(midway.green(), midway.red() + 60) << midway.name().toStdString();
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.lines().size() << " warnings:\n"
                                            << warnings.lines().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(, AttachmentArrival, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("whileHidden") : std::string("whileShown");
});

class AttachmentPreviewLooks : public AttachmentPreviewTest, public ::testing::WithParamInterface<int> {};

TEST_P(AttachmentPreviewLooks, CardsShowTheirNameSizeAndLabelUncut) {
    // The PDF's long name is the hard case for the label check. All three files must pass the
    // holder's checks, or attach reports a short count.
    attach({writeFile(QStringLiteral("sunset over the bay.png"), previewPngBytes(QColor(0xE0, 0x70, 0x30))),
            writeFile(QStringLiteral("quarterly report with a long name.pdf"),
                      "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n"),
            writeFile(QStringLiteral("notes.txt"), "Meeting notes")});
    makeStrip(GetParam());
    const QString width = QString::number(GetParam());
    window->inEachTheme([&](const QString& suffix) {
        for (const QString& id : strip->shownIds()) {
            QWidget* card = strip->cardFor(id);
            // Maps the card into the strip's coordinates, since its own position is relative to
            // its direct parent.
            const QRect placed(card->mapTo(strip, QPoint()), card->size());
            EXPECT_GE(placed.top(), 0);
            // QRect::bottom() is the last row inside, so the limit is the height less one. A card
            // at top 12 with height 96 ends at 107, within the 119 of a strip 120 high.
            EXPECT_LE(placed.bottom(), strip->height() - 1) << "cards stay inside the strip's height";
            expectLabelsFit(card, id);
        }
        TestScreenshots::save(window->root.get(), QStringLiteral("attachment_previews_") + width + suffix);
    });
}

// By the width table above, 800 falls in the four-column range and 480 in the three-column one, so
// the labels are tried at two card widths.
INSTANTIATE_TEST_SUITE_P(Widths, AttachmentPreviewLooks, ::testing::Values(800, 480),
                         [](const auto& info) { return std::to_string(info.param); });

}  // namespace
