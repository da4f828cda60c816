/*
 * Checks how chat attachments are shown: as tiles in a bubble, as a row of small thumbnails, as a
 * full-screen picture and as a notice when they cannot be reached. The shared fixture writes
 * sample files to a temporary directory and serves cloud pictures from a local HTTP server, then
 * builds records that point at one or the other. Tests hand such a record to a widget, wait until
 * its asynchronous decision and picture load have ended, and then read the result from the
 * widget's state, its named child labels or the toast it raised. The rules that need no fixture,
 * such as the icon for a MIME type or the wording of a notice, are checked through static
 * functions. Screenshot tests lay the pieces out together and make sure that nothing is cut off.
 */
#include "app/shared/kit_harness.h"
#include "app/shared/toast_watch.h"
#include "data/services/attachment_display_service.h"
#include "platform/desktop/xdg_url_launcher.h"
#include "shared/services/network_image_loader.h"
#include "shared/widgets/attachment_display_widget.h"
#include "shared/widgets/attachment_thumbnail_list.h"
#include "shared/widgets/attachment_thumbnail_widget.h"
#include "shared/widgets/attachment_unavailable_widget.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/full_screen_image_viewer.h"
#include "shared/widgets/zoomable_image_view.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "start/theme/zuno_context_extension.h"
#include "support/fake_clock.h"
#include "support/fake_xdg_tools.h"
#include "support/local_http_server.h"
#include "support/qt_printers.h"
#include "support/settle_events.h"

#include <QBuffer>
#include <QFile>
#include <QGridLayout>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A picture with something to recognise in it: a diagonal gradient and a light disc.
QImage samplePicture(QSize size, QColor from, QColor to) {
    QImage image(size, QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(size.width() * 0.35, size.height() * 0.4), size.width() * 0.15,
                        size.width() * 0.15);
    return image;
}

