// The voice overlay window on the test desktop, over another application played by a11y_peer. The same
// tests run on the plain desktop, where the overlay is a strip along the bottom, and on one with a
// compositor, where it covers the whole display.
#include "host/dictation/voice_overlay_view.h"
#include "host/dictation/voice_overlay_view_model.h"
#include "host/dictation/voice_overlay_window.h"
#include "host/dictation/x11_text_paster.h"

#include "host/accessibility/ax_queries.h"
#include "host/caps_lock_state.h"
#include "host/dictation/voice_world.h"
#include "host/general/caps_lock_monitor.h"
#include "host/host_log_capture.h"
#include "platform/desktop/x11_global_hot_keys.h"

#include "core/services/native_voice_service.h"
#include "core/state/cubit_scope.h"
#include "features/voice/voice_input_targets.h"
#include "features/voice/widgets/voice_overlay.h"

#include "support/peer_app.h"
#include "support/screenshot.h"
#include "support/selection_fetch_watch.h"
#include "support/x11_keysyms.h"
#include "support/x11_typist.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScreen>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>

namespace {

using namespace std::chrono_literals;

const QColor kPeerColour(0x2a, 0x7f, 0x3c);
#ifdef QUILLOX_TEST_COMPOSITED
// Fixed by the build. SetUp compares it with the desktop it finds, so a run on the wrong kind of
// desktop fails instead of testing the other layout.
constexpr bool kComposited = true;
#else
constexpr bool kComposited = false;
#endif

// Keeps the nine permission bits and drops the file type. A path that cannot be read gives 0,
// which matches none of the modes the tests expect.
mode_t fileMode(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 0777 : 0;
}

// A look at the X server of its own: what has the focus, what is mapped, and how the top-level windows
// are stacked.
class XProbe {
public:
    // A null name makes xcb take the display from the DISPLAY variable. With a connection of its
    // own the probe sees what the server holds, not what Qt believes about its windows.
    XProbe() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~XProbe() { xcb_disconnect(m_connection); }

    std::uint32_t focus() {
        // Waits for the server's answer. xcb allocates a reply with malloc and leaves it to the
        // caller, so each method here frees what it got; freeing a null reply does nothing.
        xcb_get_input_focus_reply_t* reply =
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
        const std::uint32_t window = reply ? reply->focus : 0;
        std::free(reply);
        return window;
    }
    bool viewable(std::uint32_t window) {
        xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        // Viewable means that the window and its ancestors are mapped. A window that no longer
        // exists gives no reply and counts as not viewable.
        const bool mapped = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return mapped;
    }
    /// The position among the root's children, bottom first, of the one holding `window`.
    int stackingIndex(std::uint32_t window) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        xcb_window_t topLevel = window;
        // A window manager may put the window into a frame, and then the frame, not the window, is
        // the root's child. The loop climbs until the parent is the root: from a framed window the
        // first round moves to the frame, and the second finds the root above it and stops.
        for (;;) {
            xcb_query_tree_reply_t* tree =
                xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, topLevel), nullptr);
            if (!tree) {
                return -1;
            }
            const xcb_window_t parent = tree->parent;
            std::free(tree);
            // The root itself has no parent, so asking about the root ends the loop here too.
            if (parent == root || parent == XCB_WINDOW_NONE) {
                break;
            }
            topLevel = parent;
        }
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, root), nullptr);
        int index = -1;
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
                // The server lists the children from bottom to top, so a larger index lies higher.
                // The index stays at -1 if the window is not among them.
                index = children[i] == topLevel ? i : index;
            }
        }
        std::free(tree);
        return index;
    }
    /// The size of `window`'s inside.
    QSize size(std::uint32_t window) {
        xcb_get_geometry_reply_t* reply =
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        // Without a reply the size is invalid and equals no size a test waits for.
        const QSize size = reply ? QSize(reply->width, reply->height) : QSize();
        std::free(reply);
        return size;
    }
    /// The top-left corner of `window`'s inside, in root coordinates.
    QPoint origin(std::uint32_t window) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        // Translates the window's own (0, 0) to the root. The x and y of its geometry would not
        // do, since inside a frame they count from the frame's corner.
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, window, root, 0, 0), nullptr);
        const QPoint point = reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint();
        std::free(reply);
        return point;
    }

private:
    xcb_connection_t* m_connection;
};

