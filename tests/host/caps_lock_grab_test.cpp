/*
 * Runs the CapsLock monitor against a real X server. A typist sends the key events, a separate xcb
 * connection plays the rival client that takes grabs, and the tests watch the tap count, the keys
 * a window receives and the server's Lock state. Results arrive with a delay, so tests wait for a
 * condition instead of checking at once. The Lock belongs to the whole desktop, which is why the
 * fixture clears it at the end.
 */
#include "host/general/caps_lock_monitor.h"

#include "caps_lock_state.h"
#include "host_log_capture.h"
#include "own_window.h"
#include "platform/time/clock.h"
#include "support/x11_keysyms.h"
#include "support/x11_typist.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Repeats the check between short runs of the event loop. The loop lets callbacks run, and the
// repeated check notices changes that come without a Qt event, such as the server's Lock state.
bool waitForCondition(const std::function<bool()>& condition) {
    const QDeadlineTimer deadline(kDesktopWaitMs);
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    // Asked once more, because the last run of events may have made it true just as the deadline
    // passed.
    return condition();
}

// Records the keys this program's window receives.
class KeyWindow : public OwnWindow {
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.append(event->key()); }
};

class CapsLockGrab : public ::testing::Test {
protected:
    CapsLockGrab() {
        monitor.setOnTap([this] { ++taps; });
    }
    ~CapsLockGrab() override {
        // The monitor has to stop first: the tap below must toggle the Lock in the usual way,
        // which a running monitor prevents.
        monitor.stop();
        // Leave the desktop as found: unlocked.
        if (capsLockLocked()) {
            tapCapsLock();
        }
        xcb_disconnect(probe);
    }

    // The reply itself is of no interest. The server handles one connection's requests in order,
    // so having the reply means that the earlier requests on this connection are done.
    void roundTrip() { std::free(xcb_get_input_focus_reply(probe, xcb_get_input_focus(probe), nullptr)); }
    void tapCapsLock() {
        typist.key(Keysym::kCapsLock, true);
        typist.key(Keysym::kCapsLock, false);
        typist.sync();
    }

    CapsLockMonitor monitor{Clock::system()};
    Typist typist;
    // A client of its own for the test's requests.
    xcb_connection_t* probe = xcb_connect(nullptr, nullptr);
    int taps = 0;
};

TEST_F(CapsLockGrab, ATapKeepsTheLockStateAndIsReported) {
    ASSERT_FALSE(capsLockLocked());
    monitor.start();
    ASSERT_TRUE(monitor.isStarted());
    tapCapsLock();
    ASSERT_TRUE(waitForCondition([this] { return taps == 1; }));
    EXPECT_FALSE(capsLockLocked());
    tapCapsLock();
    ASSERT_TRUE(waitForCondition([this] { return taps == 2; }));
    EXPECT_FALSE(capsLockLocked());
}

TEST_F(CapsLockGrab, ALockFoundAtTheStartIsCleared) {
    // Sent before the monitor starts, so the server still toggles the Lock and start() finds it
    // set.
    tapCapsLock();
    ASSERT_TRUE(waitForCondition([] { return capsLockLocked(); }));
    monitor.start();
    EXPECT_TRUE(waitForCondition([] { return !capsLockLocked(); }));
    tapCapsLock();
    ASSERT_TRUE(waitForCondition([this] { return taps == 1; }));
    EXPECT_FALSE(capsLockLocked());
}

