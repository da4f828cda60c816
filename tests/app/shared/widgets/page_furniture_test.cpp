/*
 * Checks the widgets that frame a page: the scaffold, the full-page dialog, the mobile app bar and
 * the empty-state message. Most tests turn on the window's width, where 700 is the first wide one,
 * and look at which slot or form is chosen at the start and after a resize. Simulated clicks then
 * show what closes the dialog and what takes the focus from a text field. A callback that counts
 * its calls stands in for closing, so the dialog remains open for further clicks.
 */
#include "app/shared/kit_harness.h"
#include "shared/widgets/adaptive_full_page_dialog_container.h"
#include "shared/widgets/empty_state_widget.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_focus_node.h"
#include "shared/widgets/zuno_mobile_app_bar.h"
#include "shared/widgets/zuno_scaffold.h"
#include "shared/widgets/zuno_svg_icon.h"
#include "shared/widgets/zuno_text_field.h"
#include "start/theme/zuno_context_extension.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The label starts without a parent; the widget it is handed to places it.
QLabel* label(const QString& text) {
    return new QLabel(text);
}

struct WidthCase {
    const char* name;
    int width;
    bool wide;
};

class ScaffoldWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(ScaffoldWidth, ChoosesTheSlotByTheWindowWidth) {
    KitHarness harness({GetParam().width, 500});
    ZunoScaffold::Options options;
    options.body = label(QStringLiteral("wide body"));
    options.secondaryBody = label(QStringLiteral("narrow body"));
    auto* scaffold = harness.add(new ZunoScaffold(options));
    // This comes before the checks because isVisible is true only in a shown window, and nothing
    // else in this test shows it.
    harness.snap(QStringLiteral("scaffold_%1").arg(GetParam().width));
    EXPECT_EQ(scaffold->shownContent(), GetParam().wide ? options.body : options.secondaryBody);
    EXPECT_EQ(options.body->isVisible(), GetParam().wide);
    EXPECT_EQ(options.secondaryBody->isVisible(), !GetParam().wide);
}

TEST_P(ScaffoldWidth, DialogContainerChoosesItsForm) {
    KitHarness harness({GetParam().width, 600});
    // Without margins the dialog reaches the window's edges, so a point close to its corner lies
    // beside the card.
    harness.layout->setContentsMargins(0, 0, 0, 0);
    auto* title = label(QStringLiteral("Choose two models"));
    auto* content = new EmptyStateWidget(QStringLiteral("No models selected yet"), 16, false);
    // The callback only counts, so one dialog can take several clicks and the running total tells
    // which of them asked to close.
    int closes = 0;
    auto* dialog = harness.add(new AdaptiveFullPageDialogContainer(content, title, [&] { ++closes; }));
    harness.snap(QStringLiteral("dialog_container_%1").arg(GetParam().width));
    if (GetParam().wide) {
        // Stops the test if the form is wrong, since the lines below use the card, which belongs
        // to this form.
        ASSERT_EQ(dialog->form(), AdaptiveFullPageDialogContainer::Form::card);
        EXPECT_EQ(dialog->card()->width(), 424);
        EXPECT_TRUE(title->isVisible());
        EXPECT_TRUE(dialog->card()->isAncestorOf(title));
        // The point is in the dialog's coordinates. A card 424 wide does not reach 5,5 in a window
        // of at least 700 when it stands in the middle.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(closes, 1) << "a tap outside the card closes";
        QTest::mouseClick(dialog->findChild<ZunoSVGIcon*>(QStringLiteral("dialogClose")), Qt::LeftButton);
        EXPECT_EQ(closes, 2);
        // This point is in the card's own coordinates, well within its width of 424. The total
        // must stay at 2.
        QTest::mouseClick(dialog->card(), Qt::LeftButton, {}, QPoint(200, 40));
        EXPECT_EQ(closes, 2) << "a tap on the card keeps it open";
        const auto* close = dialog->findChild<ZunoSVGIcon*>(QStringLiteral("dialogClose"));
        // The expected colour is read again inside the callback for each theme; read once outside,
        // it would belong to the first theme only.
        harness.inEachTheme([&](const QString& theme) {
            EXPECT_EQ(close->options().color, ZunoContextExtension::colorScheme(close).onPrimary)
                << "the close glyph follows the theme"
                << " " << qPrintable(theme);
        });
    } else {
        ASSERT_EQ(dialog->form(), AdaptiveFullPageDialogContainer::Form::page);
        EXPECT_EQ(dialog->appBar()->title(), title);
        ZunoMobileAppBar* bar = dialog->appBar();
        const auto* back = bar->findChild<ZunoSVGIcon*>(QStringLiteral("appBarBack"));
        harness.inEachTheme([&](const QString& theme) {
            const ZunoColorScheme& scheme = ZunoContextExtension::colorScheme(bar);
            EXPECT_EQ(back->options().color, scheme.primary) << "the back glyph follows the theme"
                                                             << " " << qPrintable(theme);
            // The bar fades from the page's own colour, so its top edge is the page.
            const QColor top = bar->grab().toImage().pixelColor(bar->width() - 4, 0);
            // The mask drops the alpha, so the colour must match exactly while the next line lets
            // the top edge be slightly clear, down to 240 of 255.
            EXPECT_EQ(top.rgb() & RGB_MASK, scheme.surface.rgb() & RGB_MASK) << " " << qPrintable(theme);
            EXPECT_GE(top.alpha(), 240);
        });
        // The back glyph calls the same callback as the card's close button, and it is the first
        // click here, so the total is 1.
        QTest::mouseClick(dialog->findChild<ZunoSVGIcon*>(QStringLiteral("appBarBack")), Qt::LeftButton);
        EXPECT_EQ(closes, 1);
    }
}