// Runs the real overlay window against a manager with a fake engine and audio. Key presses and
// pointer moves go through the X server in real time, while the manager's own delays pass when a
// test calls advance() on its world. The runtime folder is a temporary one for each test, so the
// screenshots found there are the test's own.
class VoiceOverlayDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before the possible skip: GoogleTest runs TearDown after a skipped SetUp as well,
        // and it writes this value back.
        m_runtime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        if (QGuiApplication::primaryScreen()->geometry().size() != QSize(1920, 1080)) {
            GTEST_SKIP() << "the overlay tests expect a 1920x1080 display";
        }
        ASSERT_EQ(VoiceOverlayWindow::compositorRunning(), kComposited);
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", m_runtime); }

    std::unique_ptr<VoiceWorld> makeWorld(bool realPaste = false) {
        VoiceWorld::Options options;
        options.createOverlay =
            [this](VoiceOverlayViewModel& viewModel) -> std::unique_ptr<DictationOverlay> {
            auto made = std::make_unique<VoiceOverlayWindow>(viewModel);
            // The manager owns the window; the fixture keeps a plain pointer, which is good only
            // while the world that makeWorld returned lives.
            window = made.get();
            return made;
        };
        // Without the real paster no key or clipboard reaches the desktop from a paste; a test
        // that wants to see the text in the peer asks for it.
        if (realPaste) {
            options.createPaster = [](Clock& clock) { return std::make_unique<X11TextPaster>(clock); };
        }
        auto world = std::make_unique<VoiceWorld>(std::move(options));
        // The engine's answer is scripted, so a test can look for this exact text whatever the
        // audio holds.
        world->engine->script = [](std::size_t count) {
            return FakeSpeechEngine::says(QStringLiteral("Dictated words"), count);
        };
        world->audio->play(WavAudioInput::tone(3, 0.5f));
        return world;
    }
    std::uint32_t windowId() const { return std::uint32_t(window->winId()); }
    bool waitShown() {
        // Being on screen is not enough: until the overlay holds the Return key, a Return typed by
        // the test would go to the peer.
        return QTest::qWaitFor([&] { return probe.viewable(windowId()) && window->holdsReturnKey(); },
                               kDesktopWaitMs);
    }
    bool waitHidden() {
        return QTest::qWaitFor([&] { return !probe.viewable(windowId()); }, kDesktopWaitMs);
    }
    QStringList screenshotFiles() const {
        return QDir(runtime.path() + QStringLiteral("/quillox/voice-screenshots")).entryList(QDir::Files);
    }

    QTemporaryDir runtime;
    XProbe probe;
    Typist typist;
    VoiceOverlayWindow* window = nullptr;

private:
    QByteArray m_runtime;
};

TEST_F(VoiceOverlayDesktop, ShowsAboveThePeerWithTheFocusAndLeavesThePeerActive) {
    PeerApp peer({QStringLiteral("--caption"), QStringLiteral("Overlay Peer")});
    ASSERT_TRUE(peer.ready());
    ASSERT_TRUE(activateWindow(peer.windowId()));
    const std::optional<AxElement> field = peer.textField();
    ASSERT_TRUE(field);
    auto world = makeWorld();
    ASSERT_TRUE(window);
    typist.movePointer(peer.windowId(), 20, 20);
    // Opened after the world is built, so the counts below leave out what was logged during
    // start-up.
    HostLogCapture log;

    world->manager->showOverlay();
    ASSERT_TRUE(waitShown());
    EXPECT_EQ(window->composited(), VoiceOverlayWindow::compositorRunning());
    EXPECT_GT(probe.stackingIndex(windowId()), probe.stackingIndex(peer.windowId()));
    // The peer keeps the focus and stays the active window; the overlay takes Return alone.
    EXPECT_EQ(probe.focus(), peer.windowId());
    EXPECT_EQ(X11Workspace::shared().activeWindow(), peer.windowId());
    EXPECT_EQ(log.count(QStringLiteral("[VoiceManager] 🖥️ Showing on screen: ") +
                        QGuiApplication::primaryScreen()->name()),
              1);

    const QString stop = QStringLiteral("[VoiceManager] 🛑 stopListening called");
    // Keypad Enter is another key than Return. The overlay leaves it to the application in front,
    // so it must not stop the dictation.
    typist.key(Keysym::kKeypadEnter, true);
    typist.key(Keysym::kKeypadEnter, false);
    // Also serves as a marker: once the letter stands in the field, the Enter typed before it has
    // been dealt with, and a count of no stops means something.
    typist.typeLetter('a');
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return axAttribute(*field, AxAttribute::kValue).toString() == u"Field texta"; },
                        kDesktopWaitMs))
        << axAttribute(*field, AxAttribute::kValue).toString().toStdString();
    EXPECT_EQ(log.count(stop), 0);
    typist.key(Keysym::kReturn, true);
    typist.key(Keysym::kReturn, false);
    typist.sync();
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.count(stop) == 1; }, kDesktopWaitMs));
    ASSERT_TRUE(waitHidden());
    // Time for a second stop to show up, for instance from the key's release, before the count is
    // taken again.
    QTest::qWait(200);
    EXPECT_EQ(log.count(stop), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return probe.focus() == peer.windowId(); }, kDesktopWaitMs));
    EXPECT_EQ(X11Workspace::shared().activeWindow(), peer.windowId());

    // Typed after the hide without activating the peer again. The whole value is compared, which
    // also shows that the Return never came through to the field.
    typist.typeLetter('q');
    typist.typeLetter('x');
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return axAttribute(*field, AxAttribute::kValue).toString() == u"Field textaqx"; },
        kDesktopWaitMs))
        << axAttribute(*field, AxAttribute::kValue).toString().toStdString();
}

