/*
 * Drives the kit's buttons, text fields, cards, icons and glyphs as a user would, and checks what
 * they report and what they paint. The widget tests put their widgets in one activated harness
 * window, then focus or click them and read the state back at once. The glyph tests need no
 * window: they paint straight into transparent images and judge single pixels or their alpha. One
 * longer test builds a page of controls, takes its screenshot, then measures the same widgets
 * again in each theme.
 */
#include "app/shared/ink_rows.h"
#include "app/shared/kit_harness.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_card.h"
#include "shared/widgets/zuno_focus_node.h"
#include "shared/widgets/zuno_glyph.h"
#include "shared/widgets/zuno_loading.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "shared/widgets/zuno_text_field.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// GoogleTest makes a new fixture for each test, so no focus or widget carries over from one to the
// next. The harness outlives the test body, which matters wherever a callback captures a local of
// the test by reference.
class ControlsTest : public ::testing::Test {
protected:
    ControlsTest() {
        // Qt gives keyboard focus only within an active window. The window is shown and made
        // active before a test adds its widgets, since without that the hasFocus() checks would
        // fail whatever the field did.
        harness.root->show();
        harness.root->activateWindow();
        QApplication::setActiveWindow(harness.root.get());
    }

    // Adds a single-line field with a hint to the harness. With no node given the field is left to
    // make its own, and a disabled one ends up with none.
    ZunoTextField* field(ZunoFocusNode* node = nullptr, bool disabled = false) {
        ZunoTextField::Options options;
        options.hintText = QStringLiteral("Type a message");
        options.disabled = disabled;
        return harness.add(new ZunoTextField(options, node));
    }

    KitHarness harness{{640, 520}};
};

TEST_F(ControlsTest, FieldMakesItsOwnNodeAndReleasesItForAGivenOne) {
    ZunoTextField* text = field();
    // A QPointer turns null when its object is destroyed. It is checked right after the switch,
    // with no event loop in between, so the node has to be deleted at once and not by
    // deleteLater().
    QPointer<ZunoFocusNode> own = text->ownFocusNode();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(text->effectiveFocusNode(), own);

    ZunoFocusNode given;
    text->setFocusNode(&given);
    EXPECT_EQ(own, nullptr) << "the node the field made itself is released";
    EXPECT_EQ(text->effectiveFocusNode(), &given);
    EXPECT_EQ(text->ownFocusNode(), nullptr);

    // Going back to null makes the field create a node again. It also lets go of the given node
    // before that local is destroyed at the end of the test, ahead of the field.
    text->setFocusNode(nullptr);
    EXPECT_NE(text->ownFocusNode(), nullptr);
    EXPECT_EQ(text->effectiveFocusNode(), text->ownFocusNode());
}

TEST_F(ControlsTest, GivenNodeDrivesAndHearsTheFocus) {
    ZunoFocusNode node;
    ZunoTextField* text = field(&node);
    QList<bool> heard;
    // Connected before the first request, so the list holds every change in order. The final
    // {true, false} also proves that neither change is signalled twice.
    QObject::connect(&node, &ZunoFocusNode::focusChanged, [&](bool focus) { heard << focus; });
    node.requestFocus();
    EXPECT_TRUE(text->editor()->hasFocus());
    EXPECT_TRUE(text->hasFocusFlag());
    node.unfocus();
    EXPECT_FALSE(text->hasFocusFlag());
    EXPECT_EQ(heard, (QList<bool>{true, false}));
}

TEST_F(ControlsTest, DisabledFieldTracksNothingAndGivesUpTheFocusWhenTapped) {
    ZunoTextField* other = field();
    ZunoTextField* text = field(nullptr, true);
    EXPECT_EQ(text->effectiveFocusNode(), nullptr);
    // Another field holds the focus first, so the click has something to take away. The focus must
    // leave that field without landing in the disabled one.
    other->effectiveFocusNode()->requestFocus();
    ASSERT_TRUE(other->editor()->hasFocus());
    QTest::mouseClick(text->editor(), Qt::LeftButton);
    EXPECT_FALSE(other->editor()->hasFocus());
    EXPECT_FALSE(text->editor()->hasFocus());
}