QByteArray encoded(const QImage& image, const char* format = "PNG") {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Where a record built by `attachment` points. With missingFile the record keeps a path at which
// nothing was written; with emptyCloudUrl the cloud address is set, yet holds an empty string,
// which differs from an address that was not set at all.
enum class Source { localFile, cloudUrl, missingFile, emptyCloudUrl };

class AttachmentTilesTest : public ::testing::Test {
protected:
    AttachmentTilesTest()
        : harness({800, 600}, ZunoTheme::darkThemeData()), toasts(harness.root.get(), clock) {
        // The server's two routes cover both outcomes of a download: a picture that decodes and a
        // 404 reply.
        server.on(QStringLiteral("GET"), QStringLiteral("/cloud/photo.png"),
                  ScriptedReply::png(encoded(samplePicture({320, 200}, QColor(0x2563eb), QColor(0xf97316)))));
        server.on(QStringLiteral("GET"), QStringLiteral("/cloud/gone.png"),
                  ScriptedReply::text("missing", 404));
        // The local picture host stands for the backend's storage.
        loader = std::make_unique<NetworkImageLoader>(
            cache.path(), PictureOrigins({{QUrl(server.baseUrl().toString() + u'/'), true}}));
    }

    // `path` has to begin with a slash, since the base address is joined to it as it is.
    QString cloud(const QString& path) const { return server.baseUrl().toString() + path; }

    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = files.filePath(name);
        QFile file(path);
        // A fatal assertion needs a function that returns void, so a failed open is recorded here
        // and the test runs on.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Builds a record and, for localFile, also writes the file it points at. The stated size is
    // always 48,128 bytes, whatever is written, so a size label reads 48128 / 1024 = 47.0 KB. The
    // id is made from the name, so records of one test need different names to be told apart by
    // id.
    AttachmentModel attachment(const QString& name, const QString& mimeType, Source source) {
        AttachmentModel record = AttachmentModel::fromFile(name, files.filePath(name), 48'128, mimeType,
                                                           {.id = QStringLiteral("att-") + name}, clock);
        switch (source) {
            case Source::localFile:
                // The kind is the one the model derived from the MIME type. An image needs bytes
                // that decode, as its tile draws them; for other kinds a short text is enough for
                // the file to exist.
                if (record.type == AttachmentType::image) {
                    writeFile(name, encoded(samplePicture({300, 300}, QColor(0x10a37f), QColor(0x1e3a8a))));
                } else {
                    writeFile(name, "%PDF-1.4 sample");
                }
                break;
            case Source::cloudUrl:
                // The record keeps its local path, but no file is written there, so a picture that
                // appears must have come from the address.
                record.storageType = AttachmentStorageType::cloud;
                record.cloudUrl = cloud(QStringLiteral("/cloud/photo.png"));
                break;
            case Source::missingFile:
                break;
            case Source::emptyCloudUrl:
                record.storageType = AttachmentStorageType::cloud;
                record.cloudUrl = QString();
                break;
        }
        return record;
    }

    // Creates the tile with the fixture's service, loader and launcher, and returns it once it has
    // settled, so that callers can check its state at once. The widget belongs to `parent`.
    AttachmentDisplayWidget* tile(const AttachmentModel& record, QWidget* parent) {
        AttachmentDisplayWidget::Options options;
        options.attachment = record;
        options.service = service;
        options.loader = loader.get();
        options.launcher = &launcher;
        auto* widget = new AttachmentDisplayWidget(options, parent);
        settled(widget);
        return widget;
    }

    // Waits in two stages, because a tile first decides what it is and an image tile then loads
    // its picture. For other kinds the cast gives null and the second wait is skipped. The closing
    // settleEvents lets work queued by the last change run before anything is measured.
    static void settled(AttachmentDisplayWidget* widget) {
        EXPECT_TRUE(
            QTest::qWaitFor([widget] { return widget->tile() != AttachmentDisplayWidget::Tile::loading; }));
        if (auto* square = qobject_cast<AttachmentThumbnailWidget*>(widget->tileWidget())) {
            EXPECT_TRUE(QTest::qWaitFor(
                [square] { return square->content() != AttachmentThumbnailWidget::Content::loading; }));
        }
        settleEvents();
    }

    static QString labelText(const QWidget* parent, const char* objectName) {
        const auto* label = parent->findChild<ElidedLabel*>(QString::fromLatin1(objectName));
        // A missing label yields a text that no test expects, so the comparison fails with a
        // readable message and no null pointer is followed. fullText is used because the visible
        // text may be shortened to fit.
        return label ? label->fullText() : QStringLiteral("<none>");
    }

    // Members are destroyed in reverse order, and the order here matters: the toast watch goes
    // first, then the harness with its widgets, and after them the launcher, service, loader and
    // server that those widgets were given. Moving the harness up would leave widgets alive with
    // pointers to a loader that is gone.
    FakeClock clock;
    QTemporaryDir files;
    QTemporaryDir cache;
    LocalHttpServer server;
    std::unique_ptr<NetworkImageLoader> loader;
    std::shared_ptr<AttachmentDisplayService> service = std::make_shared<AttachmentDisplayService>();
    XdgUrlLauncher launcher;
    KitHarness harness;
    ToastWatch toasts;
};

struct TileCase {
    const char* name;
    const char* fileName;
    const char* mimeType;
    Source source;
    // Copied into the record's isAvailable. It is separate from the source: one row has a file in
    // place and is still marked unavailable.
    bool markedAvailable;
    AttachmentDisplayWidget::Tile tile;
    // For an unavailable tile, the reason under the heading "Error".
    const char* reason;
};

class AttachmentTileByDecision : public AttachmentTilesTest,
                                 public ::testing::WithParamInterface<TileCase> {};

TEST_P(AttachmentTileByDecision, ShowsTheTileOfTheDecisionAndKind) {
    const TileCase& row = GetParam();
    AttachmentModel record =
        attachment(QString::fromLatin1(row.fileName), QString::fromLatin1(row.mimeType), row.source);
    // Set after the record is built, so a file that exists can be combined with a mark that says
    // it is unavailable.
    record.isAvailable = row.markedAvailable;
    AttachmentDisplayWidget* widget = tile(record, harness.root.get());

    EXPECT_EQ(widget->tile(), row.tile);
    EXPECT_EQ(widget->tileWidget()->size(), QSize(150, 150)) << "every tile of a bubble is 150 × 150";
    // There is no default branch, so a compiler that warns about unhandled enum values points here
    // when a new kind of tile is added.
    switch (row.tile) {
        case AttachmentDisplayWidget::Tile::image: {
            auto* square = qobject_cast<AttachmentThumbnailWidget*>(widget->tileWidget());
            ASSERT_NE(square, nullptr);
            EXPECT_EQ(square->content(), AttachmentThumbnailWidget::Content::image);
            EXPECT_EQ(square->options().fit, Qt::KeepAspectRatioByExpanding);
            break;
        }
        // The two kinds share a layout with name and size; they differ in the small icon that
        // shows a document can be opened.
        case AttachmentDisplayWidget::Tile::document:
        case AttachmentDisplayWidget::Tile::other:
            EXPECT_EQ(labelText(widget, "attachmentName"), QString::fromLatin1(row.fileName));
            EXPECT_EQ(labelText(widget, "attachmentSize"), QStringLiteral("47.0 KB"));
            EXPECT_EQ(widget->findChild<QWidget*>(QStringLiteral("attachmentOpenIcon")) != nullptr,
                      row.tile == AttachmentDisplayWidget::Tile::document)
                << "only a document carries the open-in-new mark";
            break;
        case AttachmentDisplayWidget::Tile::unavailable:
            EXPECT_EQ(labelText(widget, "unavailableTitle"), QStringLiteral("Error"));
            EXPECT_EQ(labelText(widget, "unavailableSubtitle"), QString::fromUtf8(row.reason));
            break;
        case AttachmentDisplayWidget::Tile::loading:
            FAIL() << "the decision never came";
    }
}

using Tile = AttachmentDisplayWidget::Tile;

// The unavailable rows tell two reasons apart: a record marked as such, even with its file in
// place, and a record whose file is gone or whose cloud address is empty. The last two share one
// message.
INSTANTIATE_TEST_SUITE_P(
    Tiles, AttachmentTileByDecision,
    ::testing::Values(
        TileCase{"image_file", "photo.png", "image/png", Source::localFile, true, Tile::image, ""},
        TileCase{"image_cloud", "photo.png", "image/png", Source::cloudUrl, true, Tile::image, ""},
        TileCase{"pdf_file", "report.pdf", "application/pdf", Source::localFile, true, Tile::document, ""},
        TileCase{"spreadsheet_file", "budget.xlsx",
                 "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", Source::localFile, true,
                 Tile::document, ""},
        TileCase{"archive_file", "bundle.zip", "application/zip", Source::localFile, true, Tile::other, ""},
        TileCase{"image_marked_unavailable", "photo.png", "image/png", Source::localFile, false,
                 Tile::unavailable, "Attachment marked as unavailable"},
        TileCase{"pdf_file_gone", "report.pdf", "application/pdf", Source::missingFile, true,
                 Tile::unavailable, "Could not access attachment file"},
        TileCase{"archive_empty_cloud_url", "bundle.zip", "application/zip", Source::emptyCloudUrl, true,
                 Tile::unavailable, "Could not access attachment file"}),
    [](const ::testing::TestParamInfo<TileCase>& info) { return std::string(info.param.name); });

struct IconCase {
    const char* name;
    const char* mimeType;
    ZunoGlyph icon;
};

class DocumentIcon : public ::testing::TestWithParam<IconCase> {};

// "document" is tested before "sheet" and "presentation", so every Office Open XML and OpenDocument type
// (all contain "document") gets the text-document icon; the older Excel and PowerPoint types get theirs.
TEST_P(DocumentIcon, FirstMatchingWordOfTheMimeTypeWins) {
    EXPECT_EQ(AttachmentDisplayWidget::getDocumentIcon(QString::fromLatin1(GetParam().mimeType)),
              GetParam().icon);
}

// The order of the word tests shows in pairs. The xlsx type contains both "officedocument" and
// "spreadsheetml" and gets the document icon, while the google_sheet type has "sheet" without
// "document" and gets the table. A type that matches none of the words, such as zip, falls back to
// the plain file.
INSTANTIATE_TEST_SUITE_P(
    Icons, DocumentIcon,
    ::testing::Values(
        IconCase{"pdf", "application/pdf", ZunoGlyph::pdfDocument},
        IconCase{"msword", "application/msword", ZunoGlyph::document},
        IconCase{"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
                 ZunoGlyph::document},
        IconCase{"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                 ZunoGlyph::document},
        IconCase{"ods", "application/vnd.oasis.opendocument.spreadsheet", ZunoGlyph::document},
        IconCase{"odp", "application/vnd.oasis.opendocument.presentation", ZunoGlyph::document},
        IconCase{"xls", "application/vnd.ms-excel", ZunoGlyph::tableChart},
        IconCase{"google_sheet", "application/vnd.google-apps.spreadsheet", ZunoGlyph::tableChart},
        IconCase{"ppt", "application/vnd.ms-powerpoint", ZunoGlyph::slideShow},
        IconCase{"plain_text", "text/plain", ZunoGlyph::textSnippet},
        IconCase{"csv", "text/csv", ZunoGlyph::textSnippet},
        IconCase{"zip", "application/zip", ZunoGlyph::file}),
    [](const ::testing::TestParamInfo<IconCase>& info) { return std::string(info.param.name); });

// Every file glyph is drawn on the outline of a sheet: its left edge runs down the middle of the left side.
TEST(FileGlyphs, StandOnTheOutlineOfASheet) {
    for (const ZunoGlyph glyph : {ZunoGlyph::file, ZunoGlyph::document, ZunoGlyph::pdfDocument}) {
        // On a canvas of 100 × 100 the pixel coordinates read as percentages of the glyph's box.
        QImage canvas(100, 100, QImage::Format_ARGB32);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        ZunoGlyphs::paint(painter, glyph, QRectF(0, 0, 100, 100), Qt::black);
        // Finishes the painting before the pixels are read back.
        painter.end();
        // Two points on the left edge, one high and one low, and one on the top edge. The
        // threshold of half opacity leaves room for antialiased lines.
        EXPECT_GT(qAlpha(canvas.pixel(22, 40)), 128) << int(glyph);
        EXPECT_GT(qAlpha(canvas.pixel(22, 88)), 128) << int(glyph);
        EXPECT_GT(qAlpha(canvas.pixel(40, 10)), 128) << int(glyph);
    }
}

TEST_F(AttachmentTilesTest, DocumentTileShowsTheIconOfItsMimeTypeInThePrimaryColour) {
    AttachmentDisplayWidget* widget =
        tile(attachment(QStringLiteral("slides.ppt"), QStringLiteral("application/vnd.ms-powerpoint"),
                        Source::localFile),
             harness.root.get());
    const auto* icon = widget->findChild<ZunoSVGIcon*>(QStringLiteral("attachmentIcon"));
    ASSERT_NE(icon, nullptr);
    // The icon's options are read again in each theme and compared with that theme's primary
    // colour, so an icon that kept the colour it was created with would fail after the switch.
    harness.inEachTheme([&](const QString& theme) {
        EXPECT_EQ(icon->options().glyph, ZunoGlyph::slideShow);
        EXPECT_EQ(icon->options().size, 32);
        EXPECT_EQ(icon->options().color, ZunoContextExtension::colorScheme(icon).primary)
            << theme.toStdString();
    });
}

struct NoticeCase {
    const char* name;
    AttachmentType type;
    AttachmentStorageType storage;
    bool hasCloudUrl;
    // A null pointer here means that no reason is passed at all, and the notice is then chosen by
    // kind, storage and cloud address.
    const char* reason;
    ZunoGlyph icon;
    const char* title;
    const char* subtitle;
    bool errorColoured;
};

class UnavailableNotice : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(UnavailableNotice, PicksTheNoticeByReasonThenKindAndStorage) {
    const NoticeCase& row = GetParam();
    AttachmentModel record{.id = QStringLiteral("n-1"), .name = QStringLiteral("file.bin"), .type = row.type};
    record.storageType = row.storage;
    if (row.hasCloudUrl) {
        record.cloudUrl = QStringLiteral("https://files.example.test/file.bin");
    }
    // The conversion keeps "no reason" as nullopt, distinct from a reason text that is present;
    // QString::fromUtf8 alone would turn a null pointer into a string.
    const std::optional<QString> reason =
        row.reason ? std::optional<QString>(QString::fromUtf8(row.reason)) : std::nullopt;
    const UnavailabilityInfo info = AttachmentUnavailableWidget::getUnavailabilityInfo(record, reason);

    EXPECT_EQ(info.icon, row.icon);
    EXPECT_EQ(info.title, QString::fromUtf8(row.title));
    EXPECT_EQ(info.subtitle, QString::fromUtf8(row.subtitle));
    KitHarness harness;
    const ZunoColorScheme& colors = ZunoContextExtension::colorScheme(harness.root.get());
    // The notice hands out its colours as functions of a widget, which look them up in that
    // widget's theme; that is why a harness is needed here, though the texts and the icon are
    // plain values.
    EXPECT_EQ(info.iconColor(harness.root.get()), row.errorColoured ? colors.error : colors.outline);
    EXPECT_EQ(info.textColor(harness.root.get()), colors.onSurfaceVariant);
}

using Storage = AttachmentStorageType;
using Kind = AttachmentType;

// The image rows spell out how storage and address combine. Cloud with an address blames the
// cloud. Local without one means the file is gone, and "both" without an address counts as local.
// "Both" with an address is a sync problem. The two odd pairs, local with an address and cloud
// without one, get the general wording. The document rows cover four of these cases.
INSTANTIATE_TEST_SUITE_P(
    Notices, UnavailableNotice,
    ::testing::Values(
        NoticeCase{"reason_wins_over_kind", Kind::image, Storage::cloud, true,
                   "Could not access attachment file", ZunoGlyph::errorOutline, "Error",
                   "Could not access attachment file", true},
        NoticeCase{"empty_reason_falls_to_kind", Kind::other, Storage::local, false, "",
                   ZunoGlyph::attachment, "Attachment Unavailable", "Could not access file", false},
        NoticeCase{"image_cloud", Kind::image, Storage::cloud, true, nullptr, ZunoGlyph::cloudOff,
                   "Cloud Image Unavailable", "Could not load from cloud storage", false},
        NoticeCase{"image_local", Kind::image, Storage::local, false, nullptr, ZunoGlyph::imageNotSupported,
                   "Local Image Unavailable", "Original file not found", false},
        NoticeCase{"image_both_without_url", Kind::image, Storage::both, false, nullptr,
                   ZunoGlyph::imageNotSupported, "Local Image Unavailable", "Original file not found", false},
        NoticeCase{"image_both_with_url", Kind::image, Storage::both, true, nullptr, ZunoGlyph::syncProblem,
                   "Image Sync Issue", "Available in neither location", false},
        NoticeCase{"image_local_with_url", Kind::image, Storage::local, true, nullptr,
                   ZunoGlyph::imageNotSupported, "Image Unavailable", "Could not load image", false},
        NoticeCase{"image_cloud_without_url", Kind::image, Storage::cloud, false, nullptr,
                   ZunoGlyph::imageNotSupported, "Image Unavailable", "Could not load image", false},
        NoticeCase{"document_cloud", Kind::document, Storage::cloud, true, nullptr, ZunoGlyph::cloudOff,
                   "Cloud Document Unavailable", "Could not access from cloud", false},
        NoticeCase{"document_local", Kind::document, Storage::local, false, nullptr, ZunoGlyph::file,
                   "Local Document Unavailable", "Original file not found", false},
        NoticeCase{"document_both_with_url", Kind::document, Storage::both, true, nullptr,
                   ZunoGlyph::syncProblem, "Document Sync Issue", "Available in neither location", false},
        NoticeCase{"document_local_with_url", Kind::document, Storage::local, true, nullptr, ZunoGlyph::file,
                   "Document Unavailable", "Could not access document", false},
        NoticeCase{"other_cloud", Kind::other, Storage::cloud, true, nullptr, ZunoGlyph::attachment,
                   "Attachment Unavailable", "Could not access file", false}),
    [](const ::testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.name); });

TEST_F(AttachmentTilesTest, NoticeNamesTheFileOfAnythingButAnImage) {
    for (const AttachmentType type :
         {AttachmentType::image, AttachmentType::document, AttachmentType::other}) {
        AttachmentModel record{
            .id = QStringLiteral("n-2"), .name = QStringLiteral("quarterly-report.pdf"), .type = type};
        // Built on the stack with the root as parent: it is destroyed at the end of each round and
        // takes itself out of the parent, so the notices do not pile up.
        AttachmentUnavailableWidget notice({record, {150, 150}, std::nullopt}, harness.root.get());
        const bool image = type == AttachmentType::image;
        EXPECT_EQ(notice.findChild<QWidget*>(QStringLiteral("unavailableName")) != nullptr, !image)
            << toString(type).toStdString();
        // Without a name line the image notice has room for the larger icon, 32 against 24.
        EXPECT_EQ(notice.findChild<ZunoSVGIcon*>(QStringLiteral("unavailableIcon"))->options().size,
                  image ? 32 : 24);
    }
}

TEST_F(AttachmentTilesTest, ThumbnailRowShowsTheFirstThreeAvailableImagesAndKeepsASlotForOneWithoutSource) {
    QList<AttachmentModel> records;
    for (int i = 1; i <= 5; ++i) {
        records << attachment(QStringLiteral("p%1.png").arg(i), QStringLiteral("image/png"),
                              Source::localFile);
    }
    AttachmentModel document =
        attachment(QStringLiteral("a.pdf"), QStringLiteral("application/pdf"), Source::localFile);
    // Copies of earlier records, so changing them leaves `records` untouched. This one is an image
    // that the row must skip because of its mark.
    AttachmentModel hidden = records[0];
    hidden.isAvailable = false;
    // Still an available image, so it counts towards the limit of three, but with its path cleared
    // it has nothing to draw.
    AttachmentModel sourceless = records[2];
    sourceless.path.clear();
    // Of these six the document and the hidden image are passed over, which leaves p2, p3, p4 and
    // p5. The limit of three then drops p5.
    const QList<AttachmentModel> given{document, hidden, records[1], sourceless, records[3], records[4]};
    QList<QString> tapped;
    AttachmentThumbnailList row(
        {given, {40, 40}, 3, [&](const AttachmentModel& a) { tapped << a.name; }, loader.get()},
        harness.root.get());

    ASSERT_EQ(row.shownAttachments().size(), 3)
        << "the sixth entry and the rest are left out without a count";
    EXPECT_EQ(row.shownAttachments()[0].name, QStringLiteral("p2.png"));
    EXPECT_EQ(row.shownAttachments()[1].name, QStringLiteral("p3.png"));
    EXPECT_EQ(row.shownAttachments()[2].name, QStringLiteral("p4.png"));
    const QList<QWidget*> slots = row.slotWidgets();
    EXPECT_EQ(slots[1]->size(), QSize(0, 0)) << "an image without a display source leaves an empty slot";
    EXPECT_EQ(slots[1]->objectName(), QStringLiteral("emptyThumbnailSlot"));
    EXPECT_EQ(slots[0]->size(), QSize(40, 40));
    EXPECT_EQ(row.height(), 40);
    row.show();
    settleEvents();
    // The first thumbnail ends at x = 40; a gap of 6, a slot of width 0 and another gap of 6 put
    // the third one 12 further on, at 52.
    EXPECT_EQ(slots[2]->x() - (slots[0]->x() + 40), 2 * AttachmentThumbnailList::kSpacing)
        << "the empty slot sits between two 6-wide gaps";
    // Clicks the slot behind the empty one, which shows that a slot reports its own attachment and
    // the empty slot does not shift the numbering.
    QTest::mouseClick(slots[2], Qt::LeftButton);
    EXPECT_EQ(tapped, QList<QString>{QStringLiteral("p4.png")});
}

TEST_F(AttachmentTilesTest, ThumbnailRowWithoutAvailableImagesTakesNoRoom) {
    AttachmentModel hidden =
        attachment(QStringLiteral("p.png"), QStringLiteral("image/png"), Source::localFile);
    hidden.isAvailable = false;
    const QList<AttachmentModel> given{
        hidden, attachment(QStringLiteral("a.pdf"), QStringLiteral("application/pdf"), Source::localFile)};
    // Both entries are filtered out, one for its mark and one for its kind. The row then has to
    // collapse fully, or it would leave a blank strip of 40 px where it is placed.
    AttachmentThumbnailList row({given, {40, 40}, 3, {}, loader.get()}, harness.root.get());
    EXPECT_TRUE(row.shownAttachments().isEmpty());
    EXPECT_EQ(row.sizeHint(), QSize(0, 0));
    EXPECT_EQ(row.height(), 0);
}

struct SquareCase {
    const char* name;
    bool thumbnailBytes;
    // Has a meaning only together with thumbnailBytes: the bytes are present but cannot be decoded
    // as a picture.
    bool undecodableThumbnail;
    const char* source;  // "file", "missing", "cloud", "cloud_404", "secure_404"
    AttachmentThumbnailWidget::Content content;
};

class ThumbnailSquare : public AttachmentTilesTest, public ::testing::WithParamInterface<SquareCase> {};

TEST_P(ThumbnailSquare, DrawsTheThumbnailBytesElseTheSourceElseTheErrorPlaceholder) {
    const SquareCase& row = GetParam();
    // The record gets a real file for "file" alone. In the cloud rows its path leads nowhere, so a
    // picture in the square can come only from the display address.
    AttachmentModel record =
        attachment(QStringLiteral("p.png"), QStringLiteral("image/png"),
                   QByteArray(row.source) == "file" ? Source::localFile : Source::missingFile);
    if (row.thumbnailBytes) {
        // The bytes for the decodable case are a complete small picture, so the square can be
        // filled without touching the display address.
        record.thumbnailData = row.undecodableThumbnail ? QByteArray("not a picture")
                                                        : encoded(samplePicture({40, 40}, Qt::red, Qt::blue));
    }
    const QByteArray source(row.source);
    // Stays as it is for "file" and "missing"; the difference between those two is whether a file
    // was written at this path.
    QString displayUrl = record.path;
    if (source == "cloud") {
        displayUrl = cloud(QStringLiteral("/cloud/photo.png"));
    } else if (source == "cloud_404") {
        displayUrl = cloud(QStringLiteral("/cloud/gone.png"));
    } else if (source == "secure_404") {
        // Only "http" is compared, so a secure address goes to the network too (and fails there).
        displayUrl = QStringLiteral("https://127.0.0.1:1/none.png");
    }
    AttachmentThumbnailWidget square(
        {record, displayUrl, {40, 40}, Qt::KeepAspectRatioByExpanding, {}, loader.get()}, harness.root.get());
    ASSERT_TRUE(QTest::qWaitFor(
        [&square] { return square.content() != AttachmentThumbnailWidget::Content::loading; }));
    EXPECT_EQ(square.content(), row.content);
    const bool error = row.content == AttachmentThumbnailWidget::Content::error;
    const auto* placeholder = square.findChild<ElidedLabel*>(QStringLiteral("thumbnailPlaceholderText"));
    // The placeholder's text exists in the error state and in no other expected state, so its
    // absence is checked for pictures as well.
    EXPECT_EQ(placeholder != nullptr, error);
    if (placeholder) {
        EXPECT_EQ(placeholder->fullText(), QStringLiteral("Image Error"));
        EXPECT_NE(square.findChild<QWidget*>(QStringLiteral("thumbnailErrorIcon")), nullptr);
    }
}

using Content = AttachmentThumbnailWidget::Content;

// The first two rows fix the order of sources. Good thumbnail bytes are enough even when the file
// is missing, and bytes that do not decode lead on to the file instead of to the error.
INSTANTIATE_TEST_SUITE_P(
    Squares, ThumbnailSquare,
    ::testing::Values(SquareCase{"thumbnail_bytes_without_file", true, false, "missing", Content::image},
                      SquareCase{"undecodable_bytes_fall_to_file", true, true, "file", Content::image},
                      SquareCase{"file", false, false, "file", Content::image},
                      SquareCase{"missing_file", false, false, "missing", Content::error},
                      SquareCase{"cloud", false, false, "cloud", Content::image},
                      SquareCase{"cloud_404", false, false, "cloud_404", Content::error},
                      SquareCase{"secure_address_fails_on_network", false, false, "secure_404",
                                 Content::error}),
    [](const ::testing::TestParamInfo<SquareCase>& info) { return std::string(info.param.name); });

TEST_F(AttachmentTilesTest, TappingAnImageOpensItFullScreenAndBackClosesThePage) {
    AttachmentDisplayWidget* widget =
        tile(attachment(QStringLiteral("holiday.png"), QStringLiteral("image/png"), Source::localFile),
             harness.root.get());
    harness.root->show();
    QTest::mouseClick(widget->tileWidget(), Qt::LeftButton);
    // The page is looked up straight after the click, without waiting: a local file is expected to
    // be opened and decoded by the time the click returns.
    auto* page = harness.root->findChild<FullScreenImageViewer*>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->geometry(), harness.root->rect());
    EXPECT_EQ(page->content(), FullScreenImageViewer::Content::image);
    EXPECT_EQ(page->imageView()->image().size(), QSize(300, 300));
    EXPECT_EQ(labelText(page, "fullScreenImageTitle"), QStringLiteral("holiday.png"));

    settleEvents();
    const auto* title = page->findChild<ElidedLabel*>(QStringLiteral("fullScreenImageTitle"));
    EXPECT_TRUE(title->isVisible() && !title->isElided() && title->width() >= title->sizeHint().width())
        << "the name shows whole in the bar, " << title->width() << " wide";
    // The window is 800 × 600 and the bar takes 48, which leaves 552 in height. The square 300 ×
    // 300 picture is scaled up to 552 × 552 and centred at x = (800 − 552) / 2 = 124. The
    // rectangle is relative to the image view, hence y = 0.
    EXPECT_EQ(page->imageView()->imageRect(), QRectF(124, 0, 552, 552))
        << "the picture is centred and fitted below the bar";
    TestScreenshots::save(harness.root.get(), QStringLiteral("attachment_full_screen_image"));
    page->imageView()->zoomBy(10, page->imageView()->rect().center());
    EXPECT_EQ(page->imageView()->scale(), ZoomableImageView::kMaxScale);

    QTest::keyClick(page, Qt::Key_Escape);
    // The page is looked for only after the pending events have run, so that a deletion put off to
    // the event loop has taken place.
    settleEvents();
    EXPECT_EQ(harness.root->findChild<FullScreenImageViewer*>(), nullptr);
}

