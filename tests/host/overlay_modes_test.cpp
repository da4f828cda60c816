/*
 * Drives the host's overlay mode through a paired App and host messenger on a real X desktop. The
 * fixture calls host methods as the App does and appends replies and mode reports to one list, so
 * a test can compare content and order together. One engine view moves between the main window and
 * the overlay panel, and tests check which of the two holds it. Window properties and the keyboard
 * focus are read over separate xcb connections, so they show what the X server holds rather than
 * what Qt believes. Time for Caps Lock and delayed calls comes from a fake clock, while slides and
 * window manager answers take real time and are waited for.
 */
#include "host/accessibility/accessibility_notifications_manager.h"
#include "host/general/app_delegate.h"
#include "host/general/caps_lock_monitor.h"
#include "host/general/focus_tracker.h"
#include "host/general/link_channel.h"
#include "host/general/main_host_window.h"
#include "host/general/overlay_panel_window.h"
#include "host/general/permissions_service.h"
#include "host/general/screen_manager.h"
#include "host/general/single_instance.h"
#include "host/general/voice_control.h"

#include "engine/binary_messenger.h"
#include "engine/engine_view.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "engine/missing_plugin_exception.h"
#include "host_log_capture.h"
#include "platform/desktop/x11_workspace.h"
#include "support/fake_clock.h"
#include "support/peer_app.h"
#include "support/settle_events.h"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>

#include <xcb/xcb.h>

#include <cstring>

namespace {

// Passing 0 for only-if-exists makes the server create an unknown atom, so asking for a property
// that nobody has set yet reads as an empty property instead of ending in a request with no atom.
xcb_atom_t internTestAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

// Asks for one 32-bit unit of the property over a connection of its own. A property that is absent
// or of another type comes back with no value bytes, so the result is nullopt and a comparison
// with a number fails.
std::optional<std::uint32_t> windowCardinal(xcb_window_t window, const char* property) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    xcb_get_property_reply_t* value =
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, window, internTestAtom(connection, property),
                                                XCB_ATOM_CARDINAL, 0, 1),
                               nullptr);
    std::optional<std::uint32_t> result;
    // The length is in bytes, so 4 means exactly one 32-bit value.
    if (value && xcb_get_property_value_length(value) == 4) {
        result = *static_cast<const std::uint32_t*>(xcb_get_property_value(value));
    }
    std::free(value);
    xcb_disconnect(connection);
    return result;
}

// The window that has the keyboard focus of the X server.
xcb_window_t inputFocus() {
    // A fresh connection asks the server itself, independent of the focus events Qt has handled so
    // far. Without a reply the result is XCB_NONE, which matches no window.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const xcb_window_t focus = reply ? reply->focus : XCB_NONE;
    std::free(reply);
    xcb_disconnect(connection);
    return focus;
}

// The names of the atoms in an ATOM-list property of `window`.
QStringList windowAtomNames(xcb_window_t window, const char* property) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    QStringList names;
    // The limit of 64 counts 32-bit units, so at most 64 atoms are read; any further ones would be
    // left out of the list.
    xcb_get_property_reply_t* value = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, internTestAtom(connection, property), XCB_ATOM_ATOM, 0, 64),
        nullptr);
    if (value) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(value));
        // The length is in bytes and an atom takes four: a reply of 12 bytes holds three atoms.
        for (int i = 0; i < xcb_get_property_value_length(value) / 4; ++i) {
            xcb_get_atom_name_reply_t* name =
                xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atoms[i]), nullptr);
            // The name in the reply is not null-terminated, so its length has to be passed along.
            names.append(
                QString::fromLatin1(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name)));
            std::free(name);
        }
        std::free(value);
    }
    xcb_disconnect(connection);
    return names;
}