TEST_F(ControlsTest, PrefixBuilderSeesTheFocusFlag) {
    ZunoTextField::Options options;
    QList<bool> built;
    options.prefixBuilder = [&](bool focus) {
        built << focus;
        return new QLabel(focus ? QStringLiteral("on") : QStringLiteral("off"));
    };
    auto* text = harness.add(new ZunoTextField(options));
    text->effectiveFocusNode()->requestFocus();
    // The builder runs once on construction with false and once more on focus with true. An extra
    // rebuild would lengthen the list and fail here.
    EXPECT_EQ(built, (QList<bool>{false, true}));
    // The builder writes to a local list, and the harness would keep the field alive longer than
    // that list. Deleting the field here keeps a late focus change from calling into it.
    delete text;
}

TEST_F(ControlsTest, SubmitRunsEvenForEmptyText) {
    ZunoTextField::Options options;
    int submitted = 0;
    options.onSubmitted = [&] { ++submitted; };
    auto* text = harness.add(new ZunoTextField(options));
    text->effectiveFocusNode()->requestFocus();
    QTest::keyClick(text->editor(), Qt::Key_Return);
    EXPECT_EQ(submitted, 1);
}

// A hint taller than its field shows the lines that fit whole, wrapped ones too, and none cut in half.
TEST_F(ControlsTest, ATallHintEndsAtTheLastLineThatFitsWhole) {
    ZunoTextField::Options options;
    options.hintText = QStringLiteral("First line\nSecond line\nThird line\nFourth line");
    options.maxLines = 10;
    options.fillsHeight = true;
    auto* field = new ZunoTextField(options, nullptr, harness.root.get());
    auto* editor = qobject_cast<QPlainTextEdit*>(field->editor());
    ASSERT_NE(editor, nullptr);
    field->setGeometry(0, 0, 400, 200);
    field->show();
    KitHarness::settle();
    // What the field adds around the text area, taken after settling so that the layout is final.
    // Adding it to a wanted text size below gives the field size that yields exactly that
    // viewport.
    const QSize frame = field->size() - editor->viewport()->size();
    const int margin = static_cast<int>(editor->document()->documentMargin());
    const QFontMetrics metrics(editor->viewport()->font());
    struct HintCase {
        const char* name;
        /// The width of the editor's text area, in advances of "First line".
        double textWidth;
        int wholeLines;
    };
    for (const HintCase& row : {HintCase{"one_line", 2.0, 1}, HintCase{"two_lines", 2.0, 2},
                                HintCase{"three_lines", 2.0, 3}, HintCase{"wrapped_words", 0.8, 3}}) {
        SCOPED_TRACE(row.name);
        // Half a line more than the whole lines: the next line would be cut through its middle.
        const int textHeight = margin + row.wholeLines * metrics.lineSpacing() + metrics.lineSpacing() / 2;
        // At 2.0 advances each hint line fits on one row. At 0.8 "First line" is too wide and
        // wraps into "First" and "line", so three visible rows no longer mean three lines of the
        // hint.
        const int textWidth =
            static_cast<int>(row.textWidth * metrics.horizontalAdvance(QStringLiteral("First line")));
        // With a margin of 4 and a line spacing of 16, three whole lines make a text height of 4 +
        // 48 + 8 = 60. A fourth line would need 68, so it must be left out.
        field->setGeometry(QRect(QPoint(), QSize(textWidth + margin, textHeight) + frame));
        KitHarness::settle();
        // Counts lines by their ink: rows of pixels that touch form one run, and clear rows
        // between lines separate them.
        const QList<QPair<int, int>> lines = inkRowRuns(editor->viewport());
        EXPECT_EQ(lines.size(), row.wholeLines) << "every line that fits shows";
        // last() must not be called on an empty list, so the test stops here if nothing was
        // painted.
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_LT(lines.last().second, editor->viewport()->height() - 1) << "the next line is not cut";
    }
    // The shortening happens only in what is painted; the stored hint stays whole for the next,
    // perhaps taller, size.
    EXPECT_EQ(editor->placeholderText(), options.hintText) << "the hint keeps all its lines";
}

