/*
 * Captures real windows on an X11 test desktop and checks the reply map and the log. Peer programs
 * are started with a chosen caption, texts, icon and geometry. If a peer is in front, the capture
 * takes it directly; if our own window is in front, it takes the window the focus tracker
 * remembers, or searches for a regular one when nothing is remembered. Tests of the remembered
 * path therefore follow a fixed order: our window in front, tracking started, the peer activated,
 * ours activated again, then a wait until the tracker has caught up.
 */
#include "host/accessibility/screen_context_capture.h"

#include "host/general/focus_tracker.h"
#include "host/host_log_capture.h"
#include "host/own_window.h"
#include "platform/time/clock.h"
#include "support/peer_app.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// Counts characters as a reader sees them. The finder starts at 0 and returns -1 after the last
// boundary, so each positive position closes one character: "e" with a combining accent has size 2
// but counts as 1, and empty text gives 0.
int graphemesIn(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0) {
        ++count;
    }
    return count;
}

// Each reading of the monotonic time moves it on by a second, as if every accessibility call were slow.
class SlowAnswersClock final : public Clock {
public:
    Timestamp now() const override { return Timestamp::fromMicrosecondsSinceEpoch(0); }
    // Adds before it returns, so the readings are 1 s, 2 s, 3 s and so on, whatever the real time.
    // The counter is mutable because the interface makes the reading const.
    std::chrono::microseconds monotonic() const override { return m_elapsed += std::chrono::seconds(1); }
    std::unique_ptr<ScheduledCall> schedule(std::chrono::milliseconds, std::function<void()>) override {
        return nullptr;
    }

private:
    mutable std::chrono::microseconds m_elapsed{0};
};

class ContextCapture : public testing::Test {
protected:
    // Our window is on the desktop before any peer starts, so a test can put this program in front
    // at any point with ours.activate().
    void SetUp() override { ASSERT_TRUE(ours.showExposed()); }

    // Uses EXPECT because ASSERT cannot leave a function that returns a value. When the capture
    // gives nothing, the map holds only "failed", so comparisons of title or text fail readably
    // instead of reading an empty optional.
    QVariantMap captureFrom(const PeerApp& peer) {
        EXPECT_TRUE(activateWindow(peer.windowId()));
        return capture.captureAppContext().value_or(QVariantMap{{QStringLiteral("failed"), true}});
    }
    bool waitUntilTheTrackerHasUsInFront() {
        // Activation is confirmed by the workspace, but the tracker learns of it through events
        // handled later. Capturing before it has caught up could still find the peer recorded as
        // the front application.
        return QTest::qWaitFor(
            [&] {
                const std::optional<RunningApplication>& front = tracker.currentFocusedApp();
                return front && front->bundleId == QLatin1String(X11Workspace::kOwnBundleId);
            },
            kDesktopWaitMs);
    }
    static QStringList peerArguments(const QString& caption, QStringList more = {}) {
        return QStringList{QStringLiteral("--caption"), caption} + more;
    }

    // The order matters: the capture is built from the tracker, so the tracker has to be declared
    // above it and is destroyed after it.
    OwnWindow ours;
    HostLogCapture log;
    FocusTracker tracker{X11Workspace::shared()};
    ScreenContextCapture capture{X11Workspace::shared(), tracker, Clock::system()};
};