// The CapsLock gesture and the three global hot keys are grabs on the root window, as the host and the
// App make them; the overlay takes none of their keys.
TEST_F(VoiceOverlayDesktop, CapsLockAndTheHotKeysActWhileTheOverlayShows) {
    PeerApp peer({});
    ASSERT_TRUE(peer.ready());
    ASSERT_TRUE(activateWindow(peer.windowId()));
    const std::optional<AxElement> field = peer.textField();
    ASSERT_TRUE(field);
    auto world = makeWorld();
    CapsLockMonitor capsLock(Clock::system());
    QStringList gestures;
    capsLock.setOnTap([&] { gestures.append(QStringLiteral("tap")); });
    capsLock.setOnHoldStart([&] { gestures.append(QStringLiteral("hold")); });
    capsLock.setOnHoldEnd([&] { gestures.append(QStringLiteral("release")); });
    capsLock.start();
    ASSERT_TRUE(capsLock.isStarted());
    X11GlobalHotKeys hotKeys;
    QString pressed;
    // The loop's letter is captured by value, since it is gone by the time a key calls the
    // function; the string it appends to outlives the loop.
    for (const char letter : {'b', 'v', 'w'}) {
        hotKeys.registerHotKey(
            QString(QChar(letter)),
            HotKeySequence{std::uint32_t(letter), HotKeySequence::kSuper | HotKeySequence::kShift},
            [&pressed, letter] { pressed.append(QChar(letter)); });
    }
    HostLogCapture log;
    world->manager->showOverlay();
    ASSERT_TRUE(waitShown());

    // Down and up at once make a tap. Below, the key stays down until the second gesture is
    // reported, so the length of the hold follows the monitor and not a guessed delay.
    typist.key(Keysym::kCapsLock, true);
    typist.key(Keysym::kCapsLock, false);
    typist.sync();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return gestures == QStringList{QStringLiteral("tap")}; }, kDesktopWaitMs))
        << gestures.join(u' ').toStdString();
    // The grabbed key must not switch the lock on, neither after a tap nor after a hold.
    EXPECT_FALSE(capsLockLocked());
    typist.key(Keysym::kCapsLock, true);
    typist.sync();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gestures.size() == 2; }, kDesktopWaitMs));
    typist.key(Keysym::kCapsLock, false);
    typist.sync();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gestures.size() == 3; }, kDesktopWaitMs));
    EXPECT_EQ(gestures,
              (QStringList{QStringLiteral("tap"), QStringLiteral("hold"), QStringLiteral("release")}));
    EXPECT_FALSE(capsLockLocked());

    // Pressed in another order than registered, v, b, w instead of b, v, w, so the string shows
    // that each key calls its own function.
    typist.typeSuperShift('v');
    typist.typeSuperShift('b');
    typist.typeSuperShift('w');
    EXPECT_TRUE(QTest::qWaitFor([&] { return pressed == u"vbw"; }, kDesktopWaitMs)) << pressed.toStdString();
    // The gestures and hot keys have run, and the overlay neither hid nor took one of them for its
    // stop.
    EXPECT_TRUE(probe.viewable(windowId()));
    EXPECT_EQ(log.count(QStringLiteral("[VoiceManager] 🛑 stopListening called")), 0);

    typist.key(Keysym::kReturn, true);
    typist.key(Keysym::kReturn, false);
    typist.sync();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return log.count(QStringLiteral("[VoiceManager] 🛑 stopListening called")) == 1; },
        kDesktopWaitMs));
    ASSERT_TRUE(waitHidden());
    // Typed afterwards, the letters come out as typed: CapsLock did not lock on the way.
    typist.typeLetter('q');
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return axAttribute(*field, AxAttribute::kValue).toString() == u"Field textq"; },
                        kDesktopWaitMs))
        << axAttribute(*field, AxAttribute::kValue).toString().toStdString();
    EXPECT_FALSE(capsLockLocked());
    capsLock.stop();
}

TEST_F(VoiceOverlayDesktop, ShowsTwiceInOneWindowAndAHideWhileHiddenOnlyLogs) {
    PeerApp peer({});
    ASSERT_TRUE(peer.ready());
    ASSERT_TRUE(activateWindow(peer.windowId()));
    auto world = makeWorld();
    HostLogCapture log;
    world->manager->showOverlay();
    // Asked for before the first show has had time to reach the screen. Both calls log, yet they
    // have to share one window.
    world->manager->showOverlay();
    ASSERT_TRUE(waitShown());
    EXPECT_EQ(log.count(QStringLiteral("[VoiceManager] 🖥️ Showing on screen: ")), 2);
    int overlays = 0;
    // Counts the application's windows by object name, since a second overlay could lie unseen
    // behind the first.
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        overlays += widget->objectName() == u"voiceOverlayWindow" ? 1 : 0;
    }
    EXPECT_EQ(overlays, 1);

    world->manager->hideOverlay();
    ASSERT_TRUE(waitHidden());
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe.focus() == peer.windowId(); }, kDesktopWaitMs));
    // This hide finds nothing to hide. It still logs, which makes two, and must leave the focus
    // with the peer.
    world->manager->hideOverlay();
    QTest::qWait(200);
    EXPECT_EQ(log.count(QStringLiteral("[VoiceManager] 🖼️ Hiding overlay")), 2);
    EXPECT_EQ(probe.focus(), peer.windowId());
}