// Both buttons are built from the same options and so share one counter. It must stay at 0 after
// the disabled click and reach 1 after the loading one.
TEST_F(ControlsTest, DisabledButtonRunsNothingAndLoadingButtonStillPresses) {
    int pressed = 0;
    ZunoButton::Options options;
    options.text = QStringLiteral("Send");
    options.onPressed = [&] { ++pressed; };
    options.enabled = false;
    auto* disabled = harness.add(new ZunoButton(options));
    options.enabled = true;
    options.loading = true;
    auto* loading = harness.add(new ZunoButton(options));
    QTest::mouseClick(disabled, Qt::LeftButton);
    EXPECT_EQ(pressed, 0);
    EXPECT_TRUE(disabled->isZoomed());
    QTest::mouseClick(loading, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
    // The leading FF is the alpha: the disabled caption is a colour of its own at full opacity,
    // not a see-through version of the normal one.
    EXPECT_EQ(disabled->contentColor().rgba(), 0xFF737475u);
    EXPECT_EQ(loading->contentColor().rgba(), 0xFF013730u);
}

TEST_F(ControlsTest, IconFallsThroughToTheGlyphForEmptyPaths) {
    ZunoSVGIcon::Options options;
    options.svgPath = QString();
    options.vectorPath = QStringLiteral("/nowhere/icon.vec");
    options.glyph = ZunoGlyph::search;
    ZunoSVGIcon icon(options);
    EXPECT_TRUE(icon.drawnSvgPath().isEmpty());
    // The argument is half the side: 5.0 gives 10 by 10, and the default gives 40 by 40.
    EXPECT_EQ(ZunoLoading(5.0).size(), QSize(10, 10));
    EXPECT_EQ(ZunoLoading().size(), QSize(40, 40));
}

// Whether a callback is passed decides if the card is tappable, and the cursor shows it: an arrow
// without one, a pointing hand with one.
TEST_F(ControlsTest, CardWithoutTapNeitherLiftsNorChangesCursor) {
    auto* still = harness.add(new ZunoCard(new QLabel(QStringLiteral("still"))));
    EXPECT_EQ(still->lift(), 0.0);
    EXPECT_EQ(still->cursor().shape(), Qt::ArrowCursor);
    int taps = 0;
    auto* tappable = harness.add(new ZunoCard(new QLabel(QStringLiteral("tap")), [&] { ++taps; }));
    EXPECT_EQ(tappable->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(tappable, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
}

TEST_F(ControlsTest, KitControlsScreenshot) {
    auto* row = new QHBoxLayout;
    ZunoButton::Options filled;
    filled.text = QStringLiteral("Continue");
    filled.icon = ZunoGlyph::success;
    auto* continueButton = new ZunoButton(filled);
    row->addWidget(continueButton);
    ZunoButton::Options outlined;
    outlined.text = QStringLiteral("Retry");
    outlined.style = ZunoButtonStyle::outlined;
    auto* retryButton = new ZunoButton(outlined);
    row->addWidget(retryButton);
    ZunoButton::Options busy;
    busy.text = QStringLiteral("Saving");
    busy.loading = true;
    auto* savingButton = new ZunoButton(busy);
    row->addWidget(savingButton);
    ZunoButton::Options off;
    off.text = QStringLiteral("Disabled");
    off.enabled = false;
    auto* disabledButton = new ZunoButton(off);
    row->addWidget(disabledButton);
    harness.layout->addLayout(row);
    auto* text = field();
    ZunoTextField::Options filledText;
    filledText.text = QStringLiteral("Hello there");
    auto* focused = harness.add(new ZunoTextField(filledText));
    focused->effectiveFocusNode()->requestFocus();
    ZunoTextField::Options multi;
    multi.maxLines = 3;
    multi.hintText = QStringLiteral("Several lines");
    auto* several = harness.add(new ZunoTextField(multi));
    auto* label = new QLabel(QStringLiteral("A card lifts under the pointer"));
    // The empty callback is there to make the card a tappable one.
    harness.add(new ZunoCard(label, [] {}));
    auto* icons = new QHBoxLayout;
    for (ZunoGlyph glyph : {ZunoGlyph::success, ZunoGlyph::info, ZunoGlyph::error, ZunoGlyph::search,
                            ZunoGlyph::close, ZunoGlyph::image, ZunoGlyph::inbox, ZunoGlyph::home}) {
        ZunoSVGIcon::Options options;
        options.glyph = glyph;
        icons->addWidget(new ZunoSVGIcon(options));
    }
    icons->addWidget(new ZunoLoading(12.0));
    icons->addStretch();
    harness.layout->addLayout(icons);
    // Takes the spare height at the bottom, so the rows above are not stretched to fill the
    // window. The height check on the multi-line field relies on this.
    harness.layout->addStretch();
    Q_UNUSED(text);
    harness.snap(QStringLiteral("kit_controls"));

    // The multi-line field is as tall as its lines, its hint on the first one, with the room to spare.
    EXPECT_EQ(several->height(), several->sizeHint().height());
    EXPECT_EQ(several->editor()->y(), multi.contentPadding.top());
    // The same widgets are measured again under each theme, so a button that kept its old colours
    // or outgrew its caption's room after a switch is caught.
    harness.inEachTheme([&](const QString& theme) {
        for (const ZunoButton* button : {continueButton, retryButton, savingButton, disabledButton}) {
            EXPECT_TRUE(captionFits(*button))
                << qPrintable(button->options().text) << " " << qPrintable(theme);
        }
        // Lightness runs from 0 to 255. A caption at 30 on a fill at 140 differs by 110 and
        // passes; at 120 it would differ by 90 and fail.
        for (const ZunoButton* button : {continueButton, savingButton}) {
            EXPECT_GE(qAbs(button->contentColor().lightness() - button->backgroundColor().lightness()), 100)
                << qPrintable(button->options().text) << " cannot be read on its fill"
                << " " << qPrintable(theme);
        }
    });
}

// The dots of the info and error glyphs are lines of no length, which a painter skips unless drawn as
// points.
TEST(ZunoGlyphsTest, DrawTheDotsOfInfoAndError) {
    struct Dot {
        ZunoGlyph glyph;
        QPointF at;
    };
    // Positions are fractions of the box. On 48 pixels the info dot is read at (24, 15), from 0.31
    // * 48 = 14.88, and the error dot at (24, 35).
    for (const Dot& dot : {Dot{ZunoGlyph::info, {0.5, 0.31}}, Dot{ZunoGlyph::error, {0.5, 0.73}}}) {
        QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        ZunoGlyphs::paint(painter, dot.glyph, QRectF(0, 0, 48, 48), Qt::white);
        painter.end();
        EXPECT_EQ(qAlpha(image.pixel(qRound(dot.at.x() * 48), qRound(dot.at.y() * 48))), 255)
            << "glyph " << static_cast<int>(dot.glyph);
    }
}

// Every glyph paints inside the box it is given, whichever of the kit's files draws it.
TEST(ZunoGlyphsTest, EveryGlyphDrawsInsideItsBox) {
    // Leaves 8 clear pixels on each side within the 64-pixel image, so strokes that leave the box
    // still land where they can be counted.
    const QRect box(8, 8, 48, 48);
    // ZunoGlyph::wifiOff is the last value.
    for (int value = static_cast<int>(ZunoGlyph::close); value <= static_cast<int>(ZunoGlyph::wifiOff);
         ++value) {
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        ZunoGlyphs::paint(painter, static_cast<ZunoGlyph>(value), box, Qt::white);
        painter.end();
        int inside = 0;
        int outside = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) > 0) {
                    // The box is widened by one pixel each way, to 7 through 56, so that soft
                    // antialiased edges don't count as outside.
                    ++(box.adjusted(-1, -1, 1, 1).contains(x, y) ? inside : outside);
                }
            }
        }
        EXPECT_GT(inside, 20) << "glyph " << value << " draws nearly nothing";
        EXPECT_EQ(outside, 0) << "glyph " << value;
    }
}