TEST_F(ContextCapture, TheFrontPeersTextSkipsPasswordsAndTakesNamesOfBlankValues) {
    PeerApp other(peerArguments(QStringLiteral("Peer A")));
    PeerApp front(peerArguments(QStringLiteral("Peer B"),
                                {QStringLiteral("--label"), QStringLiteral("Visible words"),
                                 QStringLiteral("--blank-field"), QStringLiteral("Blank one")}));
    ASSERT_TRUE(other.ready());
    ASSERT_TRUE(front.ready());
    // The peer started first is put in front before the other one, so activating the second is a
    // real change of focus and not just the state its start left behind.
    ASSERT_TRUE(activateWindow(other.windowId()));

    const QVariantMap context = captureFrom(front);
    EXPECT_EQ(context.value(QStringLiteral("appName")), QStringLiteral("QuilloxPeer"));
    EXPECT_EQ(context.value(QStringLiteral("windowTitle")), QStringLiteral("Peer B"));
    const QString text = context.value(QStringLiteral("text")).toString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Peer B\n\n"))) << text.toStdString();
    // Each string stands for one kind of element: a group's name, a field's value, text over
    // several lines, a label, and a field whose value is blank and which therefore gives its name.
    for (const char* present :
         {"Outer group", "Field text", "First line\nSecond line", "Visible words", "Blank one"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(present))) << present << " in " << text.toStdString();
    }
    EXPECT_FALSE(text.contains(QStringLiteral("hunter2")));
    // Falling back to the name must not apply to passwords: neither the content nor the name of
    // such a field may appear.
    EXPECT_FALSE(text.contains(QStringLiteral("Password field")));
    EXPECT_FALSE(text.contains(QStringLiteral("Deep field")));
    EXPECT_TRUE(context.contains(QStringLiteral("screenshotBytes")));
    // The logged number counts visible characters, not UTF-16 units, so it is compared with
    // graphemesIn and not with the string's size.
    EXPECT_EQ(
        log.count(QStringLiteral("✅ ScreenContextCapture: Captured %1 chars of text").arg(graphemesIn(text))),
        1);
    // The title travels in the reply and at the debug level only.
    EXPECT_EQ(log.lines().filter(QStringLiteral("Peer B")).size(), 0);
}

class ContextCaptureDepth : public ContextCapture, public testing::WithParamInterface<int> {};

// The label sits one level below its innermost group: depth 5 behind four groups, 6 behind five.
TEST_P(ContextCaptureDepth, ElementsBelowDepthFiveGiveNothing) {
    const int groups = GetParam();
    PeerApp peer(peerArguments(QStringLiteral("Nested"),
                               {QStringLiteral("--empty"), QStringLiteral("--nest"), QString::number(groups),
                                QStringLiteral("--label"), QStringLiteral("The label")}));
    ASSERT_TRUE(peer.ready());
    const QStringList texts =
        captureFrom(peer).value(QStringLiteral("text")).toString().split(QStringLiteral("\n\n"));
    // With four groups the label is at depth 4 + 1 = 5 and is still read; with five it is at 6 and
    // is left out.
    const bool labelRead = groups + 1 <= ScreenContextCapture::kDepthLimit;
    // Both cases give six pieces: the title, four groups and the label, or the title and five
    // groups. The size shows that nothing else slipped in; only the next check tells the two cases
    // apart.
    EXPECT_EQ(texts.size(), 1 + groups + (labelRead ? 1 : 0)) << texts.join(u'|').toStdString();
    EXPECT_EQ(texts.contains(QStringLiteral("The label")), labelRead);
}

INSTANTIATE_TEST_SUITE_P(Groups, ContextCaptureDepth, testing::Values(4, 5));

