/*
 * Moves the focus between real windows and checks what FocusTracker reports through its callbacks,
 * what it remembers and what it logs. The fixture's callbacks append to lists; a test activates a
 * window, waits until the application callback has delivered its process id, and then looks at the
 * tracker. For one activation the window callback comes before the application callback, so that
 * wait covers both. Most tests activate their own window before tracking starts, which makes the
 * peer's activation a real change of focus.
 */
#include "host/general/focus_tracker.h"

#include "host/host_log_capture.h"
#include "host/own_window.h"
#include "support/peer_app.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

// The log is declared before the tracker, so it captures from the tracker's construction to the
// end of its destruction.
class FocusTracking : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ours.showExposed());
        tracker.setOnAppFocusChange([this](const RunningApplication& application) {
            focusedApps.append(application);
            order.append(QStringLiteral("app"));
        });
        tracker.setOnWindowFocusChange([this](const AxElement& window) {
            focusedWindows.append(window);
            order.append(QStringLiteral("window"));
        });
    }
    // The variable belongs to the whole process and would otherwise raise the log level of the
    // tests that follow.
    void TearDown() override { qunsetenv("QUILLOX_HOST_DEBUG"); }
    // Settles the events an activation brings before the next step looks at the tracker.
    static void settle() { QTest::qWait(0); }
    // Looks at the newest report only. If that already carries the wanted pid, this returns at
    // once, so it can't tell a second activation of the same application from the first.
    bool waitForApp(qint32 pid) {
        return QTest::qWaitFor([&] { return !focusedApps.isEmpty() && focusedApps.last().pid == pid; },
                               kDesktopWaitMs);
    }

    OwnWindow ours;
    HostLogCapture log;
    FocusTracker tracker{X11Workspace::shared()};
    QList<RunningApplication> focusedApps;
    QList<AxElement> focusedWindows;
    QStringList order;
};

TEST_F(FocusTracking, OurOwnWindowKeepsTheLastOtherApplication) {
    PeerApp peer({});
    ASSERT_TRUE(peer.ready());
    ASSERT_TRUE(ours.activate());
    tracker.startTracking();

    ASSERT_TRUE(activateWindow(peer.windowId()));
    ASSERT_TRUE(waitForApp(peer.pid()));
    ASSERT_TRUE(ours.activate());
    // This process is reported like any other application; it is left out only of the values kept
    // as last non-overlay.
    ASSERT_TRUE(waitForApp(static_cast<qint32>(QCoreApplication::applicationPid())));

    ASSERT_TRUE(tracker.currentFocusedApp());
    EXPECT_EQ(tracker.currentFocusedApp()->name, QStringLiteral("Quillox"));
    EXPECT_EQ(tracker.currentMainWindow()->windowId(), static_cast<std::uint32_t>(ours.winId()));
    ASSERT_TRUE(tracker.lastNonOverlayApp());
    EXPECT_EQ(tracker.lastNonOverlayApp()->pid, peer.pid());
    EXPECT_EQ(tracker.lastNonOverlayWindow()->windowId(), peer.windowId());
    // Compares the last four entries, two for each activation, so anything reported before them
    // doesn't matter.
    EXPECT_EQ(order.mid(order.size() - 4), (QStringList{QStringLiteral("window"), QStringLiteral("app"),
                                                        QStringLiteral("window"), QStringLiteral("app")}));
    // Which application the user turns to is for the debug log only.
    EXPECT_EQ(log.lines().filter(QStringLiteral("QuilloxPeer")).size(), 0)
        << log.lines().join(u'\n').toStdString();
    EXPECT_EQ(log.count(QStringLiteral("   📱 Main window:")), 0);
    EXPECT_EQ(tracker.screenOfFocusedApp(), ours.screen());
}

TEST_F(FocusTracking, AnApplicationWithoutAStandardWindowOnlyReportsTheApplication) {
    qputenv("QUILLOX_HOST_DEBUG", "1");
    PeerApp plain({});
    PeerApp fixed({QStringLiteral("--no-maximize")});
    ASSERT_TRUE(plain.ready());
    ASSERT_TRUE(fixed.ready());
    ASSERT_TRUE(ours.activate());
    tracker.startTracking();
    ASSERT_TRUE(activateWindow(plain.windowId()));
    ASSERT_TRUE(waitForApp(plain.pid()));
    // Drops the window that the first peer brought, so the list shows only what the second one
    // adds.
    focusedWindows.clear();

    ASSERT_TRUE(activateWindow(fixed.windowId()));
    ASSERT_TRUE(waitForApp(fixed.pid()));
    // An empty list is conclusive here, since a window report would have come before the
    // application report just awaited.
    EXPECT_TRUE(focusedWindows.isEmpty());
    EXPECT_EQ(log.count(QStringLiteral("   ⚠️ No main window found for QuilloxPeer")), 1);
    EXPECT_EQ(tracker.currentFocusedApp()->pid, fixed.pid());
    // The two current values now belong to different applications: the application has moved on,
    // while the window is still the last one that could be found. The last non-overlay application
    // stays with that window.
    EXPECT_EQ(tracker.currentMainWindow()->windowId(), plain.windowId());
    EXPECT_EQ(tracker.lastNonOverlayApp()->pid, plain.pid());
}