TEST_F(VoiceOverlayDesktop, AShowBeforeTheWindowIsMadeOnlyLogs) {
    QTemporaryDir documents;
    // Declared before the manager, which gets its address, so that the clock is destroyed after
    // it.
    FakeClock clock;
    HostLogCapture log;
    VoiceManager manager({&clock, nullptr, std::make_unique<WavAudioInput>(clock),
                          std::make_unique<RecordingPaster>(clock),
                          SpeechModelStore(documents.path(), QUrl()),
                          [](VoiceOverlayViewModel& viewModel) -> std::unique_ptr<DictationOverlay> {
                              return std::make_unique<VoiceOverlayWindow>(viewModel);
                          }});
    // The window is not made in the constructor but later from the event loop. A show that comes
    // straight after finds none, logs that, and must not fail; once events are processed the
    // window exists.
    manager.showOverlay();
    EXPECT_EQ(log.count(QStringLiteral("[VoiceManager] ❌ Overlay window is nil!")), 1);
    EXPECT_FALSE(manager.overlayWindow());
    settleEvents();
    EXPECT_TRUE(manager.overlayWindow());
    EXPECT_EQ(log.count(QStringLiteral("[VoiceManager] 🖼️ Overlay window created")), 1);
}

TEST_F(VoiceOverlayDesktop, AWhisperFlowStopPastesIntoThePeer) {
    PeerApp peer({});
    ASSERT_TRUE(peer.ready());
    ASSERT_TRUE(activateWindow(peer.windowId()));
    const std::optional<AxElement> field = peer.textField();
    ASSERT_TRUE(field);
    auto world = makeWorld(true);
    EXPECT_EQ(world->call(QStringLiteral("startListening"),
                          QVariantMap{{QStringLiteral("mode"), QStringLiteral("whisperFlow")}}),
              QStringLiteral("true"));
    ASSERT_TRUE(waitShown());
    // Moves the manager's time on far enough for a transcription, so that there is text to paste
    // before the stop.
    world->advance(1500ms);
    ASSERT_TRUE(world->texts().contains(QStringLiteral("Dictated words")));

    typist.key(Keysym::kReturn, true);
    typist.key(Keysym::kReturn, false);
    typist.sync();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !world->manager->isRecording(); }, kDesktopWaitMs));
    // The hide is queued before the paste's 100 ms, so Ctrl+V finds the peer's field focused; the X
    // server has it once it has read the request.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !probe.viewable(windowId()); }, kDesktopWaitMs));
    // The watch has to be in place before time moves on, since the paste falls within the 200 ms
    // advanced next and the fetch could otherwise pass unseen.
    SelectionFetchWatch fetch;
    world->advance(200ms);
    // The peer fetches the clipboard from this process as it pastes; an AT-SPI call to the peer before
    // this process has served it would block both.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fetch.fetched(); }, kDesktopWaitMs)) << "the peer took no paste";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return axAttribute(*field, AxAttribute::kValue).toString() == u"Field textDictated words"; },
        kDesktopWaitMs))
        << axAttribute(*field, AxAttribute::kValue).toString().toStdString();
    // The stop says the text went into the application in front, so the App leaves its panel alone, and
    // the peer keeps the keyboard.
    const auto stopped =
        std::find_if(world->events.cbegin(), world->events.cend(), [](const QVariantMap& event) {
            return event.value(QStringLiteral("status")).toString() == u"stopped";
        });
    ASSERT_NE(stopped, world->events.cend());
    EXPECT_EQ(stopped->value(QStringLiteral("mode")), QStringLiteral("whisperFlow"));
    EXPECT_EQ(X11Workspace::shared().activeWindow(), peer.windowId());
    // Lands right behind the pasted words if the peer kept both the keyboard and its cursor.
    typist.typeLetter('z');
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return axAttribute(*field, AxAttribute::kValue).toString() == u"Field textDictated wordsz"; },
        kDesktopWaitMs))
        << axAttribute(*field, AxAttribute::kValue).toString().toStdString();
    world->advance(1200ms);
}

/// The first pixel of `image` that is not `colour`, if any.
std::optional<QPoint> strayPixel(const QImage& image, const QColor& colour) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // QColor::rgb() leaves transparency out, so the comparison is about red, green and
            // blue alone. An empty image has no stray pixel, which is why the saved picture's size
            // is checked separately.
            if (image.pixelColor(x, y).rgb() != colour.rgb()) {
                return QPoint(x, y);
            }
        }
    }
    return std::nullopt;
}