// Neighbouring widths fix the border exactly: 699 is still narrow and 700 is already wide. Both
// tests of the suite run at each.
INSTANTIATE_TEST_SUITE_P(Widths, ScaffoldWidth,
                         ::testing::Values(WidthCase{"width_699", 699, false},
                                           WidthCase{"width_700", 700, true}),
                         [](const ::testing::TestParamInfo<WidthCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(AdaptiveDialogTest, CloseButtonIsCentredOnTheCardsTopRightCorner) {
    KitHarness harness({900, 600});
    harness.layout->setContentsMargins(0, 0, 0, 0);
    auto* dialog = harness.add(
        new AdaptiveFullPageDialogContainer(new EmptyStateWidget(QStringLiteral("Nothing saved yet")),
                                            label(QStringLiteral("Saved snippets")), [] {}));
    harness.root->show();
    auto* close = dialog->findChild<ZunoSVGIcon*>(QStringLiteral("dialogClose"));
    ASSERT_NE(close, nullptr);
    const QRect card = dialog->card()->geometry();
    // The button's own position is relative to its parent, so it is mapped into the dialog, where
    // the card's geometry is given too.
    const QRect button(close->mapTo(dialog, QPoint(0, 0)), close->size());
    EXPECT_EQ(button.size(), QSize(24, 24));
    // QRect::center rounds to whole pixels: a button from 100 with width 24 would give 111, while
    // QRectF gives the true 112. The corner is x plus width for the same reason, as QRect::right
    // is one less.
    EXPECT_EQ(QRectF(button).center(), QPointF(card.x() + card.width(), card.y()));
}

TEST(ZunoScaffoldTest, SwapsSlotAndDialogFormWhenResizedAcross700) {
    KitHarness harness({699, 500});
    ZunoScaffold::Options options;
    options.body = label(QStringLiteral("wide"));
    options.secondaryBody = label(QStringLiteral("narrow"));
    auto* scaffold = harness.add(new ZunoScaffold(options));
    auto* dialog = harness.add(
        new AdaptiveFullPageDialogContainer(label(QStringLiteral("c")), label(QStringLiteral("t")), [] {}));
    harness.root->show();
    EXPECT_EQ(scaffold->shownContent(), options.secondaryBody);
    // One pixel more crosses the border. The checks follow without waiting, so the switch has to
    // happen during the resize itself.
    harness.root->resize(700, 500);
    EXPECT_EQ(scaffold->shownContent(), options.body);
    EXPECT_EQ(dialog->form(), AdaptiveFullPageDialogContainer::Form::card);
}

TEST(ZunoScaffoldTest, TapOnEmptySpaceClearsFieldFocusButAButtonTapDoesNot) {
    KitHarness harness({800, 500});
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    auto* field = new ZunoTextField(ZunoTextField::Options{});
    column->addWidget(field);
    ZunoButton::Options button;
    button.text = QStringLiteral("Send");
    auto* send = new ZunoButton(button);
    column->addWidget(send);
    column->addStretch();
    ZunoScaffold::Options options;
    options.body = body;
    auto* scaffold = harness.add(new ZunoScaffold(options));
    harness.root->show();
    // A widget has the keyboard focus only in the active window, so without this the first focus
    // check would fail.
    QApplication::setActiveWindow(harness.root.get());
    field->effectiveFocusNode()->requestFocus();
    // The button is clicked first because the field must still have the focus for the second half
    // to show that it is lost.
    QTest::mouseClick(send, Qt::LeftButton);
    EXPECT_TRUE(field->editor()->hasFocus());
    // The point is low in the window of 500, below the field and the button, where the column has
    // only its stretch.
    QTest::mouseClick(scaffold, Qt::LeftButton, {}, QPoint(400, 450));
    EXPECT_FALSE(field->editor()->hasFocus());
}

TEST(ZunoScaffoldTest, TranscriptionAppBarOnlyOnMobile) {
    KitHarness narrow({500, 400});
    // The pointer is declared after the window, so the bar is deleted while the window still
    // exists. The empty callback is enough because nothing is clicked.
    std::unique_ptr<ZunoMobileAppBar> bar(ZunoScaffold::getAppBar(narrow.root.get(), [] {}));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(bar->title())->text(), QStringLiteral("Audio Transcription"));
    KitHarness wide({900, 400});
    // On a wide window the answer is null and not a hidden bar, so callers must check it before
    // use.
    EXPECT_EQ(ZunoScaffold::getAppBar(wide.root.get(), [] {}), nullptr);
}

TEST(EmptyStateWidgetTest, ShowsTheMessageOrTheLocalizedDefault) {
    KitHarness harness({500, 300});
    // Without a message the widget falls back on its own text, which is compared here in English.
    auto* fallback = harness.add(new EmptyStateWidget());
    auto* custom = harness.add(new EmptyStateWidget(QStringLiteral("No chats match \"q\""), 16, true));
    EXPECT_EQ(fallback->shownMessage(), QStringLiteral("Nothing to show"));
    EXPECT_EQ(custom->shownMessage(), QStringLiteral("No chats match \"q\""));
    harness.snap(QStringLiteral("empty_state"));
}

}  // namespace