TEST_F(ContextCapture, LongTextIsCutAtWholeCharacters) {
    // 9000 user-perceived characters: an accented letter written with a combining mark, a thumb with a skin
    // tone (two code points, four UTF-16 units) and a blank, over and over.
    QString label;
    // Each round adds three visible characters in 2 + 4 + 1 = 7 UTF-16 units, so the label has
    // 9000 characters but 21000 units. A limit counted in units would stop far too early.
    for (int i = 0; i < 3000; ++i) {
        label += QStringLiteral("e\u0301\U0001F44D\U0001F3FD ");
    }
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("label.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(label.toUtf8());
    // Closing writes out the buffered bytes. The peer is another process and could otherwise read
    // a short or empty file.
    file.close();
    // "Cut" and its separator take 5 characters: the 8000 end inside the label's 7995th character.
    PeerApp peer(peerArguments(QStringLiteral("Cut"),
                               {QStringLiteral("--empty"), QStringLiteral("--label-file"), file.fileName()}));
    ASSERT_TRUE(peer.ready());
    const QString text = captureFrom(peer).value(QStringLiteral("text")).toString();
    // After the five characters of title and separator, 7995 remain for the label. That is 2665
    // whole rounds, so the text ends at 5 + 2665 * 7 = 18660 units.
    EXPECT_EQ(graphemesIn(text), ScreenContextCapture::kTextBudget);
    const QString full = QStringLiteral("Cut\n\n") + label;
    ASSERT_TRUE(full.startsWith(text));
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, full);
    // The count alone would not notice a split character, since an "e" cut from its accent still
    // counts as one. Looking up the cut position in the uncut text shows whether it falls between
    // two characters.
    boundaries.setPosition(text.size());
    EXPECT_TRUE(boundaries.isAtBoundary());
}

TEST_F(ContextCapture, WhileWeAreInFrontTheRememberedPeerIsCaptured) {
    PeerApp remembered(peerArguments(QStringLiteral("Remembered")));
    PeerApp later(peerArguments(QStringLiteral("Later")));
    ASSERT_TRUE(remembered.ready());
    ASSERT_TRUE(later.ready());
    // The peer started last may be in front by now. Putting ours in front before tracking starts
    // keeps that one from being remembered in place of the peer activated next.
    ASSERT_TRUE(ours.activate());
    tracker.startTracking();
    ASSERT_TRUE(activateWindow(remembered.windowId()));
    ASSERT_TRUE(ours.activate());
    ASSERT_TRUE(waitUntilTheTrackerHasUsInFront());

    const std::optional<QVariantMap> context = capture.captureAppContext();
    ASSERT_TRUE(context);
    EXPECT_EQ(context->value(QStringLiteral("windowTitle")), QStringLiteral("Remembered"));
    // A count of zero shows that the title came from the tracker's memory and not from the search,
    // which could have found the same peer by luck.
    EXPECT_EQ(log.count(QStringLiteral("ℹ️ ScreenContextCapture: lastNonOverlayApp is nil")), 0);
}

TEST_F(ContextCapture, WithNothingRememberedTheFirstRegularPeerWithAWindowIsCaptured) {
    // Tracking is never started here, so nothing is remembered and the capture has to search. The
    // two peers it must pass over, one that cannot be maximised and one of desktop type, are
    // started before the regular one.
    PeerApp fixed(peerArguments(QStringLiteral("Fixed"), {QStringLiteral("--no-maximize")}));
    PeerApp desktop(
        peerArguments(QStringLiteral("Desktop"), {QStringLiteral("--type"), QStringLiteral("desktop")}));
    PeerApp plain(peerArguments(QStringLiteral("Plain")));
    ASSERT_TRUE(fixed.ready());
    ASSERT_TRUE(desktop.ready());
    ASSERT_TRUE(plain.ready());
    ASSERT_TRUE(ours.activate());

    const std::optional<QVariantMap> context = capture.captureAppContext();
    ASSERT_TRUE(context);
    EXPECT_EQ(context->value(QStringLiteral("windowTitle")), QStringLiteral("Plain"));
    EXPECT_EQ(
        log.count(QStringLiteral("ℹ️ ScreenContextCapture: lastNonOverlayApp is nil, searching for most "
                                 "recently active app...")),
        1);
    EXPECT_EQ(
        log.count(QStringLiteral("ℹ️ ScreenContextCapture: Found recently active app: QuilloxPeer")), 1);
}