// Another application filled with one colour, below the overlay: whatever a screenshot shows of it
// must be that colour, and so must what the overlay leaves uncovered.
class ColourPeer {
public:
    ColourPeer()
        : peer({QStringLiteral("--empty"), QStringLiteral("--colour"), kPeerColour.name(),
                QStringLiteral("--caption"), QStringLiteral("Colour Peer"),
                QStringLiteral("--accessibility-off")}) {}

    /// Spreads the peer over most of the display, makes it the active window and waits until the screen
    /// shows it there.
    void place() {
        // An ASSERT in here returns from place() and not from the test, so callers wrap the call
        // in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(peer.ready()) << "the colour peer's window was never listed";
        ASSERT_TRUE(peer.send(QStringLiteral("move 0 300")));
        ASSERT_TRUE(peer.send(QStringLiteral("resize 1920 700")));
        // Its inside at 300 or below (a frame adds its title bar) and in the size asked for, as the X
        // server has it once the window manager has carried out both requests.
        XProbe probe;
        // Checked twice: first while waiting for the move and the resize, then once after the
        // activation, which could make the window manager shift the window again.
        const auto placed = [&] {
            return probe.origin(peer.windowId()).y() >= 300 &&
                   probe.size(peer.windowId()) == QSize(1920, 700);
        };
        ASSERT_TRUE(QTest::qWaitFor(placed, kDesktopWaitMs))
            << "the colour peer's window stayed at y " << probe.origin(peer.windowId()).y() << ", "
            << probe.size(peer.windowId()).width() << 'x' << probe.size(peer.windowId()).height();
        ASSERT_TRUE(activateWindow(peer.windowId())) << "the colour peer never became the active window";
        ASSERT_TRUE(placed()) << "the colour peer's window moved when it was activated";
        // A mapped window may not have painted yet. A square of 20 by 20 pixels inside the peer is
        // read from the screen until it shows nothing but the peer's colour.
        const QRect inside(probe.origin(peer.windowId()) + QPoint(100, 100), QSize(20, 20));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !strayPixel(X11Workspace::shared().grabScreenArea(inside), kPeerColour); },
            kDesktopWaitMs))
            << "the screen never showed the colour peer";
    }

    PeerApp peer;
};

struct CaptureCase {
    const char* name;
    // Starts in the mode that refuses screenshots.
    bool whisperFlow = false;
    // Puts a plain file where the screenshots' parent folder would have to be made, so that saving
    // fails.
    bool blockFolder = false;
    // Ends the App's event subscription before the drag.
    bool noListener = false;
    // Stops the dictation while the capture is waiting for the overlay to leave the screen.
    bool stopDuringCapture = false;
};

// The base already is a test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class VoiceOverlayCapture : public VoiceOverlayDesktop, public ::testing::WithParamInterface<CaptureCase> {
protected:
    /// Drags over `area` (root coordinates) with the real pointer.
    void drag(std::uint32_t over, const QRect& area) {
        // The pointer is moved relative to a window, so the area is shifted by that window's
        // origin. With an origin of (0, 320), a root area at (300, 800) of 200 by 90 runs from
        // (300, 480) to (500, 570).
        const QPoint origin = probe.origin(over);
        const QPoint from = area.topLeft() - origin;
        // Adds width and height instead of using bottomRight(), which in a QRect lies one pixel
        // short of that corner and would make the selection smaller than the area.
        const QPoint to = area.topLeft() + QPoint(area.width(), area.height()) - origin;
        typist.movePointer(over, from.x(), from.y());
        typist.leftButton(true);
        // A stop halfway gives the overlay a pointer move in the middle of the drag, as a hand
        // would.
        typist.movePointer(over, (from.x() + to.x()) / 2, (from.y() + to.y()) / 2);
        typist.movePointer(over, to.x(), to.y());
        typist.leftButton(false);
    }
};

