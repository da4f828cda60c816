/*
 * Runs the observers manager against a real desktop: a peer process and our own window take turns
 * being active while the tests read the resulting log lines and delegate calls. The first fixture
 * watches the manager alone, through a delegate that logs into the same capture, so the order
 * between the two can be compared. The second fixture extends the chain from that delegate to the
 * notification handling and on to a recording windows delegate. Events arrive through the event
 * loop, so tests wait for a line or call before asserting, and clear the recordings between
 * phases.
 */
#include "host/accessibility/accessibility_notifications_delegate.h"
#include "host/accessibility/accessibility_notifications_manager.h"
#include "host/accessibility/observers/accessibility_observers_manager.h"

#include "host/host_log_capture.h"
#include "host/own_window.h"
#include "support/fake_clock.h"
#include "support/peer_app.h"
#include "support/x11_typist.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Writes each report into the host log, so its place among the manager's lines shows; notifications go to
// `forwardTo` when set, as they do from the observers to the notification handling.
class LoggingObserversDelegate final : public AccessibilityObserversDelegate {
public:
    void appActivated(const std::optional<QString>& name, qint32 pid) override {
        HostLog::line(
            QStringLiteral("delegate appActivated %1 %2").arg(name.value_or(QStringLiteral("-"))).arg(pid));
        if (forwardTo) {
            forwardTo->appActivated(name, pid);
        }
    }
    void appDeactivated(const std::optional<QString>& name, qint32 pid) override {
        HostLog::line(
            QStringLiteral("delegate appDeactivated %1 %2").arg(name.value_or(QStringLiteral("-"))).arg(pid));
        if (forwardTo) {
            forwardTo->appDeactivated(name, pid);
        }
    }
    void notificationReceived(const QString& notification, const AxElement& element, qint32 pid) override {
        // Collected here instead of being logged: managerLines() keeps every line that starts with
        // "delegate ", so logging these would upset the tests that compare its exact contents.
        notifications.append(notification);
        if (forwardTo) {
            forwardTo->notificationReceived(notification, element, pid);
        }
    }

    std::shared_ptr<AccessibilityObserversDelegate> forwardTo;
    QStringList notifications;
};

// Flattens each callback into one record, so tests can search by a short text and still check
// which window and screen it came with.
class RecordingWindowsDelegate final : public AccessibilityNotificationsDelegate {
public:
    void windowActivated(const AxElement& window, QScreen* screen) override {
        calls.append({QStringLiteral("activated"), window.hash(), screen});
    }
    void windowRestored(const AxElement& window, QScreen* screen) override {
        calls.append({QStringLiteral("restored"), window.hash(), screen});
    }
    void windowMinimized(const TrackedWindow& window) override {
        // The tracked form of a window is passed without a screen, so the record holds null here
        // and in the two callbacks below.
        calls.append({QStringLiteral("minimized"), window.hash, nullptr});
    }
    void windowClosed(const TrackedWindow& window) override {
        calls.append({QStringLiteral("closed"), window.hash, nullptr});
    }
    void windowTitleChanged(const TrackedWindow& window) override {
        calls.append({QStringLiteral("title ") + window.title, window.hash, nullptr});
    }
    void focusedElementChanged(qint32 pid, AppObservation observation) override {
        // A focus change names a process and not a window, so it is stored with window 0. Tests
        // that check the window of every call must accept that value.
        calls.append({QStringLiteral("focus %1 %2").arg(pid).arg(static_cast<int>(observation)), 0, nullptr});
    }

    struct Call {
        QString what;
        std::size_t window;
        QScreen* screen;
    };
    bool saw(const QString& what) const {
        return std::any_of(calls.cbegin(), calls.cend(), [&](const Call& call) { return call.what == what; });
    }
    QList<Call> calls;
};

class AccessibilityObservers : public testing::Test {
protected:
    // Makes our own window the active one and connects the delegate, but leaves start() to each
    // test, because some check what happens without it or when it is called twice.
    void SetUp() override {
        ASSERT_TRUE(ours.showExposed());
        ASSERT_TRUE(ours.activate());
        manager.setDelegate(delegate);
    }
    // Runs after every test, including those that already stopped the manager or never started it,
    // so stop() has to tolerate both.
    void TearDown() override { manager.stop(); }