TEST_F(ContextCapture, AClosedRememberedWindowLeavesNameAndIcon) {
    // The second window keeps the peer running after the first is closed, so its name and icon can
    // still be asked for.
    PeerApp peer(
        peerArguments(QStringLiteral("Closing"), {QStringLiteral("--second"), QStringLiteral("Staying"),
                                                  QStringLiteral("--icon-size"), QStringLiteral("64")}));
    ASSERT_TRUE(peer.ready());
    ASSERT_TRUE(ours.activate());
    tracker.startTracking();
    ASSERT_TRUE(activateWindow(peer.windowId()));
    ASSERT_TRUE(ours.activate());
    ASSERT_TRUE(waitUntilTheTrackerHasUsInFront());
    ASSERT_TRUE(tracker.lastNonOverlayWindow());
    ASSERT_EQ(tracker.lastNonOverlayWindow()->windowId(), peer.windowId());
    ASSERT_TRUE(peer.send(QStringLiteral("close")));
    // Closing happens in another process. The capture must not run until the window manager has
    // dropped the window, or it would still find bounds and a picture.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !X11Workspace::shared().clientList().contains(peer.windowId()); }, kDesktopWaitMs));

    const std::optional<QVariantMap> context = capture.captureAppContext();
    ASSERT_TRUE(context);
    EXPECT_EQ(context->value(QStringLiteral("appName")), QStringLiteral("QuilloxPeer"));
    // With its window gone, the title falls back to the application's name; the peer's other
    // window, "Staying", is not taken instead.
    EXPECT_EQ(context->value(QStringLiteral("windowTitle")), QStringLiteral("QuilloxPeer"));
    EXPECT_EQ(context->value(QStringLiteral("text")), QString());
    EXPECT_TRUE(context->contains(QStringLiteral("iconBytes")));
    EXPECT_FALSE(context->contains(QStringLiteral("screenshotBytes")));
    EXPECT_EQ(log.count(QStringLiteral("⚠️ ScreenContextCapture: Could not get window bounds")), 1);
}

TEST_F(ContextCapture, WithoutADesktopThereIsNothingToCapture) {
    const QByteArray display = qgetenv("DISPLAY");
    // The variable is missing only while this workspace is constructed, which leaves it without a
    // desktop. It is put back at once because the shared workspace and later peers need the real
    // display.
    qunsetenv("DISPLAY");
    X11Workspace offline;
    qputenv("DISPLAY", display);
    FocusTracker fresh(offline);
    ScreenContextCapture offlineCapture(offline, fresh, Clock::system());
    EXPECT_EQ(offlineCapture.captureAppContext(), std::nullopt);
    EXPECT_EQ(log.count(QStringLiteral("⚠️ ScreenContextCapture: No suitable app or window found "
                                       "(frontApp: nil, lastNonOverlayApp: nil)")),
              1);
}

class ContextCaptureIcon : public ContextCapture, public testing::WithParamInterface<int> {};

TEST_P(ContextCaptureIcon, IconsUpTo1024PixelsAreSent) {
    const int side = GetParam();
    PeerApp peer(
        peerArguments(QStringLiteral("Icon"), {QStringLiteral("--icon-size"), QString::number(side)}));
    ASSERT_TRUE(peer.ready());
    const QVariantMap context = captureFrom(peer);
    if (side <= ScreenContextCapture::kIconSideLimit) {
        const QImage icon = QImage::fromData(context.value(QStringLiteral("iconBytes")).toByteArray(), "PNG");
        // The icon keeps its own size: at 1024 it arrives unscaled, and at 1025 it is dropped
        // altogether, not shrunk to fit.
        EXPECT_EQ(icon.size(), QSize(side, side));
        EXPECT_EQ(log.lines().filter(QStringLiteral("✅ ScreenContextCapture: Icon extracted (")).size(), 1);
    } else {
        EXPECT_FALSE(context.contains(QStringLiteral("iconBytes")));
    }
}

INSTANTIATE_TEST_SUITE_P(Sides, ContextCaptureIcon, testing::Values(1024, 1025));

