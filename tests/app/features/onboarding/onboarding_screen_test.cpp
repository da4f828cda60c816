/*
 * Drives the onboarding screen and its logo tile and sketch widgets through simulated clicks and
 * pointer events, with time coming from a fake clock, so that animations can be checked at chosen
 * moments. The shared fixture builds the widget tree, and its helpers click or move time and then
 * let pending Qt events run before the test reads any state. Expected values follow from the time
 * elapsed since a click, so the order and size of the clock steps matter. The asset tests at the
 * end build the sketch section alone, with files that cannot play.
 */
#include "features/onboarding/page/onboarding_screen.h"

#include "features/onboarding/page/onboarding_logo_tile.h"
#include "features/onboarding/page/sketch_illustration_section.h"
#include "l10n/localization_scope.h"
#include "shared/widgets/zuno_button.h"
#include "start/theme/theme_scope.h"
#include "start/theme/zuno_theme.h"

#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/screenshot.h"
#include "support/settle_events.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Counts the paint events of a widget and everything in it.
class PaintCounter : public QObject {
public:
    // Only the descendants that exist now are watched, so build the counter after the widget tree
    // is complete. A widget added later would repaint without being counted.
    explicit PaintCounter(QWidget* root) {
        root->installEventFilter(this);
        for (QWidget* child : root->findChildren<QWidget*>()) {
            child->installEventFilter(this);
        }
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Paint ? 1 : 0;
        // False lets the event go on to its widget, so counting does not suppress the painting it
        // measures.
        return false;
    }
};