// The App's end of the overlay channel: records replies and mode reports in the order they arrive.
class OverlayModes : public ::testing::Test {
protected:
    // The messengers are joined before either side binds a channel, and the main window is
    // registered with the delegate before it is shown. Tests therefore start with a visible main
    // window and no overlay panel.
    OverlayModes() {
        BinaryMessenger::connectPair(app, host);
        window.setupOverlayChannel(host);
        delegate.registerMainHostWindow(window, host);
        // Notes a host message as one line, such as "onOverlayModeChanged isOverlay=true". A
        // missing isOverlay argument reads as false, because an invalid QVariant converts to
        // false.
        appChannel.setMethodCallHandler([this](const MethodCall& call) -> QCoro::Task<QVariant> {
            traffic.append(call.method + QStringLiteral(" isOverlay=") +
                           (call.arguments.toMap().value(QStringLiteral("isOverlay")).toBool()
                                ? QStringLiteral("true")
                                : QStringLiteral("false")));
            // The empty QVariant answers the host with null, so a host call that awaits its reply
            // can go on.
            co_return QVariant();
        });
        window.show();
        // An ASSERT macro returns from its function, which a constructor does not allow, so a
        // failed wait is only recorded here.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Tests that never show the panel have none to hide. Hiding at once, rather than sliding out,
    // leaves no animation to run on while the members are destroyed.
    ~OverlayModes() override {
        if (OverlayPanelWindow* panel = delegate.overlayPanel()) {
            panel->hideImmediately();
        }
    }

    // Calls `method` as the App does and waits until the reply and what the host sends after it arrived.
    void call(const QString& method, int expectedMessages = 1) {
        // The target counts lines in the traffic list, the reply being one of them. With an empty
        // list and expectedMessages 2, the wait ends once the reply and one mode report are in;
        // lines left over from earlier calls are already part of the starting size.
        const qsizetype target = traffic.size() + expectedMessages;
        // The coroutine may outlive this statement while its reply is pending, and the lambda
        // object does not. It therefore captures nothing and takes the fixture and the name as
        // parameters, which are kept in the coroutine's frame.
        [](OverlayModes* self, QString name) -> QCoro::Task<> {
            try {
                const QVariant result = co_await self->appChannel.invokeMethod(name);
                self->traffic.append(QStringLiteral("reply ") + name + QStringLiteral(": ") +
                                     (result.isNull() ? QStringLiteral("null") : QStringLiteral("value")));
                // Only a successful reply replaces lastReply; after a call that is not implemented
                // it still holds the previous answer. No suspension lies between the traffic line
                // and this one, so both are in place when the wait sees the new line.
                self->lastReply = result;
            } catch (const MissingPluginException&) {
                self->traffic.append(QStringLiteral("reply ") + name + QStringLiteral(": not implemented"));
            }
        }(this, method);
        EXPECT_TRUE(QTest::qWaitFor([&] { return traffic.size() >= target; }, kDesktopWaitMs))
            << method.toStdString();
        // Lets messages beyond the expected number arrive too, so that an exact comparison of the
        // traffic also catches a surplus report.
        settleEvents();
    }
    // Hands over the lines and leaves the list empty, so the next comparison covers only what
    // follows.
    QStringList takeTraffic() { return std::exchange(traffic, {}); }
    // Needs an existing panel: the delegate returns null until a show or
    // ensureOverlayPanelExists() has created one. Tests that expect no panel ask the delegate
    // directly.
    OverlayPanelWindow& panel() { return *delegate.overlayPanel(); }
    // Returns at once when no slide is running, so it belongs after the call that starts one.
    bool waitForSlideEnd() {
        return QTest::qWaitFor([this] { return !panel().isSliding(); }, kDesktopWaitMs);
    }

    // Members are built in this order and destroyed in reverse, and later ones hold on to earlier
    // ones: the channel needs its messenger, the delegate the clock, the Caps Lock monitor and the
    // permissions, and the window its view. Keep a new member below whatever it is built from.
    BinaryMessenger app;
    BinaryMessenger host;
    MethodChannel appChannel{QStringLiteral("com.halvorix.overlay"), app};
    FakeClock clock;
    CapsLockMonitor capsLock{clock};
    PermissionsService permissions;
    AppDelegate delegate{clock, X11Workspace::shared(), FocusTracker::shared(), capsLock, permissions};
    EngineView view;
    MainHostWindow window{view};
    QStringList traffic;
    QVariant lastReply;
};

TEST_F(OverlayModes, ShowRepliesAtOnceAndReportsTheOverlayAfterwards) {
    // Two messages are awaited because the reply comes first and the mode report follows it;
    // waiting for the reply alone would not guarantee that the report is there.
    call(QStringLiteral("showOverlayAnimated"), 2);
    EXPECT_EQ(takeTraffic(), (QStringList{QStringLiteral("reply showOverlayAnimated: null"),
                                          QStringLiteral("onOverlayModeChanged isOverlay=true")}));
    EXPECT_TRUE(panel().isVisible());
    EXPECT_EQ(panel().contentView(), &view);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(delegate.areObserversEnabled());
    const auto panelWindow = static_cast<xcb_window_t>(panel().winId());
    EXPECT_EQ(windowAtomNames(panelWindow, "_NET_WM_WINDOW_TYPE"), QStringList{"_NET_WM_WINDOW_TYPE_DOCK"});
    const QStringList states = windowAtomNames(panelWindow, "_NET_WM_STATE");
    for (const char* state :
         {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        EXPECT_TRUE(states.contains(QString::fromLatin1(state)))
            << state << " in " << states.join(' ').toStdString();
    }
    // openbox keeps a sticky window as one on every desktop rather than in its states.
    EXPECT_EQ(windowCardinal(panelWindow, "_NET_WM_DESKTOP"), 0xFFFFFFFFu);
    // Activation goes through the window manager and can come later than the report, so it is
    // waited for, unlike the visibility checked above.
    EXPECT_TRUE(QTest::qWaitFor([this] { return panel().isActiveWindow(); }, kDesktopWaitMs))
        << "the App's fields take keys";
}

// Hiding must not create a panel as a side effect. One message is awaited, then further events are
// let through so that a wrong mode report would still land in the traffic before it is compared.
TEST_F(OverlayModes, HideBeforeAnyShowOnlyReplies) {
    HostLogCapture log;
    call(QStringLiteral("hideOverlayAnimated"));
    settleEvents(10);
    EXPECT_EQ(takeTraffic(), QStringList{QStringLiteral("reply hideOverlayAnimated: null")});
    EXPECT_EQ(log.count(QStringLiteral("❌ ERROR: OverlayPanel reference is nil when trying to hide overlay")),
              1);
    EXPECT_EQ(delegate.overlayPanel(), nullptr);
}

// The order is the reverse of showing: the App hears of the mode change first and gets its reply
// afterwards. The view is checked from both sides, as the window's content and by the view's own
// window.
TEST_F(OverlayModes, TheNormalWindowReportsBeforeItsReplyAndTakesTheViewBack) {
    call(QStringLiteral("showOverlayAnimated"), 2);
    takeTraffic();
    call(QStringLiteral("showNormalWindow"), 2);
    EXPECT_EQ(takeTraffic(), (QStringList{QStringLiteral("onOverlayModeChanged isOverlay=false"),
                                          QStringLiteral("reply showNormalWindow: null")}));
    EXPECT_FALSE(panel().isVisible()) << "no slide-out: the panel goes at once";
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.contentView(), &view);
    EXPECT_EQ(view.window(), &window);
    EXPECT_EQ(delegate.activationPolicy(), AppDelegate::ActivationPolicy::regular);
    EXPECT_TRUE(QTest::qWaitFor([this] { return window.isActiveWindow(); }, kDesktopWaitMs));

    // The next show moves the view into the panel again.
    call(QStringLiteral("showOverlayAnimated"), 2);
    EXPECT_EQ(view.window(), &panel());
    EXPECT_FALSE(window.isVisible());
}

// A later start of the program, after the panel was shown and hidden so that the main window is unmapped.
struct LaterStartCase {
    const char* name;
    QStringList links;
    /// What of `links` reaches the App.
    QStringList delivered;

