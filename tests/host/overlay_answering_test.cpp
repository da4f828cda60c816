#include "host/general/app_delegate.h"
#include "host/general/caps_lock_monitor.h"
#include "host/general/focus_tracker.h"
#include "host/general/main_host_window.h"
#include "host/general/overlay_panel_window.h"
#include "host/general/permissions_service.h"

#include "engine/binary_messenger.h"
#include "engine/engine_view.h"
#include "host_log_capture.h"
#include "platform/desktop/x11_workspace.h"
#include "support/desktop_client.h"
#include "support/fake_clock.h"
#include "support/main_thread_watchdog.h"
#include "support/peer_app.h"
#include "support/settle_events.h"
#include "support/x11_typist.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The longest the main thread may go without taking an event: a few accessibility calls that run into
// their time-out on a loaded machine fit, a wait for ever does not.
constexpr auto kAnswerLimit = 10s;

// The host as the program sets it up, on the test desktop with the accessibility bus on, with the
// overlay panel shown over other applications.
class OverlayAnswering : public ::testing::Test {
protected:
    OverlayAnswering() {
        BinaryMessenger::connectPair(app, host);
        window.setupOverlayChannel(host);
        delegate.registerMainHostWindow(window, host);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    ~OverlayAnswering() override {
        if (OverlayPanelWindow* panel = delegate.overlayPanel()) {
            panel->hideImmediately();
        }
        delegate.hideOverlay();
    }

    OverlayPanelWindow& panel() { return *delegate.overlayPanel(); }
    // Shows the panel as Super+Shift+B does, or as the speech model's loading and failure cards do
    // without `takeFocus`, and waits until it has slid in on the screen.
    testing::AssertionResult showPanel(bool takeFocus = true) {
        delegate.showOverlay(takeFocus);
        if (!QTest::qWaitFor([this] { return !panel().isSliding(); }, kDesktopWaitMs)) {
            return testing::AssertionFailure() << "the panel keeps sliding";
        }
        // The X server's report of the last frame may trail the animation's end a little.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        if (!QTest::qWaitFor([&] { return screen.contains(panel().geometry()); }, kDesktopWaitMs)) {
            return testing::AssertionFailure()
                   << "the panel stays beyond the screen's edge at x " << panel().geometry().x();
        }
        return testing::AssertionSuccess();
    }
    // Clicks into the middle of `windowId` with the X server's pointer and waits until it is active.
    testing::AssertionResult clickInto(std::uint32_t windowId) {
        const std::optional<QRect> frame = X11Workspace::shared().windowFrame(windowId);
        if (!frame) {
            return testing::AssertionFailure() << "no frame for the window";
        }
        typist.movePointer(windowId, frame->width() / 2, frame->height() / 2);
        typist.leftButton(true);
        typist.leftButton(false);
        if (!QTest::qWaitFor([&] { return X11Workspace::shared().activeWindow() == windowId; },
                             kDesktopWaitMs)) {
            return testing::AssertionFailure() << "the click did not activate the window";
        }
        return testing::AssertionSuccess();
    }
    void type(const char* letters) {
        for (const char* letter = letters; *letter; ++letter) {
            typist.typeLetter(*letter);
        }
    }

    MainThreadWatchdog watchdog{kAnswerLimit};
    HostLogCapture log;
    BinaryMessenger app;
    BinaryMessenger host;
    FakeClock clock;
    CapsLockMonitor capsLock{clock};
    PermissionsService permissions;
    AppDelegate delegate{clock, X11Workspace::shared(), FocusTracker::shared(), capsLock, permissions};
    EngineView view;
    MainHostWindow window{view};
    Typist typist;
};

const QString kGtkPeer = QStringLiteral(QUILLOX_GTK_PEER_PATH);

