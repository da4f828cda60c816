/*
 * Checks a widget that paints a turning colour sweep, plus a blurred copy of it, around a child
 * widget. GlowFixture puts the glow in a fixed box inside a shown window; a test moves the fake
 * clock, draws the glow into a transparent image and reads single pixels, or asks for the turn's
 * progress directly. The expected positions, alphas and progress values are worked out from a
 * four-second turn and a 50 ms frame. One test runs on the system clock instead, to count real
 * paint passes beside a spinner, and the last one calls the static blur function without any
 * widget.
 */
#include "shared/widgets/apple_intelligence_glow.h"
#include "app/shared/kit_harness.h"
#include "shared/utils/frame_grid.h"
#include "shared/widgets/zuno_loading.h"
#include "support/fake_clock.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTest>
#include <QtMath>

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

namespace {

constexpr QSize kGlowSize{400, 300};
// Centred in the 400 × 300 box this child covers x 150 to 249 and y 120 to 179, which leaves a
// wide ring of bare glow for the tests to sample.
constexpr QSize kChildSize{100, 60};

/// A plain black block that asks for `hint` under `policy`.
class Block : public QWidget {
public:
    Block(QSize hint, QSizePolicy::Policy policy) : m_hint(hint) {
        setSizePolicy(policy, policy);
        // The class has no paintEvent; with this flag Qt fills the widget with the palette's
        // Window colour, so the child shows up as opaque black.
        setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, Qt::black);
        setPalette(palette);
    }

    // A bare QWidget without a layout has no valid size hint, so the size that the glow passes on
    // as its own has to come from here.
    QSize sizeHint() const override { return m_hint; }

private:
    QSize m_hint;
};