    // GoogleTest finds this friend by argument-dependent lookup and prints the case's name in
    // messages instead of the struct's raw bytes.
    friend void PrintTo(const LaterStartCase& start, std::ostream* out) { *out << start.name; }
};

class LaterStart : public OverlayModes, public ::testing::WithParamInterface<LaterStartCase> {};

TEST_P(LaterStart, BringsTheMainWindowForwardWithTheViewAndHandsOverItsLinks) {
    // A random name per test keeps other test runs and a running host on the same machine from
    // answering in place of this instance.
    const QString name = QStringLiteral("quillox-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    SingleInstance running(name);
    ASSERT_TRUE(running.listen());
    LinkChannel links(host, std::nullopt);
    delegate.followLaterStarts(running, links);
    QStringList received;
    const std::unique_ptr<EventSubscription> appLinks =
        EventChannel(QStringLiteral("com.halvora/links"), app).listen({}, [&received](const QVariant& link) {
            received.append(link.toString());
        });

    // The panel is shown and then hidden to reach the state under test: the view sits in the panel
    // and neither window is visible. The slide in has to end before the hide, and the traffic is
    // emptied so that only the later start's report remains.
    call(QStringLiteral("showOverlayAnimated"), 2);
    ASSERT_TRUE(waitForSlideEnd());
    call(QStringLiteral("hideOverlayAnimated"), 2);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !panel().isVisible(); }, kDesktopWaitMs));
    ASSERT_FALSE(window.isVisible());
    takeTraffic();

    // A second object with the same name plays the later process: it does not listen but passes
    // its links to the instance that does.
    ASSERT_TRUE(SingleInstance(name).forwardToRunning(GetParam().links));

    ASSERT_TRUE(
        QTest::qWaitFor([this] { return window.isVisible() && window.isActiveWindow(); }, kDesktopWaitMs))
        << "the main window stays out of reach";
    EXPECT_EQ(view.window(), &window);
    EXPECT_FALSE(panel().isVisible());
    EXPECT_EQ(delegate.activationPolicy(), AppDelegate::ActivationPolicy::regular);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !traffic.isEmpty(); }, kDesktopWaitMs));
    EXPECT_EQ(takeTraffic(), QStringList{QStringLiteral("onOverlayModeChanged isOverlay=false")});
    // For the case without a link the wait is met at once, since any size is at least 0; the
    // comparison after it then checks that nothing was received up to that point.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return received.size() >= GetParam().delivered.size(); }, kDesktopWaitMs));
    EXPECT_EQ(received, GetParam().delivered);
}