TEST_F(OverlayAnswering, ThePanelShownOverOurOwnWindowSlidesIn) {
    DesktopClient editor(kGtkPeer, {QStringLiteral("Notes")});
    ASSERT_TRUE(editor.ready());
    ASSERT_TRUE(activateWindow(editor.windowId()));
    ASSERT_TRUE(activateWindow(static_cast<std::uint32_t>(window.winId())));

    ASSERT_TRUE(showPanel());
    EXPECT_TRUE(QTest::qWaitFor([this] { return panel().isActiveWindow(); }, kDesktopWaitMs));
    type("hello");
    settleEvents(10);
    ASSERT_TRUE(clickInto(editor.windowId()));
    type("abc");
    EXPECT_TRUE(editor.waitForLine(QStringLiteral("text abc")));
    settleEvents(10);
}

// Another client in front, the panel over it, then a click and typing back in that client: the host
// observes the client while the panel shows, through its AT-SPI tree when it has one.
struct FrontClientCase {
    const char* name;
    QString program;
    QStringList arguments;
    bool speaksAtspi;
};

class OverlayAnsweringWithClient : public OverlayAnswering,
                                   public ::testing::WithParamInterface<FrontClientCase> {};

TEST_P(OverlayAnsweringWithClient, ClickingAndTypingBackInTheClientKeepsTheHostAnswering) {
    DesktopClient client(GetParam().program, GetParam().arguments);
    ASSERT_TRUE(client.ready());
    ASSERT_TRUE(activateWindow(client.windowId()));
    ASSERT_TRUE(showPanel());

    ASSERT_TRUE(clickInto(client.windowId()));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return log.lines().filter(QStringLiteral("persistent observer")).size() > 0; },
                        kDesktopWaitMs));
    for (int round = 0; round < 3; ++round) {
        type("abc ");
        settleEvents(10);
    }
    if (GetParam().speaksAtspi) {
        EXPECT_TRUE(client.waitForLine(QStringLiteral("text abc abc abc")));
        // The text's changes reach the notification handling, which reads the text view's role and
        // states from the client before it notes them.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return log.count(
                           QStringLiteral("📊 Debug: Debug information moved to ContextFetchingService")) > 0;
            },
            kDesktopWaitMs));
    }
    // Back to the panel and out again, as a user goes on working.
    ASSERT_TRUE(activateWindow(static_cast<std::uint32_t>(panel().winId())));
    ASSERT_TRUE(clickInto(client.windowId()));
    type("xyz");
    settleEvents(10);
}

// The cards of the speech model's loading and failure show over the client, which keeps the keyboard until
// the user clicks into a card.
TEST_F(OverlayAnswering, APanelShownWithoutTheFocusLeavesTheKeysWithTheClient) {
    DesktopClient editor(kGtkPeer, {QStringLiteral("Notes")});
    ASSERT_TRUE(editor.ready());
    ASSERT_TRUE(activateWindow(editor.windowId()));
    type("ab");
    ASSERT_TRUE(editor.waitForLine(QStringLiteral("text ab")));

    ASSERT_TRUE(showPanel(false));
    ASSERT_TRUE(QTest::qWaitFor([this] { return panel().windowHandle()->isExposed(); }, kDesktopWaitMs));
    type("cd");
    EXPECT_TRUE(editor.waitForLine(QStringLiteral("text abcd"))) << "the keys went elsewhere";
    EXPECT_EQ(X11Workspace::shared().activeWindow(), editor.windowId());
    EXPECT_FALSE(panel().isActiveWindow());

    // The user clicks into the card, then back into the editor and types on.
    ASSERT_TRUE(clickInto(static_cast<std::uint32_t>(panel().winId())));
    ASSERT_TRUE(clickInto(editor.windowId()));
    type("ef");
    EXPECT_TRUE(editor.waitForLine(QStringLiteral("text abcdef")));
    settleEvents(10);
}

INSTANTIATE_TEST_SUITE_P(
    OverlayAnswering, OverlayAnsweringWithClient,
    ::testing::Values(FrontClientCase{"gtk_editor", kGtkPeer, {QStringLiteral("Notes")}, true},
                      FrontClientCase{"xterm", QStringLiteral("xterm"), {}, false}),
    [](const ::testing::TestParamInfo<FrontClientCase>& info) { return std::string(info.param.name); });

}  // namespace
