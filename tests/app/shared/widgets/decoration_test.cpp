/*
 * Checks the decorative widgets: the initial on an image placeholder, the shifted dot grid, the
 * maintenance page's home button and the confetti burst with its colours. Static helpers are
 * called directly and compared with worked values, while widgets are mounted in a KitHarness,
 * snapped and then queried. The confetti tests share a fixture that advances a FakeClock, so
 * burst, completion and clean-up can be checked at chosen milliseconds without waiting.
 */
#include "app/shared/kit_harness.h"
#include "shared/utils/offset_notifier.h"
#include "shared/widgets/confetti_widget.h"
#include "shared/widgets/dot_background.h"
#include "shared/widgets/image_placeholder_widget.h"
#include "shared/widgets/zuno_button.h"
#include "shared/widgets/zuno_maintaince_page.h"
#include "start/theme/colors_extension.h"
#include "support/fake_clock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace std::chrono_literals;

namespace {

// The name becomes the suffix of the generated test name, so it has to be unique within the suite
// and hold only letters, digits and underscores.
struct InitialCase {
    const char* name;
    QString text;
    QString initial;
};

class PlaceholderInitial : public ::testing::TestWithParam<InitialCase> {};

TEST_P(PlaceholderInitial, ShowsTheFirstCharacterInUpperCase) {
    EXPECT_EQ(ImagePlaceholderWidget::initialFor(GetParam().text), GetParam().initial);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PlaceholderInitial,
    ::testing::Values(InitialCase{"lower_case", QStringLiteral("anna"), QStringLiteral("A")},
                      InitialCase{"upper_case", QStringLiteral("Zoe"), QStringLiteral("Z")},
                      InitialCase{"empty", QString(), QStringLiteral("?")},
                      InitialCase{"question_mark_name", QStringLiteral("?"), QStringLiteral("?")},
                      // One emoji is two UTF-16 units; half of it would draw as a broken glyph.
                      InitialCase{"emoji", QStringLiteral("😀 smiles"), QStringLiteral("😀")},
                      InitialCase{"combining_accent", QStringLiteral("e\u0301lodie"),
                                  QStringLiteral("E\u0301")},
                      InitialCase{"accented_letter", QStringLiteral("émile"), QStringLiteral("É")},
                      InitialCase{"cyrillic", QStringLiteral("юлия"), QStringLiteral("Ю")}),
    [](const ::testing::TestParamInfo<InitialCase>& info) { return std::string(info.param.name); });

TEST(ImagePlaceholderWidgetTest, IsASquareOfTwiceTheSize) {
    KitHarness harness({300, 120});
    auto* row = new QHBoxLayout;
    harness.layout->addLayout(row);
    // The sizes and letters differ on purpose, so one snapshot shows a plain initial, the fallback
    // for an empty text and an emoji.
    auto* post = new ImagePlaceholderWidget(24, QStringLiteral("anna"), 24);
    auto* comment = new ImagePlaceholderWidget(16, QString(), 16);
    auto* emoji = new ImagePlaceholderWidget(24, QStringLiteral("🦊 fox"), 8);
    for (QWidget* widget :
         {static_cast<QWidget*>(post), static_cast<QWidget*>(comment), static_cast<QWidget*>(emoji)}) {
        row->addWidget(widget);
    }
    // The stretch takes the width left over in the row, so the squares stay together at its start.
    row->addStretch();
    harness.snap(QStringLiteral("image_placeholder"));
    // The side is twice the size: 24 gives 48 here, and 16 gives 32 below.
    EXPECT_EQ(post->size(), QSize(48, 48));
    EXPECT_EQ(post->letterSize(), 24);
    EXPECT_EQ(post->initial(), QStringLiteral("A"));
    EXPECT_EQ(comment->size(), QSize(32, 32));
    EXPECT_EQ(comment->initial(), QStringLiteral("?"));
}

TEST(DotBackgroundTest, RowsStartOneSpacingAboveTheWrappedShift) {
    // With a spacing of 20, a shift of -25 wraps to 15. Rows then start one spacing higher, at -5,
    // which is more than the radius of 0.8 above the edge and is dropped. What remains is 15, 35,
    // 55, 75 and 95; the next row, 115, is past the bottom.
    const auto shifted = DotBackground::dotCenters({100, 100}, 20, 0.8, {0, -25});
    // Stops the test here when the list is empty, because front() and back() need at least one
    // element.
    ASSERT_FALSE(shifted.isEmpty());
    EXPECT_DOUBLE_EQ(shifted.front().y(), 15) << "the row at -5 lies above -0.8 and is skipped";
    EXPECT_DOUBLE_EQ(shifted.front().x(), 0);
    EXPECT_DOUBLE_EQ(shifted.back().y(), 95);

    // Without a shift the start at -20 is dropped and each axis keeps 0, 20, 40, 60, 80 and 100,
    // so there are 6 x 6 = 36 dots. The last one counts because 100 is still below 100.8.
    const auto still = DotBackground::dotCenters({100, 100}, 20, 0.8, {0, 0});
    EXPECT_EQ(still.front(), QPointF(0, 0));
    EXPECT_EQ(still.back(), QPointF(100, 100)) << "a dot within one radius past the edge is drawn";
    EXPECT_EQ(still.size(), 36);

    // -7 + 20 = 13, and the column one spacing before it, at -7, is out of sight, so 13 comes
    // first.
    const auto sideways = DotBackground::dotCenters({100, 100}, 20, 0.8, {-7, 0});
    EXPECT_DOUBLE_EQ(sideways.front().x(), 13) << "a negative shift wraps into [0, spacing)";
}

TEST(DotBackgroundTest, RepaintsWhenTheShiftChanges) {
    KitHarness harness({400, 300});
    OffsetNotifier shift;
    DotBackground::Options options;
    options.child = new QLabel(QStringLiteral("Community feed"));
    options.shift = &shift;
    auto* dots = harness.add(new DotBackground(options));
    harness.snap(QStringLiteral("dot_background"));
    const QImage before = dots->grab().toImage();
    // The shift must not be a whole multiple of the spacing: that would wrap to the same grid, and
    // the two pictures would be equal.
    shift.setValue({0, -10});
    QCoreApplication::processEvents();
    EXPECT_NE(dots->grab().toImage(), before);
}

// Pairs a window size with the column width the page should choose for it: 400 in the wide window
// and 200 in the narrow one.
struct PageCase {
    const char* name;
    QSize window;
    int columnWidth;
};

class MaintenancePage : public ::testing::TestWithParam<PageCase> {};

TEST_P(MaintenancePage, HomeButtonRunsTheHomeAction) {
    KitHarness harness(GetParam().window);
    // Without margins the page can use the full window width, so the size in the case is what the
    // layout responds to.
    harness.layout->setContentsMargins(0, 0, 0, 0);
    int homes = 0;
    auto* page = harness.add(new ZunoMaintaincePage([&] { ++homes; }));
    harness.snap(QStringLiteral("maintenance_page_%1").arg(QString::fromUtf8(GetParam().name)));
    ZunoButton* home = page->homeButton();
    EXPECT_EQ(home->options().text, QStringLiteral("Home"));
    EXPECT_EQ(home->options().style, ZunoButtonStyle::outlined);
    EXPECT_EQ(home->height(), 52);
    EXPECT_EQ(page->columnWidth(), GetParam().columnWidth);
    // The column is only an upper limit for the button, which may be narrower.
    EXPECT_LE(home->width(), GetParam().columnWidth);
    // The button's centre is mapped into page coordinates before comparing. The tolerance of one
    // pixel absorbs the rounding of integer halves.
    EXPECT_NEAR(home->mapTo(page, home->rect().center()).x(), page->width() / 2, 1);
    QTest::mouseClick(home, Qt::LeftButton);
    EXPECT_EQ(homes, 1);
}

INSTANTIATE_TEST_SUITE_P(Layouts, MaintenancePage,
                         ::testing::Values(PageCase{"desktop", {900, 700}, 400},
                                           PageCase{"mobile", {420, 760}, 200}),
                         [](const ::testing::TestParamInfo<PageCase>& info) {
                             return std::string(info.param.name);
                         });

class ConfettiTest : public ::testing::Test {
protected:
    // Mounts and shows a widget whose completion callback raises the shared counter. The play
    // argument is the flag's value at construction, which by itself starts nothing; a test starts
    // a burst through setPlay.
    SuccessConfettiWidget* confetti(bool play) {
        auto* widget = new SuccessConfettiWidget(
            new QLabel(QStringLiteral("Welcome to Quillox")), play, [this] { ++completions; }, nullptr,
            clock);
        harness.add(widget);
        harness.root->show();
        return widget;
    }