TEST_F(ContextCapture, TheScreenshotShowsTheWindowAndStaysInMemory) {
    // The label is a single blank and the default content is left out, so no glyph is drawn over
    // the plain colour that is sampled in the middle.
    PeerApp peer(
        peerArguments(QStringLiteral("Solid"),
                      {QStringLiteral("--empty"), QStringLiteral("--colour"), QStringLiteral("#3366cc"),
                       QStringLiteral("--geometry"), QStringLiteral("300,200,400,300"),
                       QStringLiteral("--label"), QStringLiteral(" ")}));
    ASSERT_TRUE(peer.ready());
    QTemporaryDir temporary;
    const QByteArray previousTemporary = qgetenv("TMPDIR");
    // Temporary files of this process would now land in an empty folder of their own. The peer is
    // already running with its earlier environment, so whatever is found there comes from the
    // capture.
    qputenv("TMPDIR", temporary.path().toLocal8Bit());
    const QVariantMap context = captureFrom(peer);
    qputenv("TMPDIR", previousTemporary);

    const QImage shot =
        QImage::fromData(context.value(QStringLiteral("screenshotBytes")).toByteArray(), "PNG");
    const std::optional<QRect> frame = X11Workspace::shared().windowFrame(peer.windowId());
    ASSERT_TRUE(frame);
    EXPECT_EQ(shot.size(), frame->size());
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(QStringLiteral("#3366cc")));
    // Hidden entries are listed too, so a temporary file whose name starts with a dot would also
    // count.
    EXPECT_TRUE(
        QDir(temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// A window over `area` that no application of ours made: made on a connection of its own, naming no
// process, and stacked above every managed window, as a menu or a notification of another program is.
class ForeignCover {
public:
    explicit ForeignCover(const QRect& area) : m_connection(xcb_connect(nullptr, nullptr)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        // XCB reads these values in the order of the mask bits, lowest first: the background
        // pixel, then override-redirect. The 1 keeps the window manager from moving, framing or
        // restacking the window.
        const std::uint32_t values[] = {screen->black_pixel, 1};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, std::int16_t(area.x()),
                          std::int16_t(area.y()), std::uint16_t(area.width()), std::uint16_t(area.height()),
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        // The requests may still sit in the connection's buffer at this point; waiting for the
        // reply in shown() sends them. The cover cannot be relied on before shown() has returned
        // true.
        xcb_map_window(m_connection, m_window);
    }
    // The server destroys a client's windows when its connection closes, so the cover disappears
    // with this object and needs no destroy request.
    ~ForeignCover() { xcb_disconnect(m_connection); }

    /// True once the server shows the window; it handles the connection's requests in order.
    bool shown() {
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, m_window), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        // XCB hands over replies allocated with malloc, which the caller frees. A failed request
        // gives null, which counts as not shown and is harmless to free.
        std::free(attributes);
        return viewable;
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_window = 0;
};

// Whatever keeps the window from being seen whole, the capture sends its name but no picture:
// never the screen around it, nor another application's window over it.
struct HiddenWindowCase {
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* name;
    /// What the peer is told once it is remembered, and how its window then shows.
    const char* command = nullptr;
    // Must be set whenever command is, because the test calls it without checking. It is a plain
    // function pointer, so only lambdas without captures fit.
    bool (*hidden)(X11Workspace::WindowId window) = nullptr;
    /// Another program's window put over part of the peer's.
    bool covered = false;
};

// GoogleTest finds this by its name and uses it to print the parameter; without it the struct
// would appear as raw bytes.
void PrintTo(const HiddenWindowCase& row, std::ostream* out) {
    *out << row.name;
}

class ContextCaptureHiddenWindow : public ContextCapture,
                                   public testing::WithParamInterface<HiddenWindowCase> {};

TEST_P(ContextCaptureHiddenWindow, SendsNoPicture) {
    const HiddenWindowCase& row = GetParam();
    PeerApp peer(peerArguments(QStringLiteral("Hidden"),
                               {QStringLiteral("--geometry"), QStringLiteral("300,200,400,300"),
                                QStringLiteral("--label"), QStringLiteral("Words")}));
    ASSERT_TRUE(peer.ready());
    ASSERT_TRUE(ours.activate());
    tracker.startTracking();
    ASSERT_TRUE(activateWindow(peer.windowId()));
    ASSERT_TRUE(ours.activate());
    ASSERT_TRUE(waitUntilTheTrackerHasUsInFront());
    ASSERT_TRUE(tracker.lastNonOverlayWindow());
    ASSERT_EQ(tracker.lastNonOverlayWindow()->windowId(), peer.windowId());
    if (row.command != nullptr) {
        // The command is sent only once the peer is remembered and ours is in front, so the
        // capture still picks this window and has to notice by itself that it cannot be seen
        // whole.
        ASSERT_TRUE(peer.send(QString::fromLatin1(row.command)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return row.hidden(peer.windowId()); }, kDesktopWaitMs));
    }
    // Stays empty unless the case asks for a cover, and lives to the end of the test, so the cover
    // is still up during the capture.
    std::optional<ForeignCover> cover;
    if (row.covered) {
        // The peer asks for x 300 to 699 and y 200 to 499, so this covers only its lower right 200
        // by 200 pixels. A partial cover has to be enough to hold the picture back.
        cover.emplace(QRect(500, 300, 400, 300));
        ASSERT_TRUE(cover->shown());
    }

    const std::optional<QVariantMap> context = capture.captureAppContext();
    ASSERT_TRUE(context);
    EXPECT_EQ(context->value(QStringLiteral("windowTitle")), QStringLiteral("Hidden"));
    EXPECT_FALSE(context->contains(QStringLiteral("screenshotBytes")));
    EXPECT_EQ(log.count(QStringLiteral("⚠️ ScreenContextCapture: The window is not shown whole on the "
                                       "screen; sending no screenshot")),
              1);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ContextCaptureHiddenWindow,
    testing::Values(HiddenWindowCase{.name = "minimised",
                                     .command = "minimise",
                                     .hidden =
                                         [](X11Workspace::WindowId window) {
                                             return X11Workspace::shared().windowHidden(window);
                                         }},
                    HiddenWindowCase{.name = "partly_off_the_screen",
                                     .command = "move 1700 400",
                                     .hidden =
                                         [](X11Workspace::WindowId window) {
                                             const std::optional<QRect> frame =
                                                 X11Workspace::shared().windowFrame(window);
                                             // QRect::right() is left + width - 1, so on a screen
                                             // 1920 wide the last visible column is 1919. Moved to
                                             // 1700 with a width of about 400, the window ends
                                             // near 2099, well past the edge.
                                             return frame && frame->right() >= 1920;
                                         }},
                    HiddenWindowCase{.name = "covered_by_another_program", .covered = true}),
    [](const testing::TestParamInfo<HiddenWindowCase>& info) { return std::string(info.param.name); });

TEST_F(ContextCapture, ASlowApplicationKeepsTheTextReadInTime) {
    PeerApp peer(peerArguments(QStringLiteral("Slow"),
                               {QStringLiteral("--empty"), QStringLiteral("--label"), QStringLiteral("One"),
                                QStringLiteral("--label"), QStringLiteral("Two")}));
    ASSERT_TRUE(peer.ready());
    SlowAnswersClock slow;
    // Only the clock differs from the fixture's capture, so the shortened text comes from the time
    // limit alone. captureFrom cannot be used here because it always asks the fixture's capture.
    ScreenContextCapture slowCapture(X11Workspace::shared(), tracker, slow);
    ASSERT_TRUE(activateWindow(peer.windowId()));
    const std::optional<QVariantMap> context = slowCapture.captureAppContext();
    ASSERT_TRUE(context);
    // The simulated time runs out between the two labels. What was read before that is kept and
    // sent, instead of the whole text being thrown away.
    EXPECT_EQ(context->value(QStringLiteral("text")), QStringLiteral("Slow\n\nOne"));
    EXPECT_EQ(log.count(QStringLiteral("⚠️ ScreenContextCapture: The application answered too slowly")),
              1);
}

}  // namespace