    static QString reference(const PeerApp& peer) {
        return QStringLiteral("`QuilloxPeer` (%1)").arg(peer.pid());
    }
    // "LEVEL message" of the manager's lines, without the place they were written from.
    QStringList managerLines() const {
        QStringList lines;
        for (const QString& line : log.lines()) {
            if (line.startsWith(QLatin1String("delegate "))) {
                lines.append(line);
            } else if (line.contains(QLatin1String("accessibility_observers_manager.cpp:"))) {
                // Takes the level from between the brackets and the message from after the first "
                // - ", so a line shaped like "[INFO] accessibility_observers_manager.cpp:12 -
                // Application activated" becomes "INFO Application activated". A later " - "
                // inside the message is kept.
                lines.append(line.section(QLatin1Char(']'), 0, 0).mid(1) + QLatin1Char(' ') +
                             line.section(QLatin1String(" - "), 1));
            }
        }
        return lines;
    }
    testing::AssertionResult waitForLine(const QString& line) {
        // Keeps the event loop running while it waits, which lets the awaited events arrive. The
        // line must match in full, and one that is already in the log succeeds at once.
        if (QTest::qWaitFor([&] { return managerLines().contains(line); }, kDesktopWaitMs)) {
            return testing::AssertionSuccess();
        }
        return testing::AssertionFailure() << "the lines so far:\n"
                                           << managerLines().join(u'\n').toStdString();
    }

    OwnWindow ours;
    // Destroyed after the manager, since members go in reverse order of declaration, so the
    // capture is still in place while the manager is torn down.
    HostLogCapture log;
    AccessibilityObserversManager manager{X11Workspace::shared()};
    std::shared_ptr<LoggingObserversDelegate> delegate = std::make_shared<LoggingObserversDelegate>();
};

TEST_F(AccessibilityObservers, FollowAPeerThroughActivationsAndLeavingForUs) {
    PeerApp peer({});
    ASSERT_TRUE(peer.ready());
    // Takes activation back from the freshly started peer, so that activating the peer later is a
    // real change that happens while the manager is listening.
    ASSERT_TRUE(ours.activate());
    manager.start();
    const QString ref = reference(peer);

    ASSERT_TRUE(activateWindow(peer.windowId()));
    // This is the last line of the expected sequence; once it is there, the whole list below can
    // be compared without racing the events.
    ASSERT_TRUE(waitForLine(QStringLiteral("INFO Persistent observer registered for ") + ref));
    EXPECT_EQ(managerLines(),
              (QStringList{QStringLiteral("INFO Application %1 activated").arg(ref),
                           QStringLiteral("delegate appActivated QuilloxPeer %1").arg(peer.pid()),
                           QStringLiteral("INFO Registering observers for ") + ref,
                           QStringLiteral("INFO Observer registered for ") + ref,
                           QStringLiteral("INFO Registering persistent observers for ") + ref,
                           QStringLiteral("INFO Persistent observer registered for ") + ref}));
    EXPECT_EQ(manager.observedPids(), QList<qint32>{peer.pid()});
    EXPECT_EQ(manager.persistentlyObservedPids(), QList<qint32>{peer.pid()});

    // Leaving for our own window: only the debug line, the observers stay, our activation is not observed.
    log.clear();
    ASSERT_TRUE(ours.activate());
    ASSERT_TRUE(waitForLine(QStringLiteral("DEBUG Tessal is active, ignoring deactivation of ") + ref));
    // Handles events that are already queued, so a surplus line would be in the log before the
    // lines are counted.
    QTest::qWait(0);
    EXPECT_EQ(managerLines().size(), 1) << managerLines().join(u'\n').toStdString();
    EXPECT_EQ(manager.observedPids(), QList<qint32>{peer.pid()});

    // Coming back replaces the regular observer and keeps the persistent one.
    log.clear();
    ASSERT_TRUE(activateWindow(peer.windowId()));
    ASSERT_TRUE(waitForLine(QStringLiteral("DEBUG Persistent observer already registered for ") + ref));
    const QStringList lines = managerLines();
    // indexOf gives -1 for a missing line. Requiring the first position to be at least 0 and the
    // others to increase strictly proves that all three lines exist and come in this order.
    const qsizetype stopped =
        lines.indexOf(QStringLiteral("INFO Stopped observing notifications for ") + ref);
    const qsizetype registering = lines.indexOf(QStringLiteral("INFO Registering observers for ") + ref);
    const qsizetype registered = lines.indexOf(QStringLiteral("INFO Observer registered for ") + ref);
    EXPECT_TRUE(stopped >= 0 && stopped < registering && registering < registered)
        << lines.join(u'\n').toStdString();
    // The line about an observer being already registered does not contain this text, so a match
    // would mean that the persistent observer was set up a second time.
    EXPECT_EQ(lines.filter(QStringLiteral("Registering persistent")).size(), 0);
}