INSTANTIATE_TEST_SUITE_P(OverlayModes, LaterStart,
                         ::testing::Values(LaterStartCase{"without_a_link", {}, {}},
                                           LaterStartCase{"with_a_link",
                                                          {QStringLiteral("com.halvora:///post/abc")},
                                                          {QStringLiteral("com.halvora:///post/abc")}}),
                         [](const ::testing::TestParamInfo<LaterStartCase>& info) {
                             // The name becomes part of the test's name, where GoogleTest accepts
                             // only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

// The second call finds the window already hidden and must leave it so: the method hides and does
// not toggle.
TEST_F(OverlayModes, TheTrayHidesTheMainWindowAndLeavesThePanel) {
    call(QStringLiteral("minimizeToTray"));
    EXPECT_EQ(takeTraffic(), QStringList{QStringLiteral("reply minimizeToTray: null")});
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(delegate.activationPolicy(), AppDelegate::ActivationPolicy::accessory);
    call(QStringLiteral("minimizeToTray"));
    EXPECT_FALSE(window.isVisible());
}

// Method names are matched with their case. The host's refusal reaches the App as a
// MissingPluginException, which the fixture notes as "not implemented", and no panel is created on
// the way.
TEST_F(OverlayModes, ANameInAnotherCaseIsNotImplemented) {
    HostLogCapture log;
    call(QStringLiteral("ShowOverlayAnimated"));
    EXPECT_EQ(takeTraffic(), QStringList{QStringLiteral("reply ShowOverlayAnimated: not implemented")});
    EXPECT_EQ(log.count(QStringLiteral("   ⚠️ Unhandled method: ShowOverlayAnimated")), 1);
    EXPECT_EQ(delegate.overlayPanel(), nullptr);
}

// The App polls the focused application every two seconds while idle: each call is written only while the
// debug level is on, and a call the host does not know still is, as anything unusual.
TEST_F(OverlayModes, RoutineCallsAreLoggedAtTheDebugLevelOnly) {
    const QString received = QStringLiteral("📞 Native received method call: ");
    // Cleared first, so that a debug setting in the environment of the test run cannot change the
    // outcome.
    qunsetenv("QUILLOX_HOST_DEBUG");
    HostLogCapture log;
    for (int poll = 0; poll < 3; ++poll) {
        call(QStringLiteral("getFocusedAppInfo"));
    }
    call(QStringLiteral("noSuchMethod"));
    EXPECT_EQ(log.count(received), 0) << log.lines().join(u'\n').toStdString();
    EXPECT_EQ(log.count(QStringLiteral("   ⚠️ Unhandled method: noSuchMethod")), 1);

    log.clear();
    // The variable is changed while the host is running, so the level has to be looked up when a
    // call arrives; a value remembered from the first call would fail the check below.
    qputenv("QUILLOX_HOST_DEBUG", "1");
    call(QStringLiteral("getFocusedAppInfo"));
    // Removed before the check, so the debug level does not leak into later tests of this process.
    qunsetenv("QUILLOX_HOST_DEBUG");
    EXPECT_EQ(log.lines().filter(received + QStringLiteral("getFocusedAppInfo")).size(), 1);
}

// Four toggles run here: show, hide, hide again during the slide out, show. That makes two reports
// with true and two with false. The third toggle hides because a panel that is sliding out is
// still visible, and visibility decides the direction.
TEST_F(OverlayModes, ATapWhileSlidingOutHidesAgainAndTheNextShows) {
    delegate.toggleOverlay();
    ASSERT_TRUE(waitForSlideEnd());
    delegate.toggleOverlay();
    ASSERT_TRUE(panel().isSliding());
    ASSERT_TRUE(panel().isVisible()) << "sliding out still counts as visible";
    HostLogCapture log;
    delegate.toggleOverlay();
    EXPECT_EQ(log.count(QStringLiteral("✅ Hiding overlay panel successfully")), 1);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !panel().isVisible(); }, kDesktopWaitMs));
    delegate.toggleOverlay();
    EXPECT_TRUE(panel().isVisible());
    settleEvents();
    EXPECT_EQ(traffic.count(QStringLiteral("onOverlayModeChanged isOverlay=true")), 2);
    EXPECT_EQ(traffic.count(QStringLiteral("onOverlayModeChanged isOverlay=false")), 2);
}