TEST_P(VoiceOverlayCapture, SavesWhatLiesBelowTheOverlay) {
    const CaptureCase& capture = GetParam();
    ColourPeer colourPeer;
    ASSERT_NO_FATAL_FAILURE(colourPeer.place());
    if (capture.blockFolder) {
        // As root no mode keeps the folder from being made; a file in its way does.
        QFile blocker(runtime.path() + QStringLiteral("/quillox"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    auto world = makeWorld();
    const QVariant mode = capture.whisperFlow
                              ? QVariant(QVariantMap{{QStringLiteral("mode"), QStringLiteral("whisperFlow")}})
                              : QVariant();
    ASSERT_EQ(world->call(QStringLiteral("startListening"), mode), QStringLiteral("true"));
    ASSERT_TRUE(waitShown());
    // The listener goes only now, since the start and the show have to happen as usual before it.
    if (capture.noListener) {
        world->cancel();
    }
    HostLogCapture log;
    const QPoint peerOrigin = probe.origin(colourPeer.peer.windowId());
    // Placed where both windows are: with the overlay's bottom row at 1079 the area covers y from
    // 879 to 969, over the peer and low enough for the overlay's own drawing to spoil the picture
    // if it were captured.
    const QRect area(peerOrigin.x() + 300, window->geometry().bottom() - 200, 200, 90);

    drag(colourPeer.peer.windowId(), area);
    // Whether taken or refused, the drag must leave exactly one of the two lines; the sum lets one
    // wait serve both outcomes.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return log.count(QStringLiteral("[VoiceManager] 📸 Taking screenshot of rect: ")) +
                       log.count(
                           QStringLiteral("[VoiceManager] 🚫 Screenshot blocked in Dezaziv Ivez mode")) ==
                   1;
        },
        kDesktopWaitMs));
    settleEvents();
    // The peer repaints what the overlay uncovered, and a compositor shows it, before the capture's pause
    // ends; a refused capture leaves the overlay where it was.
    if (!capture.whisperFlow) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !strayPixel(X11Workspace::shared().grabScreenArea(area), kPeerColour); },
            kDesktopWaitMs))
            << "the screen never showed the peer where the overlay was";
    }
    // Falls between the drag and the capture, because the manager's time has not moved yet. The
    // capture has to finish in spite of the stop.
    if (capture.stopDuringCapture) {
        world->manager->stopListening();
        settleEvents();
    }
    // Ends the pause in which the manager waits for the overlay to leave the screen. Time stood
    // still for the manager until here, so the real screen had as long as it needed to repaint.
    world->advance(200ms);
    const QString outcome = capture.whisperFlow ? QStringLiteral("[VoiceManager] 🚫 Screenshot blocked")
                            : capture.blockFolder
                                ? QStringLiteral("[VoiceManager] 🔴 Failed to save screenshot: ")
                                : QStringLiteral("[VoiceManager] 💾 Screenshot saved to: ");
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.count(outcome) == 1; }, kDesktopWaitMs))
        << outcome.toStdString();
    settleEvents();

    const QStringList files = screenshotFiles();
    // A refused screenshot and a failed one end alike: recording goes on, the overlay is visible
    // and fully opaque, no file exists and the App hears of no screenshot.
    if (capture.whisperFlow || capture.blockFolder) {
        EXPECT_TRUE(files.isEmpty());
        EXPECT_TRUE(world->manager->isRecording());
        EXPECT_TRUE(QTest::qWaitFor([&] { return probe.viewable(windowId()); }, kDesktopWaitMs));
        EXPECT_EQ(window->windowOpacity(), 1.0);
        EXPECT_FALSE(world->kinds().contains(QStringLiteral("screenshot")));
        EXPECT_EQ(
            log.count(capture.whisperFlow ? QStringLiteral("[VoiceManager] 🚫 Screenshot blocked")
                                          : QStringLiteral("[VoiceManager] 🔴 Failed to save screenshot: ")),
            1);
        return;
    }
    ASSERT_EQ(files.size(), 1);
    const QString folder = runtime.path() + QStringLiteral("/quillox/voice-screenshots");
    const QString path = folder + u'/' + files.first();
    EXPECT_TRUE(files.first().startsWith(QStringLiteral("screenshot_"))) << files.first().toStdString();
    // Screenshots can show private things, so the file and its folder have to be open to their
    // owner alone.
    EXPECT_EQ(fileMode(path), 0600);
    EXPECT_EQ(fileMode(folder), 0700);
    const QImage image(path);
    EXPECT_EQ(image.size(), area.size());
    // The peer fills the area with one colour, so a single pixel of another colour means that
    // something of the overlay was captured.
    const std::optional<QPoint> stray = strayPixel(image, kPeerColour);
    // GoogleTest builds the streamed message only if the check fails, and then stray holds a
    // point; on success it is empty and is not read.
    EXPECT_FALSE(stray) << "the glow or the pill is in the picture: pixel " << stray->x() << ',' << stray->y()
                        << " is " << image.pixelColor(*stray).name().toStdString();
    // A saved screenshot ends the dictation, unlike a refused or failed one.
    EXPECT_FALSE(world->manager->isRecording());
    EXPECT_TRUE(waitHidden());
    EXPECT_EQ(log.count(QStringLiteral("[VoiceManager] 💾 Screenshot saved to: ") + path), 1);
    // Without a listener the file is still saved, but no event about it turns up.
    if (capture.noListener) {
        EXPECT_FALSE(world->kinds().contains(QStringLiteral("screenshot")));
        return;
    }
    const QStringList kinds = world->kinds();
    const qsizetype shot = kinds.indexOf(QStringLiteral("screenshot"));
    ASSERT_GE(shot, 0);
    // The App has to learn of the picture before the dictation is over. The last stop is the one
    // compared, since a stop during the capture sends an earlier one.
    EXPECT_LT(shot, kinds.lastIndexOf(QStringLiteral("status:stopped")));
    // The stop made by hand during the capture reports once, and the end of the capture reports
    // again.
    EXPECT_EQ(world->statuses().count(QStringLiteral("stopped")), capture.stopDuringCapture ? 2 : 1);
}