// While another client holds the whole keyboard (a popup menu, a window's own grab) the passive grab
// never sees the key, and the server locks as usual; the monitor takes the Lock off again.
TEST_F(CapsLockGrab, AKeyTakenByAnotherClientsKeyboardGrabDoesNotLock) {
    monitor.start();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(probe)).data->root;
    xcb_grab_keyboard_reply_t* grab = xcb_grab_keyboard_reply(
        probe, xcb_grab_keyboard(probe, 1, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    ASSERT_TRUE(grab && grab->status == XCB_GRAB_STATUS_SUCCESS);
    std::free(grab);
    for (int tap = 0; tap < 3; ++tap) {
        tapCapsLock();
        // Gives the server time to set the Lock. A check straight after the tap could find it
        // still clear and pass before the monitor had anything to undo.
        QTest::qWait(100);
        EXPECT_TRUE(waitForCondition([] { return !capsLockLocked(); })) << "tap " << tap;
    }
    xcb_ungrab_keyboard(probe, XCB_CURRENT_TIME);
    // The next tap comes from the typist and not from this connection, so the release of the grab
    // must have reached the server before it is sent.
    roundTrip();
    EXPECT_EQ(taps, 0);
    tapCapsLock();
    ASSERT_TRUE(waitForCondition([this] { return taps == 1; }));
    EXPECT_FALSE(capsLockLocked());
}

TEST_F(CapsLockGrab, ApplicationsSeeOtherModifiersButNeverCapsLock) {
    KeyWindow window;
    ASSERT_TRUE(window.showExposed());
    ASSERT_TRUE(window.activate());
    monitor.start();
    // Shift is typed after CapsLock as a marker: once Shift has reached the window, a CapsLock
    // press sent earlier would have arrived as well, so its absence below proves something.
    tapCapsLock();
    typist.key(Keysym::kShiftL, true);
    typist.key(Keysym::kShiftL, false);
    typist.sync();
    ASSERT_TRUE(waitForCondition([&] { return window.keys.contains(Qt::Key_Shift) && taps == 1; }));
    EXPECT_FALSE(window.keys.contains(Qt::Key_CapsLock));
}

// The press starts a grab of the whole keyboard; keys typed and shortcuts pressed while the key is held
// still reach the window in front, and the hold still ends at the release.
TEST_F(CapsLockGrab, KeysTypedDuringAHoldReachTheFocusedWindow) {
    int holdStarts = 0;
    int holdEnds = 0;
    monitor.setOnHoldStart([&] { ++holdStarts; });
    monitor.setOnHoldEnd([&] { ++holdEnds; });
    KeyWindow window;
    ASSERT_TRUE(window.showExposed());
    ASSERT_TRUE(window.activate());
    monitor.start();

    typist.key(Keysym::kCapsLock, true);
    typist.sync();
    ASSERT_TRUE(waitForCondition([&] { return holdStarts == 1; }));
    for (const char letter : {'a', 'b', 'c'}) {
        typist.typeLetter(letter);
    }
    typist.chord(Keysym::kShiftL, 'd');
    // Three letters plus the chord's Shift and D make five key presses; releases are not recorded.
    ASSERT_TRUE(waitForCondition([&] { return window.keys.size() >= 5; }))
        << "keys that arrived: " << window.keys.size();
    EXPECT_EQ(holdEnds, 0) << "the key is still down";
    typist.key(Keysym::kCapsLock, false);
    typist.sync();
    ASSERT_TRUE(waitForCondition([&] { return holdEnds == 1; }));
    EXPECT_EQ(window.keys, (QList<int>{Qt::Key_A, Qt::Key_B, Qt::Key_C, Qt::Key_Shift, Qt::Key_D}));
    EXPECT_EQ(taps, 0);
    EXPECT_TRUE(waitForCondition([] { return !capsLockLocked(); }));
}

TEST_F(CapsLockGrab, ASecondStartKeepsTheOneGrab) {
    HostLogCapture log;
    monitor.start();
    monitor.start();
    EXPECT_EQ(log.count(QStringLiteral("✅ Smart CapsLock Monitor started successfully")), 1);
    EXPECT_EQ(log.count(QStringLiteral("⚠️ Smart CapsLock Monitor already running")), 1);
    tapCapsLock();
    ASSERT_TRUE(waitForCondition([this] { return taps == 1; }));
    EXPECT_FALSE(capsLockLocked());
}

TEST_F(CapsLockGrab, CapsLockTogglesAgainOnceTheGrabIsGone) {
    {
        // The monitor ends with the block and without a call to stop(), so its destructor has to
        // give the key back. The fixture's own monitor is not started in this test.
        CapsLockMonitor other(Clock::system());
        other.start();
        ASSERT_TRUE(other.isStarted());
    }
    tapCapsLock();
    EXPECT_TRUE(waitForCondition([] { return capsLockLocked(); }));
}

TEST_F(CapsLockGrab, SaysWhenAnotherProgramHoldsTheKey) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(probe)).data->root;
    // The grab covers every modifier combination, so the server refuses another client's grab of
    // this key whatever modifiers that one names.
    xcb_grab_key(probe, 1, root, XCB_MOD_MASK_ANY, typist.code(Keysym::kCapsLock), XCB_GRAB_MODE_ASYNC,
                 XCB_GRAB_MODE_ASYNC);
    // The rival grab must be in place before the monitor asks for the same key, or the monitor
    // could win.
    roundTrip();
    HostLogCapture log;
    monitor.start();
    EXPECT_FALSE(monitor.isStarted());
    EXPECT_EQ(log.count(QStringLiteral(
                  "❌ Failed to create CapsLock event tap: another program holds the CapsLock key")),
              1);
    xcb_ungrab_key(probe, typist.code(Keysym::kCapsLock), root, XCB_MOD_MASK_ANY);
    xcb_flush(probe);
}

}  // namespace