// The tab glyphs are duotone: the second tone fills the shape behind the outline, and only when given.
TEST(ZunoGlyphsTest, TabGlyphsFillTheirBackPlateOnlyInTheSecondTone) {
    struct Plate {
        ZunoGlyph glyph;
        QPointF inside;
    };
    const QColor secondTone(0, 0, 255);
    for (const Plate& plate :
         {Plate{ZunoGlyph::house, {0.5, 0.5}}, Plate{ZunoGlyph::chatHistory, {0.5, 0.44}},
          Plate{ZunoGlyph::explore, {0.25, 0.5}}, Plate{ZunoGlyph::person, {0.5, 0.33}}}) {
        // The plain pass passes an invalid colour. Its pixel must stay fully transparent, which
        // also proves that the probed point lies clear of the outline and that the blue in the
        // other pass comes from the plate.
        for (const bool duotone : {true, false}) {
            QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            ZunoGlyphs::paint(painter, plate.glyph, QRectF(0, 0, 48, 48), Qt::white,
                              duotone ? secondTone : QColor());
            painter.end();
            const QRgb behind = image.pixel(qRound(plate.inside.x() * 48), qRound(plate.inside.y() * 48));
            EXPECT_EQ(behind, duotone ? secondTone.rgba() : 0u)
                << "glyph " << static_cast<int>(plate.glyph) << (duotone ? " duotone" : " plain");
        }
    }
}