    // Declared before the harness, so it is destroyed after it and outlives the widgets that were
    // given it.
    FakeClock clock;
    KitHarness harness{{800, 600}};
    int completions = 0;
};

TEST_F(ConfettiTest, ARaisedFlagBurstsForItsDurationThenCompletesOnce) {
    SuccessConfettiWidget* widget = confetti(false);
    widget->setPlay(true);
    EXPECT_TRUE(widget->isEmitting());
    clock.advance(300ms);
    EXPECT_FALSE(widget->particles().empty());
    harness.snap(QStringLiteral("confetti_burst"));
    // 300 + 320 = 620 ms, just past the 600 ms of emission.
    clock.advance(320ms);
    EXPECT_FALSE(widget->isEmitting()) << "emission lasts 600 ms";
    // Particles may disappear after the emission but none may be added, so this count is an upper
    // limit for the next check.
    const std::size_t inFlight = widget->particles().size();
    clock.advance(32ms);
    EXPECT_LE(widget->particles().size(), inFlight) << "no new bursts after the emission";
    // 652 ms have passed so far, and this step stops at 2999 ms. The single millisecond after it
    // reaches 3000, which pins the completion to that exact moment.
    clock.advance(3000ms - 652ms - 1ms);
    EXPECT_EQ(completions, 0);
    clock.advance(1ms);
    EXPECT_EQ(completions, 1);
    // Long enough for the last particles to go. With none left, no further frame may be scheduled
    // and the completion must not be reported again.
    clock.advance(10s);
    EXPECT_TRUE(widget->particles().empty());
    EXPECT_FALSE(widget->isAnimating()) << "the frames stop with the last particle";
    EXPECT_EQ(clock.pendingCalls(), 0u);
    EXPECT_EQ(completions, 1);
}

TEST_F(ConfettiTest, EveryEmitterBurstsAtOnceFromItsPlace) {
    SuccessConfettiWidget* widget = confetti(false);
    widget->setPlay(true);
    clock.advance(16ms);
    const auto emitters = widget->emitters();
    // The checks below index emitters 0 to 2, so another size has to end the test here.
    ASSERT_EQ(emitters.size(), 3);
    for (int index = 0; index < emitters.size(); ++index) {
        // Each particle carries the index of its emitter, so counting by it shows that all three
        // have released at least one full burst within the first 16 ms.
        const auto count = std::count_if(widget->particles().begin(), widget->particles().end(),
                                         [index](const auto& particle) { return particle.emitter == index; });
        EXPECT_GE(count, emitters[index].particlesPerBurst) << "emitter " << index;
    }
    // Directions are radians with y growing downwards: 0 points right, pi points left, and pi / 3
    // points down and to the right, since its cosine and sine are both positive.
    EXPECT_DOUBLE_EQ(emitters[0].direction, M_PI / 3);
    EXPECT_DOUBLE_EQ(emitters[1].direction, 0);
    EXPECT_DOUBLE_EQ(emitters[2].direction, M_PI);
    // Only the sign along each emitter's main axis is checked, which leaves room for spread in
    // angle and speed.
    for (const auto& particle : widget->particles()) {
        if (particle.emitter == 1) {
            EXPECT_GT(particle.velocity.x(), 0) << "the left emitter shoots to the right";
        } else if (particle.emitter == 2) {
            EXPECT_LT(particle.velocity.x(), 0) << "the right emitter shoots to the left";
        } else {
            EXPECT_GT(particle.velocity.y(), 0) << "the top emitter shoots downwards";
        }
    }
}

TEST_F(ConfettiTest, AFlagRaisedAtTheFirstBuildOrRaisedTwicePlaysOneBurstAtMost) {
    // A flag that is already up at construction counts as seen, so raising it again is no change
    // and plays nothing.
    SuccessConfettiWidget* already = confetti(true);
    EXPECT_FALSE(already->isAnimating());
    already->setPlay(true);
    EXPECT_EQ(already->playCount(), 0);

    // Both widgets report to the same counter. The first never played, so the single completion
    // expected below belongs to this one.
    SuccessConfettiWidget* widget = confetti(false);
    widget->setPlay(true);
    widget->setPlay(true);
    EXPECT_EQ(widget->playCount(), 1);
    clock.advance(4s);
    EXPECT_EQ(completions, 1);
    // Only a change from false to true starts a burst, so the flag has to be lowered before it can
    // play again.
    widget->setPlay(false);
    widget->setPlay(true);
    EXPECT_EQ(widget->playCount(), 2);
}

TEST_F(ConfettiTest, NoCompletionAfterTheWidgetWasRemoved) {
    SuccessConfettiWidget* widget = confetti(false);
    widget->setPlay(true);
    clock.advance(1s);
    // One second in, the completion due at 3000 ms is still outstanding. Destroying the widget has
    // to cancel it along with the frames, or the clock would call into a deleted object.
    delete widget;
    clock.advance(5s);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(clock.pendingCalls(), 0u);
}

TEST(ConfettiColoursTest, TakeTheThemeColoursElseTheStockOnes) {
    const ColorsExtension standard = ColorsExtension::standard();
    const auto top = SuccessConfettiWidget::topColors(&standard);
    ASSERT_EQ(top.size(), 9);
    EXPECT_EQ(top[0], standard.cyan);
    EXPECT_EQ(top[1], standard.turquoise);
    EXPECT_EQ(top[3], standard.indigo);
    EXPECT_EQ(top[8], standard.yellow);
    const auto side = SuccessConfettiWidget::sideColors(&standard);
    ASSERT_EQ(side.size(), 7);
    EXPECT_EQ(side[2], standard.fuchsia);

    ColorsExtension noTurquoise = standard;
    // A default QColor is invalid and stands for a colour the theme lacks. Slot 1 then falls back
    // to the theme's cyan, not to the stock blue used when there is no theme at all.
    noTurquoise.turquoise = QColor();
    EXPECT_EQ(SuccessConfettiWidget::topColors(&noTurquoise)[1], standard.cyan);

    const auto stockTop = SuccessConfettiWidget::topColors(nullptr);
    EXPECT_EQ(stockTop[1], QColor::fromRgb(0x2196F3)) << "blue";
    EXPECT_EQ(stockTop[6], QColor::fromRgb(0xF44336)) << "red";
    EXPECT_EQ(SuccessConfettiWidget::sideColors(nullptr)[4], QColor::fromRgb(0x9C27B0)) << "purple";
}

}  // namespace
