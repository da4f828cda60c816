/*
 * Checks the exact lines that the host's logging helpers and ScreenManager write, and how
 * OverlayWindowController takes down its window and event monitors. The log tests create their
 * capture first and mostly compare the whole list, so an extra line fails them as much as a
 * missing one. The overlay tests send events straight to a widget and watch through guarded
 * pointers which objects the controller has deleted.
 */
#include "host/accessibility/analytics_manager.h"
#include "host/general/debug_manager.h"
#include "host/general/log_shim.h"
#include "host/general/overlay_window_controller.h"
#include "host/general/screen_manager.h"

#include "host/host_log_capture.h"
#include "platform/desktop/running_application.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(HostLogLines, LogShimNamesTheFileLineAndRoutine) {
    HostLogCapture log;
    // Has to stay directly above the call: the shim reports its caller's line, which is this one
    // plus one.
    const int line = __LINE__ + 1;
    LogShim::info(QStringLiteral("observer added"));
    ASSERT_EQ(log.lines().size(), 1);
    const QString written = log.lines().first();
    EXPECT_TRUE(written.startsWith(QStringLiteral("[INFO] [host_log_test.cpp:%1] ").arg(line)))
        << written.toStdString();
    // TestBody is the method that the TEST macro wraps around this code.
    EXPECT_TRUE(written.contains(QStringLiteral("TestBody")));
    EXPECT_TRUE(written.endsWith(QStringLiteral(" - observer added")));
}

TEST(HostLogLines, AnalyticsWritesOnlyLogLines) {
    HostLogCapture log;
    AnalyticsManager::Accessibility::logServerInitializationError(
        RunningApplication{42, QStringLiteral("Editor"), {}, true});
    // An application without a name is logged as "Unknown".
    AnalyticsManager::Accessibility::logServerInitializationError(RunningApplication{43, {}, {}, true});
    AnalyticsManager::Accessibility::logObserverError(-25204, 42);
    EXPECT_EQ(log.lines(),
              (QStringList{QStringLiteral("⚠️ Analytics: AX server initialization error for Editor"),
                           QStringLiteral("⚠️ Analytics: AX server initialization error for Unknown"),
                           QStringLiteral("⚠️ Analytics: Observer error -25204 for PID 42")}));
}

TEST(HostLogLines, DebugManagerWritesNothingForAnEmptyText) {
    HostLogCapture log;
    DebugManager manager;
    // With no text set, not even the "Debug:" prefix is written.
    manager.printDebugText();
    EXPECT_TRUE(log.lines().isEmpty());
    manager.setDebugText(QStringLiteral("Debug information moved to ContextFetchingService"));
    manager.printDebugText();
    EXPECT_EQ(log.lines(),
              QStringList{QStringLiteral("📊 Debug: Debug information moved to ContextFetchingService")});
}

TEST(ScreenMonitoring, StartsAndStopsOnce) {
    HostLogCapture log;
    ScreenManager manager;
    QList<QScreen*> reported;
    int calls = 0;
    manager.setOnScreenChange([&](const QList<QScreen*>& screens) {
        reported = screens;
        ++calls;
    });
    manager.startMonitoring();
    manager.startMonitoring();
    // Called directly, as no screen is added or removed during the test.
    manager.handleScreenChange();
    manager.stopMonitoring();
    manager.stopMonitoring();
    // The one call comes from the change itself; starting to monitor does not report the present
    // screens.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(reported, QGuiApplication::screens());
    // Five calls give four lines: the second start warns, while the second stop is silent.
    EXPECT_EQ(log.lines(),
              (QStringList{QStringLiteral("✅ ScreenManager: Started monitoring screen changes"),
                           QStringLiteral("⚠️ ScreenManager: Already monitoring screen changes"),
                           QStringLiteral("📱 Screen configuration changed. Active screens: %1")
                               .arg(QGuiApplication::screens().size()),
                           QStringLiteral("✅ ScreenManager: Stopped monitoring screen changes")}));
}

TEST(ScreenMonitoring, DestroyingAMonitoringManagerStopsIt) {
    HostLogCapture log;
    {
        // The inner scope destroys the manager while the capture still listens, so the line its
        // destructor causes is recorded.
        ScreenManager manager;
        manager.startMonitoring();
    }
    EXPECT_EQ(log.count(QStringLiteral("✅ ScreenManager: Stopped monitoring screen changes")), 1);
}

// The members are QPointers, which turn null once their object is deleted. A test can thus see a
// deletion made by the controller, and TearDown can delete all three whatever the test did, since
// deleting null does nothing.
class OverlayTeardown : public testing::Test {
protected:
    void SetUp() override {
        window = new QWidget;
        eventMonitor = new QObject;
        localEventMonitor = new QObject;
        // Both objects filter the application's events, as monitors in use would, so removing them
        // has something to undo.
        qApp->installEventFilter(eventMonitor);
        qApp->installEventFilter(localEventMonitor);
        window->show();
    }
    void TearDown() override {
        delete window;
        delete eventMonitor;
        delete localEventMonitor;
    }
    static void send(QWidget* target, QEvent::Type type) {
        QEvent event(type);
        QApplication::sendEvent(target, &event);
        // The event is handled before sendEvent returns, but deleteLater waits for an event loop,
        // which these tests don't run. Delivering the deferred deletions here lets the tests see
        // their result at once.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QPointer<QWidget> window;
    QPointer<QObject> eventMonitor;
    QPointer<QObject> localEventMonitor;
};

TEST_F(OverlayTeardown, DeactivationHidesTheWindowAndRemovesTheMonitors) {
    OverlayWindowController controller(window, eventMonitor, localEventMonitor);
    send(window, QEvent::WindowDeactivate);
    EXPECT_FALSE(window->isVisible());
    // The controller lets go of the window without deleting it, as the visibility check above
    // still reaches it.
    EXPECT_EQ(controller.overlayWindow(), nullptr);
    EXPECT_FALSE(controller.hasEventMonitors());
    // The monitors are deleted as well, not just taken off the application.
    EXPECT_TRUE(eventMonitor.isNull());
    EXPECT_TRUE(localEventMonitor.isNull());
}

TEST_F(OverlayTeardown, CloseRemovesTheMonitorsAndKeepsTheWindow) {
    OverlayWindowController controller(window, eventMonitor, localEventMonitor);
    send(window, QEvent::Close);
    // Unlike deactivation, closing leaves the controller holding its window.
    EXPECT_EQ(controller.overlayWindow(), window.data());
    EXPECT_FALSE(controller.hasEventMonitors());
    // Removing once more, with no monitors left, changes nothing.
    controller.removeEventMonitors();
    EXPECT_FALSE(controller.hasEventMonitors());
}

TEST_F(OverlayTeardown, WithoutAWindowTheMonitorsStay) {
    OverlayWindowController controller(nullptr, eventMonitor, localEventMonitor);
    // Without a window there is no overlay to close, and the call leaves the monitors alone;
    // TearDown deletes them.
    controller.closeOverlay();
    EXPECT_TRUE(controller.hasEventMonitors());
    EXPECT_FALSE(eventMonitor.isNull());
}

}  // namespace