// The screen at a phone's size in the app's dark-themed window with English texts, on a fake clock.
class Onboarding : public ::testing::Test {
protected:
    // The scopes, the layout and the screen are children of m_root, which deletes them. The window
    // gets its size before it is shown, and the events are settled so that a test starts from a
    // finished layout.
    void SetUp() override {
        m_root = std::make_unique<QWidget>();
        // The app is dark; the screen is light whatever the theme.
        new ThemeScope(m_root.get(), ZunoTheme::darkThemeData());
        new LocalizationScope(m_root.get());
        auto* layout = new QVBoxLayout(m_root.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_screen = new OnboardingScreen(m_clock, m_root.get());
        layout->addWidget(m_screen);
        m_root->resize(420, 860);
        m_root->show();
        settleEvents();
    }

    // The clock moves in one jump and the queued events run afterwards. A test that must see a
    // state between two moments has to split the step, as 140ms + 20ms does around the middle of a
    // slide.
    void advance(std::chrono::milliseconds delta) {
        m_clock.advance(delta);
        settleEvents();
    }

    // The click is handled at the current fake time, so a slide it starts is still at its
    // beginning when this returns. Call advance() to move it.
    void press(const char* button) {
        QTest::mouseClick(m_screen->findChild<ZunoButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        settleEvents();
    }
    void back() {
        QTest::mouseClick(m_screen->findChild<QWidget*>(QStringLiteral("onboardingBackButton")),
                          Qt::LeftButton);
        settleEvents();
    }

    void snap(const QString& name) {
        TestScreenshots::save(m_root.get(), QStringLiteral("onboarding_") + name);
    }

    // The screen's colour at the top centre, where the last page's header glows.
    QColor topCentre() const { return m_screen->grab().toImage().pixelColor(m_screen->width() / 2, 4); }

    OnboardingLogoTile* tile() const { return m_screen->findChild<OnboardingLogoTile*>(); }
    SketchIllustrationSection* sketch() const { return m_screen->findChild<SketchIllustrationSection*>(); }

    LogCapture m_log;
    // Members are destroyed in reverse order, so the widget tree under m_root goes before the
    // clock that the screen was built with. Keep the clock declared above the root.
    FakeClock m_clock;
    std::unique_ptr<QWidget> m_root;
    // Owned by m_root through Qt's parent link, so it is not deleted here.
    OnboardingScreen* m_screen = nullptr;
};

TEST_F(Onboarding, TheWelcomePageShowsItsPicturesAtTheirSizes) {
    const auto* header = m_screen->findChild<QLabel*>(QStringLiteral("onboardingHeaderPicture"));
    const auto* trusted = m_screen->findChild<QLabel*>(QStringLiteral("onboardingTrustedPicture"));
    ASSERT_FALSE(header->pixmap().isNull());
    ASSERT_FALSE(trusted->pixmap().isNull());
    // Device independent sizes keep these numbers the same on a screen with a higher pixel ratio,
    // where the pixmap itself holds more pixels.
    EXPECT_EQ(header->pixmap().deviceIndependentSize().height(), 50);
    EXPECT_EQ(trusted->pixmap().deviceIndependentSize().width(), 300);
    EXPECT_EQ(tile()->tileRect().size(), QSizeF(140, 140));
    for (const char* name : {"onboarding_bg.png", "bg_header.png", "logo.png"}) {
        EXPECT_FALSE(QPixmap(QStringLiteral(":/assets/png/") + QLatin1String(name)).isNull()) << name;
    }
    EXPECT_TRUE(header->isVisible());
    EXPECT_TRUE(trusted->isVisible());

    advance(600ms);
    EXPECT_TRUE(m_screen->isAnimating()) << "the headline is being typed";
    snap(QStringLiteral("welcome_typing"));
    // One step per character is added to the 600ms already spent, so the headline is complete with
    // time to spare whatever its length.
    advance(OnboardingScreen::kTypewriterStep * OnboardingScreen::headlineText().size());
    EXPECT_EQ(m_screen->typedHeadline(), OnboardingScreen::headlineText());
    snap(QStringLiteral("welcome"));
}

TEST_F(Onboarding, PagesSlideOver300msAndTheFooterFollowsTheNearestPage) {
    press("onboardingMainButton");
    // 140ms of 300ms is 0.47 of the time. The slide starts slowly, so the position is a little
    // behind that but still under one half, and the footer stays with page 0.
    advance(140ms);
    EXPECT_GT(m_screen->pagePosition(), 0.3);
    EXPECT_LT(m_screen->pagePosition(), 0.5);
    EXPECT_EQ(m_screen->currentPage(), 0);
    snap(QStringLiteral("welcome_to_features"));
    // Now at 160ms, past the middle at 150ms. The last 140ms below bring the slide to exactly
    // 300ms, where the position must be 1 and not just near it.
    advance(20ms);
    EXPECT_EQ(m_screen->currentPage(), 1) << "past half way the footer shows the next page";
    EXPECT_TRUE(m_screen->findChild<QWidget*>(QStringLiteral("onboardingBackButton"))->isVisible());
    advance(140ms);
    EXPECT_EQ(m_screen->pagePosition(), 1);

    QWidget* pages = m_screen->findChild<QWidget*>(QStringLiteral("onboardingPages"));
    EXPECT_EQ(pages->width(), m_screen->width()) << "pages slide across the whole screen";

    // Dragging across the pages moves nothing.
    QTest::mousePress(pages, Qt::LeftButton, {}, QPoint(300, 200));
    // A drag of 260 pixels to the left would lead on to the next page if the pages could be
    // swiped. The 300ms that follow give such a slide time to show itself in the position.
    QTest::mouseMove(pages, QPoint(40, 200));
    QTest::mouseRelease(pages, Qt::LeftButton, {}, QPoint(40, 200));
    advance(300ms);
    EXPECT_EQ(m_screen->pagePosition(), 1);

    back();
    advance(150ms);
    EXPECT_NEAR(m_screen->pagePosition(), 0.5, 0.05) << "eased in and out, half the time is half the way";
    advance(150ms);
    EXPECT_EQ(m_screen->pagePosition(), 0);
    EXPECT_EQ(m_screen->currentPage(), 0);
    EXPECT_FALSE(m_screen->findChild<QWidget*>(QStringLiteral("onboardingBackButton"))->isVisible());
}

TEST_F(Onboarding, TheLastPagesHeaderFadesInOver500msAndOutWhenGoingBack) {
    // Time for the welcome page's motion to end, so that the plain colour is sampled from a still
    // screen and can be compared again at the end.
    advance(5s);
    const QColor plain = topCentre();
    press("onboardingMainButton");
    advance(300ms);
    press("onboardingMainButton");
    // 144ms is just before the middle of the second slide, and the next 16ms make it 160ms, just
    // past it. The page number changes in that short step, which pins the start of the header's
    // fade closely enough to expect half opacity 250ms later.
    advance(144ms);
    snap(QStringLiteral("features_to_start"));
    advance(16ms);
    ASSERT_EQ(m_screen->currentPage(), 2) << "the header fades in from here";
    EXPECT_EQ(m_screen->findChild<ZunoButton*>(QStringLiteral("onboardingMainButton"))->options().text,
              QStringLiteral("continue"));
    EXPECT_FALSE(m_screen->findChild<QWidget*>(QStringLiteral("onboardingSkipButton"))->isVisible());
    advance(250ms);
    EXPECT_NEAR(m_screen->headerOpacity(), 0.5, 0.05);
    snap(QStringLiteral("start_header_fading_in"));
    advance(250ms);
    EXPECT_EQ(m_screen->headerOpacity(), 1);
    EXPECT_NE(topCentre(), plain) << "the header's glow covers the top";
    snap(QStringLiteral("start"));

    back();
    // The fade out also starts when the page number changes and not at the click, so the slide is
    // first taken past its middle at 150ms. At the half opacity check 410ms have gone by, and the
    // slide itself is already over.
    advance(160ms);
    ASSERT_EQ(m_screen->currentPage(), 1);
    advance(250ms);
    EXPECT_NEAR(m_screen->headerOpacity(), 0.5, 0.05);
    snap(QStringLiteral("features_header_fading_out"));
    advance(250ms);
    EXPECT_EQ(m_screen->headerOpacity(), 0);
    EXPECT_EQ(topCentre(), plain);
}

TEST_F(Onboarding, TheDrawingPlaysOnceWhenItsPageIsFirstShown) {
    advance(3s);
    // Being triggered and playing are separate: the trigger is already set while the welcome page
    // shows, but the progress stays at 0 until the drawing's page comes into view.
    EXPECT_TRUE(sketch()->isTriggered());
    EXPECT_EQ(sketch()->progress(), 0) << "not shown yet";
    press("onboardingMainButton");
    advance(300ms + 900ms);
    EXPECT_TRUE(sketch()->isPlaying());
    EXPECT_GT(sketch()->progress(), 0.2);
    EXPECT_LT(sketch()->progress(), 0.8);
    snap(QStringLiteral("features_drawing"));
    // With the 1200ms before it, this makes 3600ms since the click, by which the drawing must have
    // finished.
    advance(2400ms);
    EXPECT_EQ(sketch()->progress(), 1);
    EXPECT_FALSE(sketch()->isPlaying());
    const int height = m_screen->height();
    // The drawing takes between a quarter and two thirds of the screen's height, so for a screen
    // 860 high from 215 to 573.
    EXPECT_GE(sketch()->height(), height / 4);
    EXPECT_LE(sketch()->height(), height * 2 / 3);
    snap(QStringLiteral("features"));

    back();
    advance(300ms);
    press("onboardingMainButton");
    // Half way through the slide the drawing is in view again. A restart would show here as a
    // progress below 1.
    advance(150ms);
    EXPECT_EQ(sketch()->progress(), 1) << "a second showing keeps the finished drawing";
    EXPECT_FALSE(sketch()->isPlaying());
}

struct FeaturesFitCase {
    // Used both as the test's suffix and in the screenshot's file name, so it must be unique and
    // hold only letters, digits and underscores.
    const char* name;
    QSize window;
    bool shrinks;
};

class OnboardingFeaturesFit : public Onboarding, public ::testing::WithParamInterface<FeaturesFitCase> {};

// The features page's heading and text keep 28 and 18 where they fit and shrink, not below 20 and 14,
// where they would not, so both show whole below the drawing.
TEST_P(OnboardingFeaturesFit, TheHeadingAndTextShrinkToFitButNotBelowTheirLeast) {
    const FeaturesFitCase& row = GetParam();
    // The window takes its size before the features page is opened, so the fonts are checked for a
    // page first shown at that size.
    m_root->resize(row.window);
    press("onboardingMainButton");
    advance(300ms + 3s);
    const auto* heading = m_screen->findChild<QLabel*>(QStringLiteral("onboardingFeaturesHeading"));
    const auto* text = m_screen->findChild<QLabel*>(QStringLiteral("onboardingFeaturesText"));
    ASSERT_NE(heading, nullptr);
    ASSERT_NE(text, nullptr);
    const int headingSize = heading->font().pixelSize();
    const int textSize = text->font().pixelSize();
    if (row.shrinks) {
        // Only the heading has to be smaller in a short window. The text may keep its full size
        // there, and is held just to its lower bound below.
        EXPECT_LT(headingSize, OnboardingScreen::kFeaturesHeadingSize);
    } else {
        EXPECT_EQ(headingSize, OnboardingScreen::kFeaturesHeadingSize);
        EXPECT_EQ(textSize, OnboardingScreen::kFeaturesTextSize);
    }
    EXPECT_GE(headingSize, OnboardingScreen::kFeaturesHeadingLeast);
    EXPECT_GE(textSize, OnboardingScreen::kFeaturesTextLeast);
    for (const QLabel* label : {heading, text}) {
        // heightForWidth gives the height the wrapped text needs at the label's present width. A
        // label lower than that would cut off its last lines.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
            << label->objectName().toStdString() << " is cut";
    }
    EXPECT_GE(sketch()->height(), m_screen->height() / 4);
    snap(QStringLiteral("features_") + QLatin1String(row.name));
}

INSTANTIATE_TEST_SUITE_P(Windows, OnboardingFeaturesFit,
                         ::testing::Values(FeaturesFitCase{"phone", {420, 860}, false},
                                           FeaturesFitCase{"short", {360, 460}, true},
                                           FeaturesFitCase{"shorter", {340, 420}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Onboarding, TheTileTiltsTowardsThePointerAndSettlesBackWhenItLeaves) {
    OnboardingLogoTile* logo = tile();
    const QRectF face = logo->tileRect();
    // The point lies 8 pixels outside the tile's top right corner, so the tilt has to be clamped
    // on both axes. The global position is the same in both move events, which shows that the tilt
    // comes from the local one.
    QMouseEvent corner(QEvent::MouseMove, face.topRight() + QPointF(8, -8), logo->mapToGlobal(QPointF(0, 0)),
                       Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(logo, &corner);
    settleEvents();
    EXPECT_EQ(logo->tilt(), QPointF(-OnboardingLogoTile::kMaxTilt, -OnboardingLogoTile::kMaxTilt))
        << "beyond the corner the tilt stays at its largest";
    snap(QStringLiteral("welcome_tile_tilted"));

    // The face is 140 wide, so 35 to the right of its centre is half way to the edge and gives
    // half the largest tilt. A sideways offset turns the tile about the y axis, hence the value in
    // y and 0 in x.
    QMouseEvent nearCentre(QEvent::MouseMove, face.center() + QPointF(35, 0),
                           logo->mapToGlobal(QPointF(0, 0)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(logo, &nearCentre);
    EXPECT_EQ(logo->tilt(), QPointF(0, -OnboardingLogoTile::kMaxTilt / 2));

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(logo, &leave);
    advance(OnboardingLogoTile::kSettle / 2);
    EXPECT_TRUE(logo->isSettling());
    // The settling starts from half the largest tilt, so after half its time a quarter is left.
    EXPECT_NEAR(logo->tilt().y(), -OnboardingLogoTile::kMaxTilt / 4, 0.25);
    snap(QStringLiteral("welcome_tile_settling"));
    advance(OnboardingLogoTile::kSettle / 2);
    EXPECT_EQ(logo->tilt(), QPointF(0, 0));
    EXPECT_FALSE(logo->isSettling());
}

TEST_F(Onboarding, NothingRepaintsOnceEveryMotionHasEnded) {
    press("onboardingMainButton");
    advance(10s);
    ASSERT_FALSE(m_screen->isAnimating());
    // Installed only after the motions have ended, so their own paint events are not counted. From
    // here a single repaint in two seconds, of the window or of a widget in it, fails the test.
    PaintCounter paints(m_root.get());
    advance(2s);
    EXPECT_EQ(paints.count, 0);
}

struct AssetCase {
    const char* name;
    // Written to the asset's file; null leaves the file missing.
    const char* content;
};

class SketchAssets : public ::testing::TestWithParam<AssetCase> {};

TEST_P(SketchAssets, AnAssetWithoutTheStateMachineOrTriggerPlaysNothingAndRaisesNoError) {
    LogCapture log;
    FakeClock clock;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("sketch.riv"));
    // A null content skips the writing and leaves a path to no file. Otherwise the file closes at
    // the end of this block, so its bytes are on disk before the section is built.
    if (GetParam().content) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().content);
    }
    SketchIllustrationSection section(clock, path);
    section.resize(400, 300);
    section.show();
    settleEvents();
    // Long enough for a valid drawing to have started, so a progress of 0 afterwards means that
    // nothing was played.
    clock.advance(3s);
    settleEvents();
    EXPECT_FALSE(section.isTriggered());
    EXPECT_FALSE(section.isPlaying());
    EXPECT_EQ(section.progress(), 0);
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
}

// The members of a JSON object without the outer braces, so that each variant below can add its
// own state machines before closing it.
constexpr char kStrokes[] =
    R"("artboard": {"width": 400, "height": 300}, "strokes": [{"color": "#111111", "width": 4,)"
    R"( "points": [[0, 0], [100, 100]]}])";

const std::string kNoMachines = std::string("{") + kStrokes + "}";
// Has the right input in a machine of another name, while the next variant has the right machine
// with another input. Each lacks one thing, so a check that looks at only one of the names would
// be caught.
const std::string kOtherMachine =
    std::string("{") + kStrokes +
    R"(, "stateMachines": [{"name": "State Machine 2", "inputs": [{"name": "trigger"}]}]})";
const std::string kNoTrigger =
    std::string("{") + kStrokes +
    R"(, "stateMachines": [{"name": "State Machine 1", "inputs": [{"name": "go"}]}]})";

// The cases keep only the pointers from c_str(), so the strings must stay at namespace scope and
// must not be changed.
INSTANTIATE_TEST_SUITE_P(Missing, SketchAssets,
                         ::testing::Values(AssetCase{"no_file", nullptr}, AssetCase{"not_json", "\x89RIVE"},
                                           AssetCase{"no_state_machine", kNoMachines.c_str()},
                                           AssetCase{"another_state_machine", kOtherMachine.c_str()},
                                           AssetCase{"no_trigger_input", kNoTrigger.c_str()}),
                         [](const ::testing::TestParamInfo<AssetCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
