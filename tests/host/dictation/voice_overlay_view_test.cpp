/*
 * Drives the voice overlay with made-up input and checks what it reports back. Synthetic mouse
 * events go to the view, which turns a press and release into a stop, a screenshot rectangle or
 * nothing, told through callbacks on the view model. Text and levels travel the other way, from
 * the view model to the view's bubble and glow. The update calls on the view model are queued for
 * the main thread's event loop, so a test has to run that loop before it reads their effect. The
 * remaining tests cover choosing a display, moving a selection into screen coordinates, and
 * writing screenshots into a folder closed to other users.
 */
#include "host/dictation/voice_overlay_view.h"
#include "host/dictation/gradient_background_view.h"
#include "host/dictation/voice_overlay_view_model.h"
#include "host/dictation/voice_overlay_window.h"
#include "host/dictation/voice_screenshot_folder.h"

#include "support/screenshot.h"
#include "support/settle_events.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

// Delivers the event synchronously, so its effect on the view can be read on the next line without
// running the event loop.
void sendMouse(QWidget& view, QEvent::Type type, const QPointF& point) {
    // Qt reports the buttons still down after the event, so a release of the only pressed button
    // carries none.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, point, view.mapToGlobal(point), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
}

// One pointer path with the outcome it should have. A path needs at least two points, the press
// and the release; with exactly two there are no moves.
struct Gesture {
    const char* name;
    std::vector<QPointF> path;  // press, moves, release
    // When set, the path is relative: it is shifted so that its first point falls on the pill's
    // centre.
    bool onPill = false;
    int stops = 0;
    std::vector<QRectF> screenshots;
};

// The view is built on the view model, so the view model is declared first and outlives it. The
// two callbacks only record, which lets a case check that the wrong one stayed silent.
class OverlayGesture : public ::testing::TestWithParam<Gesture> {
protected:
    OverlayGesture() {
        view.resize(1920, 1080);
        view.show();
        viewModel.onStopListening = [this] { ++stops; };
        viewModel.onScreenshotTaken = [this](const QRectF& rect) { screenshots.push_back(rect); };
    }

    VoiceOverlayViewModel viewModel;
    VoiceOverlayView view{viewModel};
    int stops = 0;
    std::vector<QRectF> screenshots;
};

TEST_P(OverlayGesture, EndsAsTheReleasePointSays) {
    const Gesture& gesture = GetParam();
    std::vector<QPointF> path = gesture.path;
    if (gesture.onPill) {
        // The pill's place depends on the view's size, so it is asked for here instead of being
        // written into the case. A path starting at (0, 0) then starts at the centre, and its
        // later points keep their distances from it.
        const QPointF offset = view.pillRect().center() - path.front();
        for (QPointF& point : path) {
            point += offset;
        }
    }
    sendMouse(view, QEvent::MouseButtonPress, path.front());
    // Visits only the points between press and release. Writing i + 1 < size avoids subtracting
    // from an unsigned size.
    for (std::size_t i = 1; i + 1 < path.size(); ++i) {
        sendMouse(view, QEvent::MouseMove, path[i]);
        if (!gesture.onPill) {
            // The rectangle drawn during the drag follows the pointer.
            ASSERT_TRUE(view.selectionRect());
            // The press stays one corner while the pointer is the other, so the bottom right takes
            // the larger of each coordinate. With a press at (500, 300), a move to (900, 700)
            // gives (900, 700), and one to (100, 50) gives back (500, 300).
            EXPECT_EQ(view.selectionRect()->bottomRight(), QPointF(std::max(path.front().x(), path[i].x()),
                                                                   std::max(path.front().y(), path[i].y())));
        }
    }
    sendMouse(view, QEvent::MouseButtonRelease, path.back());
    EXPECT_EQ(stops, gesture.stops);
    EXPECT_EQ(screenshots, gesture.screenshots);
    // The drawn rectangle goes away on release whether the gesture was a click, a drag or a press
    // on the pill.
    EXPECT_FALSE(view.selectionRect());
}