struct PageFailureCase {
    const char* name;
    // Chooses between an address that replies 404 and a local path without a file. The page words
    // the two failures differently.
    bool network;
    const char* text;
};

class FullScreenFailure : public AttachmentTilesTest,
                          public ::testing::WithParamInterface<PageFailureCase> {};

TEST_P(FullScreenFailure, ShowsTheErrorOfItsSource) {
    const PageFailureCase& row = GetParam();
    const AttachmentModel record =
        attachment(QStringLiteral("lost.png"), QStringLiteral("image/png"), Source::missingFile);
    harness.root->show();
    FullScreenImageViewer* page = FullScreenImageViewer::open(
        harness.root.get(), record, row.network ? cloud(QStringLiteral("/cloud/gone.png")) : record.path,
        loader.get());
    // The wait matters for the download, whose reply arrives through the event loop; the page
    // shows its loading state until then.
    ASSERT_TRUE(
        QTest::qWaitFor([page] { return page->content() != FullScreenImageViewer::Content::loading; }));
    EXPECT_EQ(page->content(), FullScreenImageViewer::Content::error);
    EXPECT_EQ(labelText(page, "fullScreenImageErrorText"), QString::fromUtf8(row.text));
    if (row.network) {
        TestScreenshots::save(harness.root.get(), QStringLiteral("attachment_full_screen_error"));
    }
    page->goBack();
}