TEST_F(OverlayModes, ThePanelSlidesInBesideTheRightEdgeAndOutKeepingADraggedHeight) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen->availableGeometry();
    ASSERT_TRUE(delegate.ensureOverlayPanelExists());
    panel().showOverlayOnScreen(screen);
    EXPECT_EQ(panel().geometry().x(), available.x() + available.width()) << "starts beyond the edge";
    ASSERT_TRUE(waitForSlideEnd());
    // The panel is 420 wide and ends 3 short of the edge, hence 423. On an available area 1920
    // wide starting at x 0, it starts its slide at 1920 and rests at x 1497, with its right side
    // at 1917.
    EXPECT_EQ(panel().geometry(),
              QRect(available.x() + available.width() - 423, available.y(), 420, available.height()));

    // Moves the panel as a drag would, off both its resting column and the top, so that a slide
    // out which reset the height or the size would show.
    panel().move(panel().x() - 200, panel().y() + 60);
    const QRect dragged = panel().geometry();
    panel().hideOverlayWithAnimation();
    ASSERT_TRUE(waitForSlideEnd());
    EXPECT_FALSE(panel().isVisible());
    // The slide heads for the edge; the last frame the X server reports may trail the last one set.
    EXPECT_GT(panel().x(), dragged.x());
    EXPECT_EQ(panel().y(), dragged.y());
    EXPECT_EQ(panel().size(), dragged.size());
}