/// `widget` and its children drawn over a transparent canvas, without any window background.
QImage rendered(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. The tests read alpha 0 as "nothing painted here", which
    // holds only after this fill.
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

/// The glow as the chat screen's empty state uses it, around a black card, in a 400 × 300 box, turning on
/// `clock`, the fixture's own fake clock when none is given.
struct GlowFixture {
    explicit GlowFixture(double opacity, double blur = 14, QSizePolicy::Policy policy = QSizePolicy::Fixed,
                         QSize hint = kChildSize, Clock* turnClock = nullptr) {
        child = new Block(hint, policy);
        glow = new AppleIntelligenceGlow(child, blur, opacity, AppleIntelligenceGlow::CornerRadii::all(40),
                                         nullptr, turnClock ? turnClock : &clock);
        glow->setFixedSize(kGlowSize);
        harness.layout->addWidget(glow, 0, Qt::AlignCenter);
        harness.root->show();
        // Delivers the pending show and layout events, so the child has its final geometry before
        // a test draws or measures.
        QCoreApplication::processEvents();
    }

    /// Moves the fake clock on to `ms` since the glow started turning.
    void turnTo(int ms) {
        clock.advance(std::chrono::milliseconds(ms) -
                      std::chrono::duration_cast<std::chrono::milliseconds>(clock.monotonic()));
    }

    // Declared before the harness so that it is destroyed after it: the glow in the harness's
    // window holds a pointer to this clock.
    FakeClock clock;
    KitHarness harness{{520, 420}};
    Block* child = nullptr;
    AppleIntelligenceGlow* glow = nullptr;
};

// The six distinct colours of the sweep, in the order they follow each other clockwise.
struct SweepColour {
    // Position as a fraction of a full turn, measured clockwise from 3 o'clock while the glow is
    // at rest.
    double at;
    QRgb rgb;
};
constexpr SweepColour kSweep[] = {{0.0, 0xFF00C7BE}, {0.16, 0xFF007AFF}, {0.33, 0xFFAF52DE},
                                  {0.5, 0xFFFF2D55}, {0.66, 0xFFFF9500}, {0.83, 0xFFFFCC00}};

// Index in kSweep of the stop closest to `colour` by straight-line distance in RGB; alpha plays no
// part. A pixel at a stop is blended with its neighbours and the blur, so the tests ask for the
// nearest stop, not for an equal colour. On a tie the earlier stop wins.
int nearestSweepColour(QColor colour) {
    int best = -1;
    double bestDistance = 0;
    for (int i = 0; i < int(std::size(kSweep)); ++i) {
        const QColor stop = QColor::fromRgba(kSweep[i].rgb);
        const double distance =
            std::hypot(colour.red() - stop.red(), colour.green() - stop.green(), colour.blue() - stop.blue());
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// A point 100 from the centre, `turns` of a full turn clockwise from 3 o'clock: outside the child and
// well inside the glow's box, where the blur does not reach the box's edge.
QPoint onCircle(double turns) {
    // Image y grows downwards, so a growing angle runs clockwise on screen: 0 gives (300, 150) and
    // 0.25 gives (200, 250), at 6 o'clock. The topmost and lowest points of the circle stay 50 px
    // away from the box's edges.
    const double angle = 2 * M_PI * turns;
    return QPoint(qRound(kGlowSize.width() / 2.0 + 100 * std::cos(angle)),
                  qRound(kGlowSize.height() / 2.0 + 100 * std::sin(angle)));
}

struct TurnCase {
    const char* name;
    int timeMs;
    // Expected fraction of a turn, timeMs / 4000 without whole turns: 2650 ms gives 0.6625.
    double turned;
};

class GlowColours : public ::testing::TestWithParam<TurnCase> {};

TEST_P(GlowColours, SweepClockwiseFromThreeOClockTurnedByTheAnimation) {
    GlowFixture fixture(1.0);
    fixture.turnTo(GetParam().timeMs);
    // Fatal, because the sample points below are derived from this angle; with another progress
    // each colour check would fail without telling why.
    ASSERT_NEAR(fixture.glow->progress(), GetParam().turned, 1e-6);
    const QImage image = rendered(fixture.glow);
    TestScreenshots::save(fixture.glow, QStringLiteral("apple_intelligence_glow_%1").arg(GetParam().name));
    for (const SweepColour& stop : kSweep) {
        // Turning the sweep moves its stops along by the same fraction. After a quarter turn the
        // first stop, at 0.0, is looked for at 0.25, which is the point (200, 250).
        const QPoint at = onCircle(stop.at + GetParam().turned);
        const QColor seen = image.pixelColor(at);
        EXPECT_EQ(seen.alpha(), 255) << "at " << at.x() << "," << at.y();
        // `stop` is a reference into kSweep, so the pointer difference is its index; a loop
        // variable taken by value would break this.
        EXPECT_EQ(nearestSweepColour(seen), &stop - kSweep) << "stop " << stop.at << " at " << at.x() << ","
                                                            << at.y() << " shows " << qPrintable(seen.name());
    }
    EXPECT_EQ(image.pixelColor(kGlowSize.width() / 2, kGlowSize.height() / 2), QColor(Qt::black))
        << "the child is drawn over the glow";
}

// The times are multiples of the 50 ms frame, since progress moves on at frames and would
// otherwise lag behind timeMs / 4000.
INSTANTIATE_TEST_SUITE_P(Turns, GlowColours,
                         ::testing::Values(TurnCase{"at_rest", 0, 0.0}, TurnCase{"quarter_turn", 1000, 0.25},
                                           TurnCase{"two_thirds_turn", 2650, 0.6625}),
                         [](const ::testing::TestParamInfo<TurnCase>& info) {
                             return std::string(info.param.name);
                         });

struct OpacityCase {
    const char* name;
    double opacity;
    // 255 · (1 − (1 − o)²): opacity 0.3 gives 255 · 0.51 ≈ 130 and 0.8 gives 255 · 0.96 ≈ 245. A
    // single layer at 0.3 would give about 77, far outside the tolerance of 4.
    int alpha;  // where both layers cover the point
};

class GlowOpacity : public ::testing::TestWithParam<OpacityCase> {};

TEST_P(GlowOpacity, EachLayerIsDrawnAtTheGlowOpacity) {
    GlowFixture fixture(GetParam().opacity);
    const QImage image = rendered(fixture.glow);
    // The rotated box and the blurred box each cover the point at the opacity: 1 - (1 - o)².
    EXPECT_NEAR(image.pixelColor(onCircle(0)).alpha(), GetParam().alpha, 4);
    // One sample could miss a faint remainder elsewhere, so at opacity 0 the whole image is
    // scanned. The child's rectangle is left out because its black is opaque at any glow opacity.
    if (GetParam().opacity == 0) {
        const QRect childArea = fixture.child->geometry();
        int glowing = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (!childArea.contains(x, y) && qAlpha(image.pixel(x, y)) != 0) {
                    ++glowing;
                }
            }
        }
        EXPECT_EQ(glowing, 0) << "no glow at all at opacity 0";
    }
}

INSTANTIATE_TEST_SUITE_P(Opacities, GlowOpacity,
                         ::testing::Values(OpacityCase{"hidden", 0.0, 0}, OpacityCase{"dim", 0.3, 130},
                                           OpacityCase{"selected_card", 0.8, 245},
                                           OpacityCase{"full", 1.0, 255}),
                         [](const ::testing::TestParamInfo<OpacityCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(AppleIntelligenceGlowTest, KeepsToItsRoundedCornersWhileItTurns) {
    GlowFixture fixture(1.0, 11);
    for (const int timeMs : {0, 500, 1000}) {
        fixture.turnTo(timeMs);
        const QImage image = rendered(fixture.glow);
        const int right = kGlowSize.width() - 1;
        const int bottom = kGlowSize.height() - 1;
        // With a corner radius of 40, the point (2, 2) lies about 54 px from the arc's centre at
        // (40, 40), so some 14 px outside the curve. Neither the turned sweep nor the blur may
        // leave anything there.
        for (const QPoint corner :
             {QPoint(2, 2), QPoint(right - 2, 2), QPoint(2, bottom - 2), QPoint(right - 2, bottom - 2)}) {
            EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << "at " << timeMs << " ms, " << corner.x() << ","
                                                      << corner.y() << " lies outside the rounded box";
        }
    }
}

TEST(AppleIntelligenceGlowTest, ADeselectedCardLeavesOnlyTheChild) {
    GlowFixture fixture(0.8, 11);
    // Starts from a visible glow and switches it off afterwards, which tests the setter's effect
    // on a glow that is already on show, unlike the opacity cases that start at 0.
    fixture.glow->setGlowOpacity(0);
    const QImage image = rendered(fixture.glow);
    EXPECT_EQ(qAlpha(image.pixel(onCircle(0.5))), 0);
    EXPECT_EQ(qAlpha(image.pixel(5, kGlowSize.height() / 2)), 0);
    EXPECT_EQ(image.pixelColor(fixture.child->geometry().center()), QColor(Qt::black));
}

TEST(AppleIntelligenceGlowTest, TurnsOnceEveryFourSecondsForEverAndPausesWhileHidden) {
    GlowFixture fixture(1.0);
    EXPECT_TRUE(fixture.glow->isTurning());

    struct Moment {
        int ms;
        double progress;
    };
    // Progress wraps at each full turn: 41000 ms is ten turns and 1000 ms, so 0.25, and 400050 ms
    // is a hundred turns and one frame, so 50 / 4000 = 0.0125.
    for (const Moment moment : {Moment{0, 0.0}, Moment{1000, 0.25}, Moment{3950, 0.9875}, Moment{4000, 0.0},
                                Moment{5000, 0.25}, Moment{41000, 0.25}, Moment{400050, 0.0125}}) {
        fixture.turnTo(moment.ms);
        EXPECT_NEAR(fixture.glow->progress(), moment.progress, 1e-6) << moment.ms << " ms";
    }
    EXPECT_TRUE(fixture.glow->isTurning()) << "the turn never ends";

    // 401000 ms is a hundred turns and a quarter. The two seconds spent hidden must not count:
    // progress still reads 0.25 at 403000, and 500 ms after the glow is shown again it is 0.25 +
    // 0.125 = 0.375.
    fixture.turnTo(401000);
    fixture.harness.root->hide();
    EXPECT_FALSE(fixture.glow->isTurning());
    EXPECT_EQ(fixture.clock.pendingCalls(), 0u) << "a hidden glow wakes nothing";
    fixture.turnTo(403000);
    EXPECT_NEAR(fixture.glow->progress(), 0.25, 1e-6);
    fixture.harness.root->show();
    EXPECT_TRUE(fixture.glow->isTurning());
    fixture.turnTo(403500);
    EXPECT_NEAR(fixture.glow->progress(), 0.375, 1e-6) << "it goes on from where it paused";
}

// Between two frames of the grid nothing is due: the glow wakes the app twenty times a second, not at the
// sixty of Qt's animation timer.
TEST(AppleIntelligenceGlowTest, TurnsOnlyOnTheGridsFrames) {
    GlowFixture fixture(1.0);
    // Starts off the grid on purpose, 10 ms after a frame, so that a timer counting 50 ms from now
    // would fire at 1060 and not at 1050.
    fixture.turnTo(1010);
    EXPECT_EQ(fixture.clock.pendingCalls(), 1u);
    QList<int> turnedAt;
    double last = fixture.glow->progress();
    // Steps by single milliseconds so that a change of progress is recorded at the exact time it
    // happens; larger steps would hide a wake-up between two frames.
    for (int ms = 1011; ms <= 1500; ++ms) {
        fixture.turnTo(ms);
        if (fixture.glow->progress() != last) {
            last = fixture.glow->progress();
            turnedAt.append(ms);
        }
    }
    QList<int> frames;
    for (int ms = 1050; ms <= 1500; ms += int(FrameGrid::kFrame.count())) {
        frames.append(ms);
    }
    EXPECT_EQ(turnedAt, frames);
}

// Counts the passes in which a window paints what changed, and the paint events each widget gets.
class PaintPasses : public QObject {
public:
    explicit PaintPasses(QWidget& window) { window.installEventFilter(this); }

    void watch(QWidget* widget) { widget->installEventFilter(this); }

    int passes = 0;
    QHash<QObject*, int> paints;

protected:
    // Qt sends UpdateRequest to a window when its changed regions are due for painting, so one
    // such event stands for one pass, however many widgets it repaints. Returning false lets the
    // events go on to their widgets.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest) {
            ++passes;
        } else if (event->type() == QEvent::Paint) {
            ++paints[watched];
        }
        return false;
    }
};

// The Imagine state shows the glow and the featured strip's spinner at once, for as long as it is open:
// each turning on a clock of its own, the window would paint once for each of their frames.
TEST(AppleIntelligenceGlowTest, TurnsOnTheSameFramesAsASpinnerBesideIt) {
    // Paint passes are driven by the real event loop, so this test needs the system clock, and the
    // fixture's turnTo is of no use in it.
    GlowFixture fixture(1.0, 14, QSizePolicy::Fixed, kChildSize, &Clock::system());
    auto* spinner = fixture.harness.add(new ZunoLoading());
    spinner->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fixture.harness.root.get()));
    // Lets the paints caused by showing the window die down before the counting starts.
    QTest::qWait(200);
    PaintPasses passes(*fixture.harness.root);
    passes.watch(fixture.glow);
    passes.watch(spinner);
    QElapsedTimer span;
    span.start();
    QTest::qWait(1000);
    // Derived from the measured time, as qWait may run longer than asked. For 1000 ms there are 20
    // frames, so 10 to 22 passes are accepted; two widgets painting at separate moments would come
    // to about 40.
    const int frames = int(span.elapsed() / FrameGrid::kFrame.count());
    EXPECT_GE(passes.paints.value(fixture.glow), frames / 2) << "the glow turns";
    EXPECT_GE(passes.paints.value(spinner), frames / 2) << "the spinner turns";
    EXPECT_LE(passes.paints.value(spinner), frames + 2);
    EXPECT_GE(passes.passes, frames / 2);
    EXPECT_LE(passes.passes, frames + 2) << "one pass of the window paints both";
}