INSTANTIATE_TEST_SUITE_P(Pages, FullScreenFailure,
                         ::testing::Values(PageFailureCase{"file", false, "Failed to load image file"},
                                           PageFailureCase{"download", true, "Failed to load image"}),
                         [](const ::testing::TestParamInfo<PageFailureCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(AttachmentTilesTest, ZoomStaysBetweenHalfAndFourTimesAndPanningStopsAtTheEdges) {
    ZoomableImageView view(harness.root.get());
    view.resize(400, 300);
    // The picture has the size of the view, so at scale 1 it fills it exactly and the numbers
    // below follow from the scale alone.
    view.setImage(samplePicture({400, 300}, Qt::black, Qt::white));
    // The factors here and below lie far beyond the limits, so the result is the limit itself.
    view.zoomBy(0.1, {200, 150});
    EXPECT_EQ(view.scale(), ZoomableImageView::kMinScale);
    view.panBy({50, 0});
    EXPECT_EQ(view.offset(), QPointF(0, 0)) << "a picture smaller than the view stays centred";
    view.zoomBy(100, {200, 150});
    EXPECT_EQ(view.scale(), ZoomableImageView::kMaxScale);
    view.panBy({5000, -5000});
    // At four times the picture measures 1600 × 1200 and sticks out of the 400 × 300 view by (1600
    // − 400) / 2 = 600 to each side and (1200 − 300) / 2 = 450 above and below. A pan of 5000 is
    // cut back to these values, with its sign kept.
    EXPECT_EQ(view.offset(), QPointF(600, -450)) << "the picture's edge stops at the view's edge";
    EXPECT_EQ(view.imageRect().left(), 0);
    // For a QRectF bottom() is y plus height, so it equals the view's height of 300; an integer
    // QRect would report 299.
    EXPECT_EQ(view.imageRect().bottom(), 300);
    view.resetView();
    EXPECT_EQ(view.scale(), 1.0);
}

struct DocumentTapCase {
    const char* name;
    const char* source;  // "file", "https", "program"
    bool opened;
};

class DocumentTap : public AttachmentTilesTest, public ::testing::WithParamInterface<DocumentTapCase> {};

// The tap hands the file or the cloud address to the desktop (xdg-open, played by a recording stand-in),
// and only then says it is opening; a program file is never handed over.
TEST_P(DocumentTap, OpensTheDocumentThenSaysSo) {
    const DocumentTapCase& row = GetParam();
    // Set up before the tile is tapped, so that the tap finds the recording xdg-open and no real
    // program is started.
    FakeXdgTools tools;
    const QByteArray source(row.source);
    AttachmentModel record = attachment(QStringLiteral("report.pdf"), QStringLiteral("application/pdf"),
                                        source == "https" ? Source::missingFile : Source::localFile);
    // A local file is handed over as a file URL with special characters percent-encoded, not as a
    // bare path.
    QString expectedArgument = QUrl::fromLocalFile(record.path).toString(QUrl::FullyEncoded);
    if (source == "https") {
        record.storageType = AttachmentStorageType::cloud;
        record.cloudUrl = QStringLiteral("https://files.example.test/chat/report.pdf");
        expectedArgument = *record.cloudUrl;
    } else if (source == "program") {
        // The execute permission is what makes this a program; its name and MIME type still say
        // PDF.
        QFile(record.path).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    AttachmentDisplayWidget* widget = tile(record, harness.root.get());
    // Holds for the program file as well: the tile looks like any other document, and the refusal
    // comes with the tap.
    ASSERT_EQ(widget->tile(), AttachmentDisplayWidget::Tile::document);
    harness.root->show();
    QTest::mouseClick(widget->tileWidget(), Qt::LeftButton);

    // The toast and the launched tool are awaited one after the other, since the tool runs as a
    // process of its own and its record may turn up later than the message.
    ASSERT_TRUE(QTest::qWaitFor([this] { return toasts.current().has_value(); }));
    const ToastWatch::Shown shown = *toasts.current();
    if (row.opened) {
        ASSERT_TRUE(QTest::qWaitFor([&tools] { return tools.ran(QStringLiteral("xdg-open")); }));
        EXPECT_EQ(tools.argumentsOf(QStringLiteral("xdg-open")), QStringList{expectedArgument});
        EXPECT_EQ(shown.type, MessageType::info);
        EXPECT_EQ(shown.message, QStringLiteral("Opening report.pdf"));
    } else {
        // Checked once the error toast is there, which marks the point at which the tap has been
        // dealt with.
        EXPECT_FALSE(tools.ran(QStringLiteral("xdg-open")));
        EXPECT_EQ(shown.type, MessageType::error);
        EXPECT_EQ(shown.message, QStringLiteral("Could not open report.pdf"));
    }
}

INSTANTIATE_TEST_SUITE_P(Taps, DocumentTap,
                         ::testing::Values(DocumentTapCase{"local_file", "file", true},
                                           DocumentTapCase{"cloud_address", "https", true},
                                           DocumentTapCase{"program_file", "program", false}),
                         [](const ::testing::TestParamInfo<DocumentTapCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(AttachmentTilesTest, TappingAnotherFileNamesIt) {
    AttachmentDisplayWidget* widget =
        tile(attachment(QStringLiteral("bundle.zip"), QStringLiteral("application/zip"), Source::localFile),
             harness.root.get());
    harness.root->show();
    QTest::mouseClick(widget->tileWidget(), Qt::LeftButton);
    // No wait is needed: for a file that is neither image nor document the tap launches nothing
    // and raises its message during the click.
    ASSERT_TRUE(toasts.current().has_value());
    EXPECT_EQ(toasts.current()->type, MessageType::info);
    EXPECT_EQ(toasts.current()->message, QStringLiteral("Attachment: bundle.zip"));
}

class AttachmentTilesScreenshot : public AttachmentTilesTest, public ::testing::WithParamInterface<int> {};

// The tiles as a bubble lays them out, wrapping at the window's width, and a history row under them.
TEST_P(AttachmentTilesScreenshot, TilesFitTheirBoxesInEachTheme) {
    const int width = GetParam();
    harness.root->resize(width, 560);
    QList<AttachmentModel> records{
        attachment(QStringLiteral("sunset-over-the-bay.png"), QStringLiteral("image/png"), Source::localFile),
        attachment(QStringLiteral("cloud-photo.png"), QStringLiteral("image/png"), Source::cloudUrl),
        attachment(QStringLiteral("Quarterly financial report 2026.pdf"), QStringLiteral("application/pdf"),
                   Source::localFile),
        attachment(QStringLiteral("budget.xls"), QStringLiteral("application/vnd.ms-excel"),
                   Source::localFile),
        attachment(QStringLiteral("notes.txt"), QStringLiteral("text/plain"), Source::localFile),
        attachment(QStringLiteral("bundle.zip"), QStringLiteral("application/zip"), Source::localFile),
        attachment(QStringLiteral("deleted-contract.docx"),
                   QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"),
                   Source::missingFile),
    };
    // The file exists, so this tile shows the notice for the mark, while the deleted contract
    // above shows the one for a missing file.
    AttachmentModel hidden =
        attachment(QStringLiteral("hidden.png"), QStringLiteral("image/png"), Source::localFile);
    hidden.isAvailable = false;
    records << hidden;

    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // A row of n tiles with gaps of 8 takes n · 158 − 8, so one gap is added before dividing; 48
    // of the width is kept free. At 800 this gives 760 / 158 = 4 columns and at 480 it gives 440 /
    // 158 = 2. The lower bound of 1 keeps the division below valid for a very narrow window.
    const int columns = qMax(1, (width - 48 + 8) / (150 + 8));
    QList<AttachmentDisplayWidget*> tiles;
    for (const AttachmentModel& record : records) {
        AttachmentDisplayWidget* one = tile(record, grid);
        // `tiles` is appended to after this line, so its size is the index of the tile being
        // placed: with 4 columns the sixth tile, index 5, lands in row 1, column 1.
        layout->addWidget(one, int(tiles.size()) / columns, int(tiles.size()) % columns);
        tiles << one;
    }
    // The empty column behind the last one takes up the spare width, so the tiles stay packed to
    // the left at their fixed distance.
    layout->setColumnStretch(columns, 1);
    harness.add(grid);
    // Made directly, without a reason, so its wording comes from the kind and storage of the
    // record: an image in the cloud with an address.
    AttachmentUnavailableWidget* notice = harness.add(new AttachmentUnavailableWidget(
        {attachment(QStringLiteral("scan.png"), QStringLiteral("image/png"), Source::cloudUrl),
         {150, 150},
         {}}));
    QList<AttachmentModel> history;
    for (int i = 1; i <= 4; ++i) {
        history << attachment(QStringLiteral("h%1.png").arg(i), QStringLiteral("image/png"),
                              Source::localFile);
    }
    // Four images with a limit of three, so the last is left out, and no tap handler is given.
    harness.add(new AttachmentThumbnailList({history, {40, 40}, 3, {}, loader.get()}));
    harness.layout->addStretch();

    harness.inEachTheme([&](const QString& theme) {
        for (const AttachmentDisplayWidget* one : tiles) {
            EXPECT_GE(one->geometry().right(), 0);
            // Tiles are 150 wide, so this point is the tile's right edge, translated into the
            // window's coordinates.
            EXPECT_LE(one->mapTo(harness.root.get(), QPoint(150, 150)).x(), width)
                << "a tile runs off the window";
        }
        for (const auto* label : harness.root->findChildren<ElidedLabel*>()) {
            if (label->isVisible()) {
                // A label lower than its hint would cut its text at the top or bottom; one pixel
                // is allowed for rounding.
                EXPECT_LE(label->sizeHint().height(), label->height() + 1)
                    << label->objectName().toStdString() << " is cut: " << label->fullText().toStdString();
                EXPECT_LE(label->mapTo(harness.root.get(), QPoint(label->width(), 0)).x(), width);
            }
        }
        EXPECT_EQ(notice->info().title, QStringLiteral("Cloud Image Unavailable"));
        for (const auto* title :
             harness.root->findChildren<ElidedLabel*>(QStringLiteral("unavailableTitle"))) {
            // File names may be shortened to fit, but the headings of the notices must show whole,
            // in the tiles as well as in the separate notice.
            EXPECT_FALSE(title->isElided()) << "the heading is cut: " << title->text().toStdString();
        }
        TestScreenshots::save(harness.root.get(),
                              QStringLiteral("attachment_tiles_%1%2").arg(width).arg(theme));
    });
}

INSTANTIATE_TEST_SUITE_P(Widths, AttachmentTilesScreenshot, ::testing::Values(800, 480),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string("w").append(std::to_string(info.param));
                         });

}  // namespace