// A hold without a model shows the loading card, the release the panel with the focus, a later status
// the panel again: it slides in once and stays.
TEST_F(OverlayModes, ShowingAShownPanelAgainLeavesItWhereItIs) {
    ASSERT_TRUE(delegate.ensureOverlayPanelExists());
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QPropertyAnimation* slide = nullptr;
    // The slide is found by the property it animates, among the panel's direct children only, so
    // animations belonging to its content are not picked up.
    for (auto* animation : panel().findChildren<QPropertyAnimation*>(Qt::FindDirectChildrenOnly)) {
        slide = animation->propertyName() == "geometry" ? animation : slide;
    }
    ASSERT_NE(slide, nullptr);
    // The spy is attached before the first show; otherwise the start of the slide would be missed
    // and the count below would be 0.
    QSignalSpy states(slide, &QAbstractAnimation::stateChanged);
    delegate.showOverlay(false);
    ASSERT_TRUE(panel().isSliding());
    // Asks for the focus while the slide is still running. The request has to be honoured without
    // starting the animation over.
    delegate.showOverlay(true);
    ASSERT_TRUE(waitForSlideEnd());
    // The last frame the X server reports may trail the last one set.
    const int endX = available.x() + available.width() - 423;
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel().x() == endX; }, kDesktopWaitMs)) << panel().x();
    delegate.showOverlay(false);
    settleEvents();

    // The signal carries the new state first and the old one second, so argument 0 being Running
    // marks one start of the slide. Three shows must add up to one start.
    const auto slides = std::count_if(states.cbegin(), states.cend(), [](const QList<QVariant>& change) {
        return change.at(0).value<QAbstractAnimation::State>() == QAbstractAnimation::Running;
    });
    EXPECT_EQ(slides, 1);
    EXPECT_FALSE(panel().isSliding());
    EXPECT_EQ(panel().x(), endX);
    EXPECT_TRUE(QTest::qWaitFor([this] { return panel().isActiveWindow(); }, kDesktopWaitMs))
        << "the show that asked for the focus got it";
}

// The panel is already on the screen it is asked to move to, so neither the log line of a move nor
// a changed geometry may appear.
TEST_F(OverlayModes, MovingToTheSameScreenChangesNothing) {
    delegate.showOverlay();
    ASSERT_TRUE(waitForSlideEnd());
    const QRect before = panel().geometry();
    HostLogCapture log;
    panel().moveToScreen();
    EXPECT_EQ(log.count(QStringLiteral("🚀 Moving panel to screen for focused app")), 0);
    EXPECT_EQ(panel().geometry(), before);
}

TEST_F(OverlayModes, FocusedAppInfoCarriesIconsUpToTheSizeLimit) {
    struct IconCase {
        int side;
        bool hasIcon;
    };
    // The two sides lie around the size limit: an icon of 512 is delivered at its full width, one
    // of 1025 is left out. Each row starts its own peer because the icon size is a start argument.
    for (const IconCase& row : {IconCase{512, true}, IconCase{1025, false}}) {
        PeerApp peer({QStringLiteral("--icon-size"), QString::number(row.side)});
        ASSERT_TRUE(peer.ready());
        ASSERT_TRUE(activateWindow(peer.windowId()));
        call(QStringLiteral("getFocusedAppInfo"));
        const QVariantMap info = lastReply.toMap();
        EXPECT_EQ(info.value(QStringLiteral("appName")).toString(), QStringLiteral("QuilloxPeer"))
            << row.side;
        // An icon that is too large leaves the key out altogether; the application's name is still
        // reported.
        EXPECT_EQ(info.contains(QStringLiteral("iconBytes")), row.hasIcon) << row.side;
        if (row.hasIcon) {
            EXPECT_EQ(QImage::fromData(info.value(QStringLiteral("iconBytes")).toByteArray()).width(),
                      row.side);
        }
    }
}