struct PlacementCase {
    const char* name;
    QSizePolicy::Policy policy;
    bool fills;
};

class GlowPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(GlowPlacement, TheChildSetsTheSizeAndStaysCentredWhileTheGlowTurns) {
    GlowFixture fixture(1.0, 14, GetParam().policy);
    EXPECT_EQ(fixture.glow->sizeHint(), kChildSize) << "the glow asks for its child's size";
    const QRect centred(
        QPoint((kGlowSize.width() - kChildSize.width()) / 2, (kGlowSize.height() - kChildSize.height()) / 2),
        kChildSize);
    // An expanding child is given the whole 400 × 300 box. With the other two policies it keeps
    // its hint and sits at (150, 120).
    const QRect expected = GetParam().fills ? QRect(QPoint(), kGlowSize) : centred;
    EXPECT_EQ(fixture.child->geometry(), expected);
    for (int ms : {700, 1900, 3300}) {
        fixture.turnTo(ms);
        QCoreApplication::processEvents();
        EXPECT_EQ(fixture.child->geometry(), expected) << ms << " ms";
    }
}

INSTANTIATE_TEST_SUITE_P(Policies, GlowPlacement,
                         ::testing::Values(PlacementCase{"fixed", QSizePolicy::Fixed, false},
                                           PlacementCase{"preferred", QSizePolicy::Preferred, false},
                                           PlacementCase{"expanding", QSizePolicy::Expanding, true}),
                         [](const ::testing::TestParamInfo<PlacementCase>& info) {
                             return std::string(info.param.name);
                         });