TEST_F(AccessibilityObservers, StartingTwiceSubscribesOnceAndStopEmptiesBothMaps) {
    PeerApp peer({});
    ASSERT_TRUE(peer.ready());
    ASSERT_TRUE(ours.activate());
    manager.start();
    manager.start();
    ASSERT_TRUE(activateWindow(peer.windowId()));
    ASSERT_TRUE(waitForLine(QStringLiteral("INFO Persistent observer registered for ") + reference(peer)));
    QTest::qWait(0);
    // If the second start() had subscribed again, one activation would reach the delegate twice.
    EXPECT_EQ(managerLines().filter(QStringLiteral("delegate appActivated")).size(), 1);

    log.clear();
    manager.stop();
    const QString ref = reference(peer);
    EXPECT_TRUE(manager.observedPids().isEmpty());
    EXPECT_TRUE(manager.persistentlyObservedPids().isEmpty());
    // The exact list also fixes the order of shutdown: the regular observer, then the persistent
    // one, then the observer of our own process.
    EXPECT_EQ(managerLines(),
              (QStringList{QStringLiteral("INFO Stopped observing notifications for ") + ref,
                           QStringLiteral("INFO Stopped observing persistent notifications for ") + ref,
                           QStringLiteral("INFO Stopped own process observer for `Quillox` (%1)")
                               .arg(QCoreApplication::applicationPid())}));
    // Stopped: the next activation reaches nobody.
    log.clear();
    // Our window goes first so that the peer's activation is again a change; activating a window
    // that is already active might produce no event and prove nothing.
    ASSERT_TRUE(ours.activate());
    ASSERT_TRUE(activateWindow(peer.windowId()));
    QTest::qWait(0);
    EXPECT_TRUE(managerLines().isEmpty());
}

TEST_F(AccessibilityObservers, StopWithoutStartWritesTheOwnProcessLine) {
    // The own-process line is written even though nothing was started, and no line about an
    // observed application comes with it.
    manager.stop();
    EXPECT_EQ(managerLines(),
              QStringList{QStringLiteral("INFO Stopped own process observer for `Quillox` (%1)")
                              .arg(QCoreApplication::applicationPid())});
    EXPECT_FALSE(manager.isStarted());
}

TEST_F(AccessibilityObservers, APeerWithoutATreeGetsNoObserver) {
    PeerApp peer({QStringLiteral("--accessibility-off")});
    ASSERT_TRUE(peer.ready());
    ASSERT_TRUE(ours.activate());
    manager.start();
    ASSERT_TRUE(activateWindow(peer.windowId()));
    const QString ref = reference(peer);
    const QString observerFailure = QStringLiteral("ERROR Failed to register observer for ") + ref;
    const QString persistentObserverFailure =
        QStringLiteral("ERROR Failed to register persistent observer for ") + ref;
    // Waits for the persistent observer's failure and then expects the regular one to be in the
    // log already, so the regular attempt has to come first.
    ASSERT_TRUE(waitForLine(persistentObserverFailure));
    const QStringList lines = managerLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("ERROR AXServer not fully initialized")));
    EXPECT_TRUE(lines.contains(observerFailure));
    // The window manager may hand the peer the activation more than once; each activation tries both
    // observers again, and every failure is reported once.
    const qsizetype failures = lines.count(observerFailure) + lines.count(persistentObserverFailure);
    EXPECT_EQ(log.count(QStringLiteral("⚠️ Analytics: Observer error -25204 for PID %1").arg(peer.pid())),
              failures);
    EXPECT_TRUE(manager.observedPids().isEmpty());
    EXPECT_TRUE(manager.persistentlyObservedPids().isEmpty());
}

// The whole road: workspace and AT-SPI events, the observers, the notification handling, its delegate.
class NotificationDispatch : public AccessibilityObservers {
protected:
    // Completes the chain: the manager reports to the logging delegate, which forwards to the
    // notification handling, which calls the recording delegate. The base set-up runs first and
    // hands the manager the logging delegate.
    void SetUp() override {
        AccessibilityObservers::SetUp();
        delegate->forwardTo = notifications;
        notifications->addDelegate(windows);
    }
    bool waitFor(const QString& what) {
        // Looks at everything recorded since the calls were last cleared, so an older call of the
        // same kind satisfies it immediately.
        return QTest::qWaitFor([&] { return windows->saw(what); }, kDesktopWaitMs);
    }

    // Time in the notification handling moves when a test advances this clock, so delays can be
    // checked to the millisecond without real waiting.
    FakeClock clock;
    std::shared_ptr<AccessibilityNotificationsManager> notifications =
        std::make_shared<AccessibilityNotificationsManager>(clock);
    std::shared_ptr<RecordingWindowsDelegate> windows = std::make_shared<RecordingWindowsDelegate>();
};