// The panel takes the focus, so the capture reads the application the user was in before it.
TEST_F(OverlayModes, TheCaptureReadsTheApplicationLeftForThePanel) {
    // The first show and hide leave a panel that already exists, and the peer comes to the front
    // only afterwards. The capture must therefore follow the latest application, not the one seen
    // when the panel was created.
    call(QStringLiteral("showOverlayAnimated"), 2);
    call(QStringLiteral("hideOverlayAnimated"), 2);
    ASSERT_TRUE(waitForSlideEnd());
    PeerApp peer({QStringLiteral("--caption"), QStringLiteral("Peer B")});
    ASSERT_TRUE(peer.ready());
    ASSERT_TRUE(activateWindow(peer.windowId()));
    call(QStringLiteral("showOverlayAnimated"), 2);
    EXPECT_TRUE(QTest::qWaitFor([this] { return inputFocus() == panel().winId(); }, kDesktopWaitMs))
        << "keys go to the panel";
    // The keys move to the panel before the window manager reports it active, and the capture asks
    // the window manager.
    X11Workspace& workspace = X11Workspace::shared();
    // Waits until the workspace names this process as frontmost. From then on the peer's name can
    // only come from what the host remembered, since reading the current front application would
    // give the host itself.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return workspace.activeWindow() == panel().winId() &&
                   workspace.reportedFrontmostPid() == QCoreApplication::applicationPid();
        },
        kDesktopWaitMs));
    call(QStringLiteral("captureAppContext"));
    const QVariantMap context = lastReply.toMap();
    EXPECT_EQ(context.value(QStringLiteral("appName")).toString(), QStringLiteral("QuilloxPeer"));
    EXPECT_TRUE(context.value(QStringLiteral("windowTitle")).toString().startsWith(QStringLiteral("Peer B")))
        << context.value(QStringLiteral("windowTitle")).toString().toStdString();
}

// Dictation as the host's voice manager sees it.
struct RecordingVoiceControl : VoiceControl {
    // Records only that the channels were bound, so the list shows the order of the three calls.
    void setup(BinaryMessenger&) override { calls.append(QStringLiteral("setup")); }
    void startListeningNatively() override { calls.append(QStringLiteral("start")); }
    void stopListeningNatively() override { calls.append(QStringLiteral("stop")); }
    QStringList calls;
};

TEST_F(OverlayModes, CapsLockTapsToggleThePanelAndAHoldDictatesWithoutIt) {
    using namespace std::chrono_literals;
    RecordingVoiceControl voice;
    delegate.setVoiceManager(&voice);
    delegate.startCapsLockMonitor();

    capsLock.handleCapsLock(true);
    // Only the fake clock decides between hold and tap: 250 ms between press and release count as
    // a hold, and the taps below let no time pass at all.
    clock.advance(250ms);
    capsLock.handleCapsLock(false);
    settleEvents();
    // The exact list also shows that a hold does not bind the voice channels again, as the view
    // has not moved.
    EXPECT_EQ(voice.calls, (QStringList{QStringLiteral("start"), QStringLiteral("stop")}));
    EXPECT_EQ(delegate.overlayPanel(), nullptr) << "a hold shows no panel";

    capsLock.handleCapsLock(true);
    capsLock.handleCapsLock(false);
    settleEvents();
    ASSERT_NE(delegate.overlayPanel(), nullptr);
    EXPECT_TRUE(panel().isVisible());
    EXPECT_EQ(voice.calls.count(QStringLiteral("setup")), 1)
        << "the voice channels are bound again after the move";
    capsLock.handleCapsLock(true);
    capsLock.handleCapsLock(false);
    settleEvents();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !panel().isVisible(); }, kDesktopWaitMs));
    capsLock.stop();
}