TEST(ZunoGlyphsTest, ButtonIconIsSharpAtTheDevicePixelRatio) {
    // 20 logical pixels at a ratio of 2.0 need 40 real ones. A pixmap of 20 would be scaled up and
    // look blurred.
    const QPixmap pixmap = ZunoGlyphs::toIcon(ZunoGlyph::play, 20, Qt::red, 2.0).pixmap(QSize(20, 20), 2.0);
    EXPECT_EQ(pixmap.size(), QSize(40, 40));
    EXPECT_EQ(pixmap.toImage().pixel(20, 20), QColor(Qt::red).rgba());
}

TEST_F(ControlsTest, PassiveIconLeavesTheMouseToTheWidgetBeneath) {
    auto* entry = harness.add(new QWidget);
    entry->setFixedSize(40, 40);
    auto* icon = ZunoSVGIcon::passive(ZunoGlyph::menu, 18, entry);
    icon->move(10, 10);
    EXPECT_EQ(icon->size(), QSize(18, 18));
    // The icon covers 10 through 27 on both axes, so the point lies within it. A null child means
    // the icon is passed over and the entry itself receives the mouse.
    EXPECT_EQ(entry->childAt(15, 15), nullptr);
}

// The sidebar's menu button cross-fades its two icons through their opacity.
TEST_F(ControlsTest, IconOpacityFadesTheGlyph) {
    ZunoSVGIcon::Options options;
    options.glyph = ZunoGlyph::stop;
    options.color = Qt::white;
    ZunoSVGIcon icon(options);
    // Paints into a new transparent image on each call, so one opacity leaves nothing behind for
    // the next reading.
    const auto centreAlpha = [&icon](double opacity) {
        icon.setOpacity(opacity);
        QImage image(icon.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // DrawChildren alone leaves out the window background, which would otherwise fill the
        // image and hide the glyph's own alpha.
        icon.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return qAlpha(image.pixel(12, 12));
    };
    EXPECT_EQ(centreAlpha(1.0), 255);
    // Half of 255 is 127.5, so the tolerance of 2 allows for rounding along the way.
    EXPECT_NEAR(centreAlpha(0.5), 128, 2);
    EXPECT_EQ(centreAlpha(0.0), 0);
}

}  // namespace