class GaussianBlur : public ::testing::TestWithParam<double> {};

// Blurring a half-plane gives the Gaussian's cumulative curve across the edge: at d pixels past the edge
// the alpha is 255·Φ(−d/σ), which pins the blur's standard deviation to σ.
TEST_P(GaussianBlur, AnEdgeSpreadsWithTheGivenStandardDeviation) {
    const double sigma = GetParam();
    const int edge = 100;
    const int reach = qCeil(3 * sigma);
    // The height keeps the middle row further than `reach` from the top and bottom, so the image's
    // borders do not disturb it: for σ = 11, reach is 33, the height 69, and row 34 has 34 rows on
    // either side.
    QImage halfPlane(200, 2 * reach + 3, QImage::Format_ARGB32_Premultiplied);
    halfPlane.fill(Qt::transparent);
    for (int y = 0; y < halfPlane.height(); ++y) {
        for (int x = 0; x < edge; ++x) {
            halfPlane.setPixel(x, y, 0xFFFFFFFF);
        }
    }
    const QImage blurred = AppleIntelligenceGlow::gaussianBlurred(halfPlane, sigma);
    ASSERT_EQ(blurred.size(), halfPlane.size());
    const int row = halfPlane.height() / 2;
    for (int x = edge - reach; x <= edge + reach; ++x) {
        // Measured from the pixel's centre, so the edge falls between x = 99 (−0.5) and x = 100
        // (+0.5). For σ = 3 the alpha expected at x = 100 is 255 · Φ(−0.167) ≈ 111.
        const double past = x + 0.5 - edge;
        const double expected = 255 * 0.5 * std::erfc(past / (sigma * M_SQRT2));
        const QRgb pixel = blurred.pixel(x, row);
        EXPECT_NEAR(qAlpha(pixel), expected, 2.0) << "x " << x;
        // pixel() returns the stored premultiplied value, and there white at alpha a has a in its
        // colour channels too.
        EXPECT_EQ(qRed(pixel), qAlpha(pixel)) << "white stays white";
    }
}

INSTANTIATE_TEST_SUITE_P(Sigmas, GaussianBlur, ::testing::Values(1.5, 3.0, 11.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             // GoogleTest accepts just letters, digits and underscores in these
                             // names, so 1.5 becomes "sigma_15".
                             return "sigma_" + std::to_string(qRound(info.param * 10));
                         });

}  // namespace