TEST_F(OverlayModes, LaunchStartsTheTrackersAndCapsLockAndAsksForMissingPermissionsASecondLater) {
    HostLogCapture log;
    delegate.applicationDidFinishLaunching();
    settleEvents();
    const QStringList expectedOrder{QStringLiteral("🚀 [AppDelegate] applicationDidFinishLaunching started"),
                                    QStringLiteral("🔐 [AppDelegate] Checking and requesting permissions..."),
                                    QStringLiteral("✅ App launched - focus tracking enabled; AX observers "
                                                   "will be enabled when entering overlay mode"),
                                    QStringLiteral("🔒 Starting Smart CapsLock Monitor..."),
                                    QStringLiteral("🎤 [AppDelegate] Forcing VoiceManager initialization")};
    qsizetype at = -1;
    for (const QString& line : expectedOrder) {
        // The search starts behind the previous match, which enforces the order while allowing
        // other lines in between. A missing line gives -1, which is never greater than the last
        // position and so fails.
        const qsizetype found = log.lines().indexOf(line, at + 1);
        EXPECT_GT(found, at) << line.toStdString();
        // Keeps the last good position when a line is missing, so the remaining lines are still
        // checked in order.
        at = std::max(at, found);
    }
    EXPECT_TRUE(capsLock.isStarted());
    EXPECT_TRUE(delegate.screenManager().isMonitoring());
    // What is granted depends on the machine running the test, so the expected number of pending
    // calls is worked out from it. However many permissions are missing, a single call is
    // scheduled.
    const QVariantMap status = permissions.checkAllPermissions();
    const bool allGranted =
        std::all_of(status.cbegin(), status.cend(), [](const QVariant& v) { return v.toBool(); });
    // A missing permission is asked for on the clock, one second after the launch.
    EXPECT_EQ(clock.pendingCalls(), allGranted ? 0u : 1u);
    capsLock.stop();
}

}  // namespace

TEST_F(OverlayModes, WhileTheObserversRunAVisibleMainWindowFollowsTheUsersWindowToTheRightEdge) {
    PeerApp peer({});
    ASSERT_TRUE(peer.ready());
    call(QStringLiteral("showOverlayAnimated"), 2);
    ASSERT_TRUE(delegate.areObserversEnabled());
    window.setGeometry(300, 300, 400, 250);
    // Entering overlay mode has hidden the main window, so it is shown directly, without the
    // delegate, to have it visible while the observers stay on.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kDesktopWaitMs));
    const QRect available = window.screen()->availableGeometry();
    const auto atRightEdge = [&] {
        // QRect::right() is x + width - 1, so adding 1 gives the true edge, and 3 is the gap kept
        // to it. For an area 1920 wide at x 0 the window's frame must end at 1917. The frame is
        // measured with its decorations.
        return window.frameGeometry().x() + window.frameGeometry().width() == available.right() + 1 - 3;
    };

    // The notification is handed straight to the manager, so the test does not depend on the
    // accessibility bus delivering one.
    AccessibilityNotificationsManager::shared()->notificationReceived(
        QStringLiteral("AXFocusedWindowChanged"), peer.window(), peer.pid());
    EXPECT_TRUE(QTest::qWaitFor(atRightEdge, kDesktopWaitMs));

    // Once the observers are off the main window stays where the user puts it.
    call(QStringLiteral("hideOverlayAnimated"), 2);
    ASSERT_FALSE(delegate.areObserversEnabled());
    window.move(300, 300);
    // The move has to be reported back before the second notification; with the old position still
    // in place, the last check would say nothing about whether the window had followed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !atRightEdge(); }, kDesktopWaitMs));
    AccessibilityNotificationsManager::shared()->notificationReceived(
        QStringLiteral("AXFocusedWindowChanged"), peer.window(), peer.pid());
    // Nothing is expected to happen, so there is no condition to wait for; events are let through
    // to give a wrong move the chance to show.
    settleEvents();
    EXPECT_FALSE(atRightEdge());
}