// The flags are given by position, in the order of the struct: noListener, for one, sets the third
// flag and leaves the two before it false.
INSTANTIATE_TEST_SUITE_P(, VoiceOverlayCapture,
                         ::testing::Values(CaptureCase{"standard"}, CaptureCase{"whisperFlowIsRefused", true},
                                           CaptureCase{"folderBlockedByAFile", false, true},
                                           CaptureCase{"noListener", false, false, true},
                                           CaptureCase{"stopDuringTheCapture", false, false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the App's voice overlay puts a screenshot: the attachments of the next prompt.
struct PromptAttachments : SelectedFilesTarget {
    // The list is taken by value, so it lives in the coroutine's own frame and does not depend on
    // the caller's.
    QCoro::Task<> processSelectedFiles(QList<QFileInfo> files) override {
        for (const QFileInfo& file : files) {
            attached.append(file.filePath());
        }
        // Nothing is awaited, but the co_return is what makes this function a coroutine and lets
        // it yield a Task without a return statement.
        co_return;
    }
    QStringList attached;
};

TEST_F(VoiceOverlayDesktop, ADragAttachesItsScreenshotToTheAppsPrompt) {
    ColourPeer colourPeer;
    ASSERT_NO_FATAL_FAILURE(colourPeer.place());
    auto world = makeWorld();
    NativeVoiceService voice(world->app);
    QWidget appRoot;
    auto attachments = std::make_shared<PromptAttachments>();
    (new CubitScope(&appRoot))->provideAs<SelectedFilesTarget>(attachments);
    // Made as a child of the widget whose scope holds the attachments; that root is the one link
    // between the overlay and this target.
    auto* appOverlay = new VoiceOverlay(voice, {}, &appRoot);
    settleEvents();
    ASSERT_EQ(world->call(QStringLiteral("startListening")), QStringLiteral("true"));
    ASSERT_TRUE(waitShown());

    const QPoint origin = probe.origin(colourPeer.peer.windowId());
    const QPoint from = QPoint(600, window->geometry().bottom() - 180) - origin;
    typist.movePointer(colourPeer.peer.windowId(), from.x(), from.y());
    typist.leftButton(true);
    // Ends 120 pixels to the right and 60 below the start, the size the saved picture is checked
    // for.
    typist.movePointer(colourPeer.peer.windowId(), from.x() + 120, from.y() + 60);
    typist.leftButton(false);
    // The selection vanishes once the overlay has handled the release, so from here the capture
    // has been asked for.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return world->manager->overlayWindow() && !window->view()->selectionRect(); }, kDesktopWaitMs));
    settleEvents();
    // Real time for the peer to repaint what the overlay uncovered; after it the manager's time
    // moves past the pause and the screen is read.
    QTest::qWait(300);
    world->advance(200ms);

    // The path has gone the whole way by now: from the host's event over the channel to the voice
    // service, and from the App's overlay to the attachment target.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !attachments->attached.isEmpty(); }, kDesktopWaitMs));
    EXPECT_EQ(attachments->attached,
              QStringList{runtime.path() + QStringLiteral("/quillox/voice-screenshots/") +
                          screenshotFiles().value(0)});
    EXPECT_EQ(QImage(attachments->attached.value(0)).size(), QSize(120, 60));
    EXPECT_FALSE(world->manager->isRecording());
    // Deleted by hand while the service and the attachments still exist. Qt takes a deleted child
    // off its parent, so the root does not delete it a second time.
    delete appOverlay;
    settleEvents();
}

TEST_F(VoiceOverlayDesktop, LooksRightOverAPeer) {
    ColourPeer colourPeer;
    ASSERT_NO_FATAL_FAILURE(colourPeer.place());
    auto world = makeWorld();
    VoiceOverlayViewModel& viewModel = *world->manager->overlayViewModel();
    world->manager->showOverlay();
    ASSERT_TRUE(waitShown());
    const QString variant = window->composited() ? QStringLiteral("composited") : QStringLiteral("strip");
    const VoiceOverlayView& view = *window->view();
    auto screen = [&](const QString& state) {
        // Real time for animations and for the compositor, if one runs, before the screen is read.
        QTest::qWait(400);
        const QImage image = X11Workspace::shared().grabScreenArea(QRect(0, 0, 1920, 1080));
        TestScreenshots::saveImage(image, QStringLiteral("voice_overlay_%1_%2").arg(variant, state));
        return image;
    };
    // Above the glow, or above the strip, the peer shows as it is.
    auto expectPeerAbove = [&](const QImage& image, qreal top) {
        // Looks 20 pixels above the given row, at the middle of the display and near its left
        // edge.
        EXPECT_EQ(image.pixelColor(960, int(top) - 20).rgb(), kPeerColour.rgb()) << variant.toStdString();
        EXPECT_EQ(image.pixelColor(100, int(top) - 20).rgb(), kPeerColour.rgb()) << variant.toStdString();
    };
    const int viewTop = window->geometry().top();

    QImage shown = screen(QStringLiteral("shown"));
    // The glow rises from the bottom edge, so its top is the view's bottom minus its height.
    expectPeerAbove(shown, viewTop + view.height() - view.currentGlowHeight());
    // The glow fades in from its top, row by row, with no step where it begins.
    const int glowTop = viewTop + view.height() - int(view.drawnGlowHeight());
    int largestStep = 0;
    // Starts 4 rows above the glow to include the place where it begins, but never above the
    // window, and goes 120 rows into it.
    for (int y = std::max(viewTop, glowTop - 4); y < glowTop + 120; ++y) {
        const QColor above = shown.pixelColor(960, y);
        const QColor below = shown.pixelColor(960, y + 1);
        // Keeps the largest change in one colour channel between two neighbouring rows; more than
        // 4 of 255 counts as a visible edge.
        largestStep =
            std::max({largestStep, std::abs(above.red() - below.red()),
                      std::abs(above.green() - below.green()), std::abs(above.blue() - below.blue())});
    }
    EXPECT_LE(largestStep, 4) << variant.toStdString();
    for (const QRectF& part : {view.leadingTextRect(), view.keyCapRect(), view.trailingTextRect()}) {
        EXPECT_TRUE(view.pillRect().contains(part));
    }
    // The strip sits on the display's last row, 1079 of a height of 1080, and must leave the peer
    // above it untouched.
    if (!window->composited()) {
        EXPECT_GE(window->height(), VoiceOverlayWindow::kStripMinHeight);
        EXPECT_EQ(window->geometry().bottom(), 1079);
        expectPeerAbove(shown, viewTop);
    }

    viewModel.updateTranscribedText(QStringLiteral(
        "This is what the user has said so far, long enough that the bubble above the prompt has to wrap it "
        "onto a second line of its own, centred like the first one, with room on both sides."));
    settleEvents();
    const QImage twoLines = screen(QStringLiteral("two_line_bubble"));
    const QRectF bubble = view.bubbleRect();
    // Leaves at least 40 pixels free at either side of the 1920-pixel display, and the whole
    // bubble on the screen.
    EXPECT_GE(bubble.left(), 40);
    EXPECT_LE(bubble.right(), 1920 - 40);
    EXPECT_GE(window->geometry().top() + bubble.top(), 0);
    // The bubble's ground is dark over the peer's green.
    const QColor insideBubble =
        twoLines.pixelColor(int(bubble.left()) + 6, viewTop + int(bubble.center().y()));
    // Taken 6 pixels inside the bubble's left edge at half its height. The peer's green channel is
    // 0x7f, or 127, so a dark ground drawn over it has to come out lower.
    EXPECT_LT(insideBubble.green(), kPeerColour.green()) << insideBubble.name().toStdString();

    viewModel.updateAudioLevel(10);
    settleEvents();
    const QImage loud = screen(QStringLiteral("level_10"));
    EXPECT_DOUBLE_EQ(view.currentGlowHeight(), 580);
    // The window's top is read anew, since the strip may have grown with the bubble. For an
    // overlay over the whole display, 1080 high with its top at 0, a glow of 580 begins at row 500
    // and the peer is checked at row 480.
    expectPeerAbove(loud, window->geometry().top() + view.height() - 580);
    if (!window->composited()) {
        // The strip keeps to the bubble's height; the loud glow stays within it.
        EXPECT_EQ(window->height(), std::max(VoiceOverlayWindow::kStripMinHeight, view.neededHeight()));
        EXPECT_LT(window->height(), 580);
        expectPeerAbove(loud, window->geometry().top());
        // Without text and sound nothing needs the extra height, and the strip has to shrink back
        // to its minimum.
        viewModel.updateTranscribedText({});
        viewModel.updateAudioLevel(0);
        settleEvents();
        const QImage quiet = screen(QStringLiteral("quiet_again"));
        EXPECT_EQ(window->height(), VoiceOverlayWindow::kStripMinHeight) << "the strip is back to its height";
        expectPeerAbove(quiet, window->geometry().top());
    }

    HostLogCapture log;
    // A start row inside the window for either layout. Over the whole display, with the top at 0,
    // it is 450; for a strip whose top is at 800 it is the larger of 820 and 450, less 800, which
    // is 20.
    const int dragTop = std::max(viewTop + 20, 450) - viewTop;
    typist.movePointer(windowId(), 300, dragTop);
    typist.leftButton(true);
    typist.movePointer(windowId(), 700, dragTop + 100);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.selectionRect() == QRectF(300, dragTop, 400, 100); },
                                kDesktopWaitMs));
    screen(QStringLiteral("mid_drag"));
    EXPECT_EQ(view.selectionRect(), QRectF(300, dragTop, 400, 100));
    // Draws the selection back to 1 by 0 pixels before the button comes up. Nothing is left to
    // capture, and the release is expected to stop the dictation as a click would.
    typist.movePointer(windowId(), 301, dragTop);
    typist.leftButton(false);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return log.count(QStringLiteral("[VoiceManager] 🛑 stopListening called")) == 1; },
        kDesktopWaitMs));
}

}  // namespace