// The distance from press to release decides, with 5 already a drag: (3, 4) away is exactly 5,
// while (3, 3) is about 4.24 and stays a click however far the pointer went in between. A drag up
// and left is normalised: from (300, 200) to (100, 50) gives origin (100, 50) and size 200 by 150.
// A press on the pill yields neither result, even when released far outside it.
INSTANTIATE_TEST_SUITE_P(
    , OverlayGesture,
    ::testing::Values(
        Gesture{"releasedAt4point9IsAClick", {{500, 300}, {502, 300}, {504.9, 300}}, false, 1, {}},
        Gesture{"releasedAt5IsADrag", {{500, 300}, {503, 304}}, false, 0, {QRectF(500, 300, 3, 4)}},
        Gesture{"aWanderBackWithin5IsAClick", {{500, 300}, {900, 700}, {100, 50}, {503, 303}}, false, 1, {}},
        Gesture{"upAndLeftGivesAPositiveRectangle",
                {{300, 200}, {200, 120}, {100, 50}},
                false,
                0,
                {QRectF(100, 50, 200, 150)}},
        Gesture{"theRectangleEndsAtTheRelease",
                {{300, 200}, {900, 900}, {350, 260}},
                false,
                0,
                {QRectF(300, 200, 50, 60)}},
        Gesture{"aPressOnThePillDoesNothing", {{0, 0}, {300, -300}, {400, -400}}, true, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// No callback is set here, so the release of a drag and that of a click both have nobody to tell.
// The view must still finish each gesture and clear its selection.
TEST(OverlayGestureWithoutCallbacks, DrawsAndClearsTheSelectionOnly) {
    VoiceOverlayViewModel viewModel;
    VoiceOverlayView view(viewModel);
    view.resize(1920, 1080);
    sendMouse(view, QEvent::MouseButtonPress, {10, 10});
    sendMouse(view, QEvent::MouseMove, {300, 200});
    // Width and height are the differences from the press: 300 - 10 and 200 - 10.
    EXPECT_EQ(view.selectionRect(), QRectF(10, 10, 290, 190));
    sendMouse(view, QEvent::MouseButtonRelease, {300, 200});
    EXPECT_FALSE(view.selectionRect());
    sendMouse(view, QEvent::MouseButtonPress, {10, 10});
    sendMouse(view, QEvent::MouseButtonRelease, {11, 10});
    EXPECT_FALSE(view.selectionRect());
}

struct GlowCase {
    const char* name;
    double level;
    qreal height;
};

class GlowHeight : public ::testing::TestWithParam<GlowCase> {};

TEST_P(GlowHeight, Is250PlusThirtyThreeALevel) {
    EXPECT_DOUBLE_EQ(VoiceOverlayView::glowHeight(GetParam().level), GetParam().height);
}

// The height grows linearly from 250 at silence: 250 + 33 * 10 = 580, and 250 + 33 * 0.5 = 266.5.
INSTANTIATE_TEST_SUITE_P(, GlowHeight,
                         ::testing::Values(GlowCase{"silent", 0, 250}, GlowCase{"loud", 10, 580},
                                           GlowCase{"half", 0.5, 266.5}),
                         [](const auto& info) { return std::string(info.param.name); });

// The level is the second one sent, after 0.8; moves tells whether the glow's target should follow
// it or stay where 0.8 put it.
struct StillCase {
    const char* name;
    float level;
    bool moves;
};

class OverlayGlowStill : public ::testing::TestWithParam<StillCase> {};

// From a quiet room's level, its noise leaves the glow where it is; silence and speech move it.
TEST_P(OverlayGlowStill, FollowsOnlyALevelThatMovesItByTenPixels) {
    VoiceOverlayViewModel viewModel;
    VoiceOverlayView view(viewModel);
    view.resize(1920, 1080);
    viewModel.updateAudioLevel(0.8f);
    // The level update is queued, so the target changes only once the events have run.
    settleEvents();
    // The start must hold before the second level means anything. It also shows that the first
    // level moved the target: from 250 to 276.4.
    ASSERT_DOUBLE_EQ(view.targetGlowHeight(), VoiceOverlayView::glowHeight(0.8f));
    viewModel.updateAudioLevel(GetParam().level);
    settleEvents();
    EXPECT_DOUBLE_EQ(view.targetGlowHeight(),
                     VoiceOverlayView::glowHeight(GetParam().moves ? GetParam().level : 0.8f));
}

INSTANTIATE_TEST_SUITE_P(, OverlayGlowStill,
                         ::testing::Values(StillCase{"noise_up", 1.1f, false},
                                           StillCase{"noise_down", 0.5f, false},
                                           StillCase{"silence", 0.0f, true}, StillCase{"speech", 1.2f, true},
                                           StillCase{"loud", 6.0f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OverlayGlow, FollowsTheLevelOverItsAnimation) {
    VoiceOverlayViewModel viewModel;
    VoiceOverlayView view(viewModel);
    view.resize(1920, 1080);
    EXPECT_DOUBLE_EQ(view.currentGlowHeight(), 250);
    viewModel.updateAudioLevel(10);
    settleEvents();
    // Right after the update the height is still on its way, which shows that it is animated and
    // does not jump.
    EXPECT_LT(view.currentGlowHeight(), 580);
    // The exact comparison relies on the animation finishing on its target value. The wait runs
    // the event loop, without which the animation would not advance.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.currentGlowHeight() == 580; }, 2000));
}

// The glow fades in from nothing at its top, without a step where it begins.
TEST(OverlayGlow, StartsFromNothingAtItsTop) {
    // Rendered straight to an image, with no view or window. Column 960 is the middle of the 1920
    // wide glow.
    const QImage glow = GradientBackgroundView::renderGlow(GradientBackgroundView::colors()[3], 1920,
                                                           GradientBackgroundView::kImageHeight);
    EXPECT_LE(qAlpha(glow.pixel(960, 0)), 1);
    int largestStep = 0;
    // Only the upper half is walked, row against the row above, since the question is how the glow
    // begins. Alpha runs from 0 to 255, so a step of 2 is under one percent.
    for (int y = 1; y < glow.height() / 2; ++y) {
        largestStep =
            std::max(largestStep, std::abs(qAlpha(glow.pixel(960, y)) - qAlpha(glow.pixel(960, y - 1))));
    }
    EXPECT_LE(largestStep, 2);
}

TEST(OverlayGlow, PicksItsColourAmongTheSixOnEachShow) {
    VoiceOverlayViewModel viewModel;
    VoiceOverlayView view(viewModel);
    view.resize(400, 300);
    std::set<QRgb> seen;
    for (int show = 0; show < 60; ++show) {
        view.show();
        const QColor colour = view.glow().currentColor();
        EXPECT_NE(std::find(GradientBackgroundView::colors().begin(), GradientBackgroundView::colors().end(),
                            colour),
                  GradientBackgroundView::colors().end());
        seen.insert(colour.rgb());
        // Showing a widget that is already visible sends no new show event, so each round has to
        // hide it before the next.
        view.hide();
    }
    // Asks only that the colour varies. Requiring all the colours would make the test depend on
    // luck; with an even pick, sixty equal ones in a row are practically impossible.
    EXPECT_GT(seen.size(), 1u);
}

TEST(OverlayBubble, AppearsWithTheFirstTextAndKeepsItsMargins) {
    VoiceOverlayViewModel viewModel;
    VoiceOverlayView view(viewModel);
    view.resize(1920, 1080);
    EXPECT_TRUE(view.bubbleRect().isEmpty());
    // The run of 400 letters has no place to break and is meant to be wider than a line, while the
    // repeated words fill further lines. The setter acts at once, unlike the queued update, so the
    // bubble can be measured on the next line.
    viewModel.setTranscribedText(QString(400, u'w') + QStringLiteral(" and many more words ").repeated(20));
    const QRectF bubble = view.bubbleRect();
    EXPECT_GE(bubble.left(), 40);
    EXPECT_LE(bubble.right(), 1920 - 40);
    // The layout is stacked from the bottom: the pill ends 50 above the view's edge and the bubble
    // ends 20 above the pill. The small tolerance absorbs floating-point rounding.
    EXPECT_NEAR(bubble.bottom(), view.pillRect().top() - 20, 0.01);
    EXPECT_NEAR(view.pillRect().bottom(), 1080 - 50, 0.01);
    // The needed height reaches above the bubble's top, so a window of that height does not cut
    // the bubble off.
    EXPECT_GT(view.neededHeight(), 1080 - bubble.top());
    settleEvents();
    // Gives the bubble time to fade in before the picture is saved.
    QTest::qWait(250);
    TestScreenshots::save(&view, QStringLiteral("voice_overlay_view_long_text"));
}

TEST(OverlayPill, HoldsItsTextsInsideTheCapsule) {
    VoiceOverlayViewModel viewModel;
    VoiceOverlayView view(viewModel);
    view.resize(1920, 1080);
    const QRectF pill = view.pillRect();
    for (const QRectF& part : {view.leadingTextRect(), view.keyCapRect(), view.trailingTextRect()}) {
        EXPECT_TRUE(pill.contains(part)) << part.x() << ',' << part.y() << ' ' << part.width();
    }
    // Strictly less, so the key cap keeps a gap to the text on either side.
    EXPECT_LT(view.leadingTextRect().right(), view.keyCapRect().left());
    EXPECT_LT(view.keyCapRect().right(), view.trailingTextRect().left());
}

TEST(OverlayViewModel, UpdatesFromAWorkerArriveOnTheMainThreadInOrder) {
    VoiceOverlayViewModel viewModel;
    std::vector<QString> texts;
    std::vector<double> levels;
    std::vector<bool> onMain;
    std::vector<char> order;
    // A lambda connected without a context object runs in the thread that emits the signal, so the
    // thread recorded inside it is the one on which the change was made.
    QObject::connect(&viewModel, &VoiceOverlayViewModel::transcribedTextChanged, [&] {
        texts.push_back(viewModel.transcribedText());
        onMain.push_back(QThread::currentThread() == qApp->thread());
        order.push_back('t');
    });
    QObject::connect(&viewModel, &VoiceOverlayViewModel::audioLevelChanged, [&] {
        levels.push_back(viewModel.audioLevel());
        onMain.push_back(QThread::currentThread() == qApp->thread());
        order.push_back('l');
    });
    QThread* worker = QThread::create([&] {
        for (int i = 0; i < 50; ++i) {
            viewModel.updateTranscribedText(QString::number(i));
            viewModel.updateAudioLevel(float(i));
        }
    });
    worker->start();
    // Blocks without running the main thread's event loop, so all hundred updates are still
    // pending afterwards.
    worker->wait();
    delete worker;
    // Nothing is written on the calling thread: the changes wait for the main thread's loop.
    EXPECT_TRUE(texts.empty());
    settleEvents();
    // Checked with an assert because the loop below indexes by it. Fifty texts also mean that no
    // update was merged into a later one.
    ASSERT_EQ(texts.size(), 50u);
    // Text and level alternate as they were sent: for i = 3 the text is entry 6 of the order and
    // the level entry 7.
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(texts[std::size_t(i)], QString::number(i));
        EXPECT_EQ(levels[std::size_t(i)], double(i));
        EXPECT_EQ(order[std::size_t(2 * i)], 't');
        EXPECT_EQ(order[std::size_t(2 * i + 1)], 'l');
    }
    EXPECT_EQ(std::count(onMain.begin(), onMain.end(), false), 0);
}

TEST(OverlayViewModel, QueuesAnUpdateEvenOnTheMainThread) {
    VoiceOverlayViewModel viewModel;
    viewModel.updateTranscribedText(QStringLiteral("later"));
    EXPECT_TRUE(viewModel.transcribedText().isEmpty());
    settleEvents();
    EXPECT_EQ(viewModel.transcribedText(), QStringLiteral("later"));
}

}  // namespace

namespace {

// Returns the permission bits alone, without the file type. A path that cannot be read gives 0,
// which matches none of the modes expected below, so a missing file fails the check.
mode_t fileMode(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 0777 : 0;
}

struct ScreenCase {
    const char* name;
    QPoint pointer;
    // Index into the list of frames, or empty when no frame holds the pointer.
    std::optional<qsizetype> screen;
};

class OverlayScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(OverlayScreen, IsTheFirstHoldingThePointer) {
    // Two displays side by side, and a third that mirrors the first one's top-left corner.
    const QList<QRect> frames{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024), QRect(0, 0, 800, 600)};
    EXPECT_EQ(VoiceOverlayWindow::screenIndexFor(frames, GetParam().pointer), GetParam().screen);
}

// A 1920 by 1080 frame at the origin ends at pixel (1919, 1079), which still belongs to it. The
// second frame is only 1024 high, so y = 1050 lies below it. The point (10, 10) is in frames 0 and
// 2, and the lower index wins.
INSTANTIATE_TEST_SUITE_P(, OverlayScreen,
                         ::testing::Values(ScreenCase{"onTheSecond", {2000, 100}, 1},
                                           ScreenCase{"onTheFirstsLastPixel", {1919, 1079}, 0},
                                           ScreenCase{"onTwoTheFirstWins", {10, 10}, 0},
                                           ScreenCase{"belowTheSecondOnNone", {2000, 1050}, std::nullopt},
                                           ScreenCase{"onNone", {-5, 400}, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

struct AreaCase {
    const char* name;
    QRectF selection;
    QPoint origin;
    QRect area;
};

class OverlayScreenArea : public ::testing::TestWithParam<AreaCase> {};

// Only the position moves and the size stays: x 100 on a display starting at 1920 becomes 2020,
// and y 20 in a strip starting at 830 becomes 850.
TEST_P(OverlayScreenArea, IsTheSelectionMovedByTheViewsOrigin) {
    EXPECT_EQ(VoiceOverlayWindow::toScreenArea(GetParam().selection, GetParam().origin), GetParam().area);
}

INSTANTIATE_TEST_SUITE_P(
    , OverlayScreenArea,
    ::testing::Values(AreaCase{"primary", {100, 50, 200, 150}, {0, 0}, {100, 50, 200, 150}},
                      AreaCase{
                          "displayRightOfThePrimary", {100, 50, 200, 150}, {1920, 0}, {2020, 50, 200, 150}},
                      AreaCase{"stripAlongTheBottom", {400, 20, 300, 100}, {0, 830}, {400, 850, 300, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

// The fraction has as many digits as the number needs, six in one case and one in the other. A
// fixed precision would pad the second with zeros.
TEST(VoiceScreenshotName, IsTheShortestFormOfTheSeconds) {
    EXPECT_EQ(VoiceScreenshotFolder::fileName(1734152643.839474),
              QStringLiteral("screenshot_1734152643.839474.png"));
    EXPECT_EQ(VoiceScreenshotFolder::fileName(1734152643.5), QStringLiteral("screenshot_1734152643.5.png"));
}

TEST(VoiceScreenshotFolderPath, IsPrivateUnderTheRuntimeFolderElseTheTemporaryOne) {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", "/run/user/1234");
    EXPECT_EQ(VoiceScreenshotFolder::defaultPath(),
              QStringLiteral("/run/user/1234/quillox/voice-screenshots"));
    qunsetenv("XDG_RUNTIME_DIR");
    // The temporary folder is asked from Qt because it follows the environment, and only the start
    // of the name is compared.
    EXPECT_TRUE(
        VoiceScreenshotFolder::defaultPath().startsWith(QDir::tempPath() + QStringLiteral("/quillox-")));
    qputenv("XDG_RUNTIME_DIR", runtime);
}

TEST(VoiceScreenshotFolderWrite, MakesTheFolderAndFileForThisUserOnly) {
    QTemporaryDir runtime;
    const VoiceScreenshotFolder folder(runtime.path() + QStringLiteral("/quillox/voice-screenshots"));
    QString error;
    const QString path = folder.write("first", 1.5, &error);
    ASSERT_EQ(path, folder.path() + QStringLiteral("/screenshot_1.5.png")) << error.toStdString();
    // Opens the file to other users on purpose, so that finding 0600 at the end proves the second
    // write did not keep the old mode.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    // The same name again replaces the file, and its mode with it.
    EXPECT_EQ(folder.write("second", 1.5, &error), path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("second"));
    EXPECT_EQ(fileMode(path), 0600);
    EXPECT_EQ(fileMode(folder.path()), 0700);
    // The folder in between is created by the same write and must be just as closed as the one
    // that holds the files.
    EXPECT_EQ(fileMode(runtime.path() + QStringLiteral("/quillox")), 0700);
}

// A plain file stands where the middle folder should go, so the folder below it cannot be made. A
// failed write returns an empty path and names the folder in the error.
TEST(VoiceScreenshotFolderWrite, FailsWithTheReasonWhenAFileBlocksTheFolder) {
    QTemporaryDir runtime;
    QFile blocker(runtime.path() + QStringLiteral("/quillox"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const VoiceScreenshotFolder folder(runtime.path() + QStringLiteral("/quillox/voice-screenshots"));
    QString error;
    EXPECT_TRUE(folder.write("png", 2.0, &error).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("voice-screenshots"))) << error.toStdString();
}

TEST(VoiceScreenshotFolderWrite, RefusesALinkInPlaceOfTheFolder) {
    QTemporaryDir runtime;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir().mkpath(runtime.path() + QStringLiteral("/quillox")));
    // The link leads to a real, writable folder, so following it would succeed; the write has to
    // notice the link itself.
    ASSERT_TRUE(QFile::link(elsewhere.path(), runtime.path() + QStringLiteral("/quillox/voice-screenshots")));
    const VoiceScreenshotFolder folder(runtime.path() + QStringLiteral("/quillox/voice-screenshots"));
    QString error;
    EXPECT_TRUE(folder.write("png", 2.0, &error).isEmpty());
    // Nothing may have been written through the link, not even before the refusal.
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

TEST(VoiceScreenshotFolderWrite, RefusesAFolderAboveItOfAnotherUser) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "making a folder another user owns needs root";
    }
    QTemporaryDir temporary;
    // Another user made the per-user folder first, in a place everyone writes to.
    const QString taken = temporary.path() + QStringLiteral("/quillox-1000");
    ASSERT_TRUE(QDir().mkpath(taken));
    // Any owner other than the root user running the test would do.
    ASSERT_EQ(::chown(QFile::encodeName(taken).constData(), 65534, 65534), 0);
    const VoiceScreenshotFolder folder(taken + QStringLiteral("/voice-screenshots"));
    QString error;
    // Root may write into a folder whoever owns it, so the refusal can only come from the check of
    // the owner, not from the file system.
    EXPECT_TRUE(folder.write("png", 3.0, &error).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("is not a folder of this user"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(folder.path() + QStringLiteral("/screenshot_3.png")));
}

}  // namespace

namespace {

TEST(OverlayBubble, FadesInWithTheFirstTextAndIsGoneAfterAHide) {
    VoiceOverlayViewModel viewModel;
    VoiceOverlayView view(viewModel);
    view.resize(800, 600);
    view.show();
    viewModel.setTranscribedText(QStringLiteral("Hello there"));
    // Taken right after the text is set, before the fade has had time to run, so this is the
    // background at the bubble's centre.
    const QColor ground = view.grab().toImage().pixelColor(400, int(view.bubbleRect().center().y()));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return view.grab().toImage().pixelColor(400, int(view.bubbleRect().center().y())) != ground; },
        2000));
    view.hide();
    view.show();
    // The session that follows clears the text; nothing of the last bubble shows meanwhile.
    viewModel.setTranscribedText(QString());
    // With the text empty there is no bubble to measure, so the point is found from the pill: 40
    // above its top is 20 above where a bubble's lower edge sits.
    const QColor cleared = view.grab().toImage().pixelColor(400, int(view.pillRect().top()) - 40);
    // Waits out the animations. Had the old bubble still been showing or fading at the first grab,
    // the same pixel would differ afterwards.
    QTest::qWait(VoiceOverlayView::kGlowAnimationMs + 250);
    EXPECT_EQ(cleared, view.grab().toImage().pixelColor(400, int(view.pillRect().top()) - 40));
}

}  // namespace

namespace {

// The areas the view repaints, as its paint events ask.
class RepaintRecorder : public QObject {
public:
    // The recorder is created after the view and so destroyed before it; Qt drops an event filter
    // when the filter object goes.
    explicit RepaintRecorder(QWidget& view) { view.installEventFilter(this); }
    QList<QRect> areas;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            // This is the bounding rectangle of the area to repaint, so two separate parts
            // repainted together count as one area covering both.
            areas.append(static_cast<QPaintEvent*>(event)->rect());
        }
        // Lets the event go on to the view, which still paints as usual.
        return false;
    }
};

// While nobody speaks the recorder keeps reporting the same level; only the turning sun is repainted,
// at its own rate. A level that moves repaints the glow's band, never the whole display, on the sun's
// frames: the glow adds no repaints of its own.
TEST(OverlayRepaints, AreTheSunAloneWhileNobodySpeaksAndTheGlowBandWhenTheLevelMoves) {
    VoiceOverlayViewModel viewModel;
    VoiceOverlayView view(viewModel);
    view.resize(1920, 1080);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Lets the full repaints of the first show pass before recording begins; they would fail the
    // check against the pill.
    QTest::qWait(100);
    RepaintRecorder recorder(view);
    // Rounded outwards to whole pixels, since paint areas are whole pixels and the pill's edges
    // may not be.
    const QRect pill = view.pillRect().toAlignedRect();
    for (int buffer = 0; buffer < 10; ++buffer) {
        viewModel.updateAudioLevel(0);
        QTest::qWait(100);
    }
    EXPECT_GE(recorder.areas.size(), 5);
    // About one second passes in the loop, so this is one repaint a frame plus a little slack for
    // timing. The lower bound above shows that the sun does turn.
    EXPECT_LE(recorder.areas.size(), 1000 / VoiceOverlayView::kFrameMs + 3);
    for (const QRect& area : std::as_const(recorder.areas)) {
        EXPECT_TRUE(pill.contains(area))
            << area.x() << ',' << area.y() << ' ' << area.width() << 'x' << area.height();
    }

    recorder.areas.clear();
    viewModel.updateAudioLevel(3);
    QTest::qWait(VoiceOverlayView::kGlowAnimationMs + 200);
    EXPECT_DOUBLE_EQ(view.currentGlowHeight(), VoiceOverlayView::glowHeight(3));
    int glowRepaints = 0;
    for (const QRect& area : std::as_const(recorder.areas)) {
        // A repaint as wide as the view belongs to the glow; the sun's stay inside the pill.
        glowRepaints += area.width() == view.width() ? 1 : 0;
        // Level 3 gives a height of 250 + 99 = 349, so in a view 1080 high no repaint may start
        // above 1080 - 349 - 2 = 729.
        EXPECT_GE(area.top(), view.height() - VoiceOverlayView::glowHeight(3) - 2) << area.top();
    }
    EXPECT_GE(glowRepaints, 2);
    // The limit counts the frames in the wait, plus slack, for sun and glow together. A glow
    // repainting on its own timer would go over it.
    EXPECT_LE(recorder.areas.size(),
              (VoiceOverlayView::kGlowAnimationMs + 200) / VoiceOverlayView::kFrameMs + 2);
}

}  // namespace