TEST_F(FocusTracking, StartingTwiceRegistersOnce) {
    // The focus line counted at the end is written only at the debug level.
    qputenv("QUILLOX_HOST_DEBUG", "1");
    PeerApp peer({});
    ASSERT_TRUE(peer.ready());
    ASSERT_TRUE(ours.activate());
    tracker.startTracking();
    tracker.startTracking();
    tracker.startTrackingSpaceChanges();
    tracker.startTrackingSpaceChanges();
    EXPECT_EQ(log.count(QStringLiteral("⚠️ FocusTracker: Already tracking focus")), 1);
    EXPECT_EQ(log.count(QStringLiteral("⚠️ FocusTracker: Already tracking space changes")), 1);
    ASSERT_TRUE(activateWindow(peer.windowId()));
    ASSERT_TRUE(waitForApp(peer.pid()));
    // The wait above ends at the first report; a second registration would deliver its own
    // afterwards, and this gives it the chance to show up.
    settle();
    EXPECT_EQ(focusedApps.size(), 1);
    EXPECT_EQ(log.count(QStringLiteral("🎯 Focus changed to:")), 1);
}

TEST_F(FocusTracking, AfterStoppingActivationsChangeNothing) {
    PeerApp first({});
    PeerApp second({QStringLiteral("--caption"), QStringLiteral("Other Window")});
    ASSERT_TRUE(first.ready());
    ASSERT_TRUE(second.ready());
    ASSERT_TRUE(ours.activate());
    tracker.startTracking();
    tracker.startTrackingSpaceChanges();
    ASSERT_TRUE(activateWindow(first.windowId()));
    ASSERT_TRUE(waitForApp(first.pid()));
    // One call ends the tracking of focus and of space changes, and the second call logs nothing,
    // so each line is counted once below.
    tracker.stopTracking();
    tracker.stopTracking();
    EXPECT_EQ(log.count(QStringLiteral("✅ FocusTracker: Stopped tracking focus")), 1);
    EXPECT_EQ(log.count(QStringLiteral("✅ FocusTracker: Stopped tracking space changes")), 1);

    ASSERT_TRUE(activateWindow(second.windowId()));
    // There is no report to wait for, so the events are merely given a turn before the values are
    // compared.
    settle();
    EXPECT_EQ(tracker.currentFocusedApp()->pid, first.pid());
    EXPECT_EQ(tracker.lastNonOverlayWindow()->windowId(), first.windowId());
    EXPECT_EQ(focusedApps.size(), 1);
    // The lookups still follow the workspace.
    EXPECT_EQ(tracker.focusedMainWindow()->windowId(), second.windowId());
}

TEST_F(FocusTracking, WindowTitlesAreLoggedOnlyAtTheDebugLevel) {
    PeerApp peer({QStringLiteral("--caption"), QStringLiteral("Private Notes")});
    ASSERT_TRUE(peer.ready());
    ASSERT_TRUE(ours.activate());
    qputenv("QUILLOX_HOST_DEBUG", "1");
    tracker.startTracking();
    ASSERT_TRUE(activateWindow(peer.windowId()));
    ASSERT_TRUE(waitForApp(peer.pid()));
    qunsetenv("QUILLOX_HOST_DEBUG");
    // The expected text stops at the opening bracket because count matches prefixes, which leaves
    // the frame's numbers out of the comparison.
    ASSERT_EQ(log.count(QStringLiteral("   📱 Main window: \"Private Notes\" frame: (")), 1)
        << log.lines().join('\n').toStdString();
}

TEST_F(FocusTracking, WithoutAReadableWindowTheScreenIsThePointers) {
    PeerApp fixed({QStringLiteral("--no-maximize")});
    ASSERT_TRUE(fixed.ready());
    ASSERT_TRUE(activateWindow(fixed.windowId()));
    // Tracking is never started on this one: both lookups ask for the present state and need no
    // earlier callback.
    FocusTracker fresh(X11Workspace::shared());
    EXPECT_EQ(fresh.focusedMainWindow(), std::nullopt);
    // There is no screen at the pointer's position if it lies outside all of them, and then the
    // primary screen is expected.
    QScreen* pointerScreen = QGuiApplication::screenAt(QCursor::pos());
    EXPECT_EQ(fresh.screenOfFocusedApp(), pointerScreen ? pointerScreen : QGuiApplication::primaryScreen());
}

}  // namespace