TEST_F(NotificationDispatch, WindowEventsOfAPeerReachTheDelegate) {
    PeerApp peer({QStringLiteral("--caption"), QStringLiteral("Peer Window")});
    ASSERT_TRUE(peer.ready());
    ASSERT_TRUE(ours.activate());
    manager.start();
    ASSERT_TRUE(activateWindow(peer.windowId()));
    ASSERT_TRUE(waitFor(QStringLiteral("activated")));
    // Read while the window is still open, because the last step closes it and its calls are
    // compared with this value too.
    const std::size_t window = peer.window().hash();
    EXPECT_EQ(windows->calls.first().window, window);
    EXPECT_NE(windows->calls.first().screen, nullptr);
    ASSERT_EQ(notifications->windowsManager().trackedWindows().size(), 1);
    EXPECT_EQ(notifications->currentSource(), QStringLiteral("QuilloxPeer"));

    // The steps share one window and depend on their order: restore needs the minimise before it,
    // and close must be last. Moving and resizing are both reported to the delegate as an
    // activation. The expected title carries the application's name after the text that was sent.
    const struct {
        QString command;
        QString notification;
        QString call;
    } steps[] = {
        {QStringLiteral("move 320 240"), QStringLiteral("AXWindowMoved"), QStringLiteral("activated")},
        {QStringLiteral("resize 400 300"), QStringLiteral("AXWindowResized"), QStringLiteral("activated")},
        {QStringLiteral("minimise"), QStringLiteral("AXWindowMiniaturized"), QStringLiteral("minimized")},
        {QStringLiteral("restore"), QStringLiteral("AXWindowDeminiaturized"), QStringLiteral("restored")},
        {QStringLiteral("rename Renamed Window"), QStringLiteral("AXTitleChanged"),
         QStringLiteral("title Renamed Window - QuilloxPeer")},
        {QStringLiteral("close"), QStringLiteral("AXUIElementDestroyed"), QStringLiteral("closed")},
    };
    for (const auto& step : steps) {
        // Without clearing, the resize step would be satisfied at once by the "activated" call
        // left over from the move step.
        windows->calls.clear();
        delegate->notifications.clear();
        ASSERT_TRUE(peer.send(step.command));
        EXPECT_TRUE(waitFor(step.call)) << step.command.toStdString();
        EXPECT_TRUE(delegate->notifications.contains(step.notification)) << step.command.toStdString();
        for (const auto& call : windows->calls) {
            // Besides the peer's window, 0 is allowed for the focus changes that may accompany a
            // step.
            EXPECT_TRUE(call.window == window || call.window == 0) << step.command.toStdString();
        }
    }
    EXPECT_TRUE(notifications->windowsManager().trackedWindows().isEmpty());
}

TEST_F(NotificationDispatch, TypingInAFieldWritesOneDebugLineHalfASecondAfterTheLastKey) {
    PeerApp peer({});
    ASSERT_TRUE(peer.ready());
    ASSERT_TRUE(ours.activate());
    manager.start();
    ASSERT_TRUE(activateWindow(peer.windowId()));
    // Typing starts only after the observer is registered, so that no value change is lost before
    // anyone listens.
    ASSERT_TRUE(waitForLine(QStringLiteral("INFO Observer registered for ") + reference(peer)));

    Typist typist;
    for (const char letter : {'a', 'b', 'c', 'd', 'e'}) {
        typist.typeLetter(letter);
    }
    // Five letters should give at least five value changes. Waiting for them all means that none
    // arrives later and restarts the delay while the clock is being advanced.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return delegate->notifications.count(QStringLiteral("AXValueChanged")) >= 5; },
                        kDesktopWaitMs));
    const QString line = QStringLiteral("📊 Debug: Debug information moved to ContextFetchingService");
    // The value changes leave a single pending call between them, not one each, so a burst of
    // typing leads to one line.
    EXPECT_EQ(clock.pendingCalls(), 1u);
    // 499 ms is still too early and one more makes 500, when the line appears. The further 2000 ms
    // show that the call does not repeat.
    clock.advance(std::chrono::milliseconds(499));
    EXPECT_EQ(log.count(line), 0);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(log.count(line), 1);
    clock.advance(std::chrono::milliseconds(2000));
    EXPECT_EQ(log.count(line), 1);
}

TEST_F(NotificationDispatch, RestoringAWindowNeverTrackedDoesNothing) {
    PeerApp peer({});
    ASSERT_TRUE(peer.ready());
    // Handed straight to the notification handling, without starting the manager, so no earlier
    // event can have made the window tracked. Neither a restore of an unknown window nor an
    // unfamiliar notification name may add it or call the delegate.
    notifications->notificationReceived(QStringLiteral("AXWindowDeminiaturized"), peer.window(), peer.pid());
    notifications->notificationReceived(QStringLiteral("AXSomethingNew"), peer.window(), peer.pid());
    EXPECT_TRUE(windows->calls.isEmpty());
    EXPECT_TRUE(notifications->windowsManager().trackedWindows().isEmpty());
}

}  // namespace
